#pragma once

// The file a response body is streamed into: written under a hidden temporary
// name in the target's folder (".<name>.part-<random>") and renamed over the
// target only when the exchange has succeeded, so no partial body ever stands
// under the target's name. Belongs to one exchange on one thread.

#include <QFile>
#include <QString>

namespace corvina::net {

class PartFile final {
public:
    explicit PartFile(QString targetPath);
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

private:
    QString m_target;
    QFile m_file;
    bool m_committed = false;
};

// Renames from over to, replacing an existing file; false on failure.
bool replaceFile(const QString& from, const QString& to);

} // namespace corvina::net
