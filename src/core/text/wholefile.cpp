#include "text/wholefile.h"

#include <QFile>
#include <QSaveFile>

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

} // namespace corvina
