#pragma once

// The file a response body is streamed into: written under a hidden temporary
// name in the target's folder (".<name>.part-<random>") and renamed over the
// target only when the exchange has succeeded, so no partial body ever stands
// under the target's name. Belongs to one exchange on one thread.

#include "net/contentprint.h"
#include "net/writefault.h"

#include <QFile>
#include <QString>

#include <optional>

namespace corvina::net {

class PartFile final {
public:
    // With print, the bytes are hashed as they are written (print()).
    explicit PartFile(QString targetPath, bool print = false);
    // Removes the temporary file unless it was committed.
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Creates the temporary file; false when the folder is not writable.
    bool open();
    bool isOpen() const { return m_file.isOpen(); }
    bool write(const char* data, qint64 size);
    // Opens the file first when nothing was written (an empty body still
    // makes an empty file), closes it and renames it over the target.
    bool commit();
    QString temporaryPath() const { return m_file.fileName(); }
    // The print of the bytes written so far; invalid without print.
    ContentPrint print() const { return m_hasher ? m_hasher->print() : ContentPrint{}; }
    // Makes sure the temporary file exists and every byte reached it, without
    // renaming it: for a look at the whole body before commit or drop.
    bool settle();
    // Why the last open, write, settle or commit failed (None when none did).
    WriteFault fault() const { return m_fault; }

private:
    // Keeps why a step failed, from the system's error of that moment.
    bool failed(WriteStage stage, int systemError);

    QString m_target;
    QFile m_file;
    std::optional<ContentHasher> m_hasher;
    bool m_committed = false;
    WriteFault m_fault = WriteFault::None;
};

// Renames from over to, replacing an existing file; false on failure, with
// the system's error in systemError when given. On Windows another
// program's hold (a virus scanner or a sync client holding the new file or
// the one it replaces open for a moment: a sharing violation, access
// denied) is tried again for about two seconds first.
bool replaceFile(const QString& from, const QString& to, int* systemError = nullptr);

} // namespace corvina::net
