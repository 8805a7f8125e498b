#pragma once

// The file a response body is streamed into, put under the target's name
// only when the exchange has succeeded, so no partial body ever stands
// under the target's name. Belongs to one exchange, used by one thread at
// a time: a secure exchange's bytes are written on the network's transfer
// thread while its caller waits, which then commits or drops the file.
//
// On Linux the bytes go into an unnamed file of the target's folder
// (O_TMPFILE) that is linked under the target's name when complete: a
// stopped or crashed run leaves nothing behind, and a picture costs the
// folder one change (the link) instead of a create and a rename, which
// matters when fifteen workers write into one folder. Where the file
// system makes no unnamed files (exFAT, FUSE, NFS), and on Windows, the
// bytes go under a hidden temporary name in the target's folder
// (".<name>.part-<random>") that is renamed over the target.

#include "net/contentprint.h"
#include "net/writefault.h"

#include <QString>

#include <optional>

#ifdef Q_OS_WIN
#include <QFile>
#endif

namespace corvina::net {

class PartFile final {
public:
    // With print, the bytes are hashed as they are written (print()).
    explicit PartFile(QString targetPath, bool print = false);
    // Drops the temporary file unless it was committed.
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Creates the temporary file; false when the folder is not writable.
    bool open();
    bool isOpen() const;
    bool write(const char* data, qint64 size);
    // Opens the file first when nothing was written (an empty body still
    // makes an empty file), closes it and puts it under the target's name,
    // replacing a file there.
    bool commit();
    // Where the bytes written so far can be read while the file is open:
    // the hidden part file, or for an unnamed file its entry under
    // /proc/self/fd. Empty when not open.
    QString temporaryPath() const;
    // Whether the bytes are in an unnamed file (nothing in the folder shows them).
    bool isUnnamed() const;
    // The print of the bytes written so far; invalid without print.
    ContentPrint print() const { return m_hasher ? m_hasher->print() : ContentPrint{}; }
    // Makes sure the temporary file exists and every byte reached it, without
    // putting it under the target's name: for a look at the whole body
    // before commit or drop.
    bool settle();
    // Why the last open, write, settle or commit failed (None when none did).
    WriteFault fault() const { return m_fault; }

private:
    // Keeps why a step failed, from the system's error of that moment.
    bool failed(WriteStage stage, int systemError);
    bool openNamed();
#ifndef Q_OS_WIN
    bool commitUnnamed();
    // Copies the unnamed file's bytes into a named part file (where the
    // unnamed file cannot be linked); true when that file holds them.
    bool moveToNamed();
    void closeFile();
#endif

    QString m_target;
    std::optional<ContentHasher> m_hasher;
    bool m_committed = false;
    WriteFault m_fault = WriteFault::None;
#ifdef Q_OS_WIN
    QFile m_file;
#else
    int m_fd = -1;
    bool m_unnamed = false; // m_fd is an O_TMPFILE file
    QString m_partPath;     // the named part file, when there is one
#endif
};

// Renames from over to, replacing an existing file; false on failure, with
// the system's error in systemError when given. On Windows another
// program's hold (a virus scanner or a sync client holding the new file or
// the one it replaces open for a moment: a sharing violation, access
// denied) is tried again for about two seconds first.
bool replaceFile(const QString& from, const QString& to, int* systemError = nullptr);

// A hidden name beside a file of the given name, for a file that is put
// under that name when complete: ".<name><tag>", or the tag alone when the
// name is close to the file system's limit.
QString HiddenSiblingName(const QString& targetName, const QString& tag);

} // namespace corvina::net
