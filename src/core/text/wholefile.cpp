#include "text/wholefile.h"

#include <QFile>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace corvina {

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // A short write sets no error of its own, and a buffered tail that the
    // disk refuses fails only the flush: QSaveFile::commit would still
    // rename the cut file over the target, so both are checked here.
    const qint64 written = file.write(bytes);
    if (written != bytes.size())
        return fail(written < 0 ? file.errorString()
                                : QStringLiteral("only %1 of %2 bytes written").arg(written).arg(bytes.size()));
    if (!file.flush())
        return fail(file.errorString());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

#ifdef Q_OS_UNIX
// Straight to the system: the preview writes thousands of these, and a
// QFile adds a look at the file and a buffer copy to each.
bool WriteScratchFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // A link put under the name is not followed: the file written is always one of this program's.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    // A short write or a tail the disk refuses on close leaves no cut file.
    const bool closed = ::close(fd) == 0;
    if (done != bytes.size() || !closed) {
        ::unlink(name.constData());
        return false;
    }
    return true;
}
#else
bool WriteScratchFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write or a tail the disk refuses on close leaves no cut file.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        return false;
    }
    return true;
}
#endif

} // namespace corvina
