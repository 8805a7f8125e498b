#pragma once

// Cleaning of texts from web pages into names the file system accepts.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace corvina {

inline constexpr std::uint32_t kNoNameIndex = 65535;

// Cleans the name in place. With fallback on, a name that ends up empty or
// 1000 units or longer becomes "pic<index>", or the time stamp when index is
// kNoNameIndex.
void MakeSafeFileName(QString& name, std::uint32_t index, bool fallback);

// Local time as 14 digits "%Y%m%d%H%M%S"; empty for an invalid time.
QString FormatTimeStamp(const QDateTime& time);

// Cuts a single file name so that its UTF-8 form fits maxBytes (the usual
// 255-byte limit of Linux file systems), at a character boundary. The
// extension (from the last '.') is kept when it is short enough.
QString FitFileNameBytes(const QString& name, int maxBytes = 255);

// The longest start of text whose UTF-8 form fits maxBytes, ending on a
// character boundary (a surrogate pair is never split).
QStringView FittingPrefix(QStringView text, qsizetype maxBytes);

} // namespace corvina
