#pragma once

// Cleaning of texts from web pages into names the file system accepts.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace corvina {

inline constexpr std::uint32_t kNoNameIndex = 65535;

// Cleans the name in place: control characters and \ / : * ? " < > | go,
// blanks and dots at both ends go (Windows would drop trailing ones
// silently), and a device name gets '_' (AvoidWindowsDeviceName) on every
// platform, since the folder may be read by Windows later.
// With fallback on, a name that ends up empty or 1000 units or longer becomes "pic<index>", or the time stamp when
// index is kNoNameIndex.
void MakeSafeFileName(QString& name, std::uint32_t index, bool fallback);

// Whether Windows takes the name as a device (CON, PRN, AUX, NUL, COM0-9,
// LPT0-9 and their superscript ¹²³ forms, CONIN$, CONOUT$; any case, with or
// without an extension).
bool IsWindowsDeviceName(QStringView name);
// Puts '_' after the device part of such a name ("con.jpg" -> "con_.jpg");
// other names stay as they are.
void AvoidWindowsDeviceName(QString& name);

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
