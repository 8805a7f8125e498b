#pragma once

// Firefox's "mozLz40" files (the session store, recovery.jsonlz4): the
// magic "mozLz40\0", the decoded size as 4 bytes little-endian, then one
// LZ4 block. Decoded with liblz4 where the build has it.

#include <QByteArray>
#include <QString>

namespace corvina {

// Whether this build can decode them (liblz4 present).
bool CanDecodeMozLz4();

// The decoded bytes, or an empty array with error set (Chinese): not the
// format, a size beyond maxBytes, a block that does not decode to exactly
// the size the header gives.
QByteArray DecodeMozLz4(const QByteArray& file, QString* error, qsizetype maxBytes = 256 * 1024 * 1024);

} // namespace corvina
