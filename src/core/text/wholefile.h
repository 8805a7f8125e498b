#pragma once

// Replacing a file whole: the bytes go to a new file beside the target,
// which is renamed over it only when every byte reached the disk. A full
// disk, a size limit or a missing folder leaves the earlier file as it was
// and no scratch file behind.

#include <QByteArray>
#include <QString>

namespace corvina {

// False when the file could not be written completely; error (when given)
// then says why.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace corvina
