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

// The most a single name may take, in the file system's unit.
inline constexpr qsizetype kMaxNameLength = 255;

// What the file system counts the 255 of a name in: UTF-16 units on Windows
// (NTFS, exFAT and FAT long names), UTF-8 bytes on Linux file systems, and
// so also under Wine, which keeps a Windows program's files on one.
enum class NameUnit { Utf16, Utf8Bytes };
NameUnit FileSystemNameUnit();

// A name's length in the unit.
qsizetype NameLength(QStringView name, NameUnit unit = FileSystemNameUnit());

// Cuts a single file name so that its NameLength fits maxLength, at a
// character boundary. The extension (from the last '.') is kept when it is
// short enough.
QString FitFileName(const QString& name, qsizetype maxLength = kMaxNameLength, NameUnit unit = FileSystemNameUnit());

// The longest start of text whose NameLength fits maxLength, ending on a
// character boundary (a surrogate pair is never split).
QStringView FittingPrefix(QStringView text, qsizetype maxLength, NameUnit unit = FileSystemNameUnit());

} // namespace corvina
