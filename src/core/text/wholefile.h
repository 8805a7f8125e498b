#pragma once

// Replacing a file whole: the bytes go to a new file beside the target,
// which is renamed over it only when every byte reached the disk. A full
// disk, a size limit or a missing folder leaves the earlier file as it was
// and no scratch file behind.
//
// Scratch files (copies the program can make again, like the covers of the
// preview) are written in place without waiting for the disk: a file that
// could not be written completely is removed, and one cut by a crash is
// made again later.

#include <QByteArray>
#include <QString>

namespace corvina {

// False when the file could not be written completely; error (when given)
// then says why.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Writes a scratch file; false (and no file) when it could not be written
// completely.
bool WriteScratchFile(const QString& path, const QByteArray& bytes);

} // namespace corvina
