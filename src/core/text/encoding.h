#pragma once

// Conversions between the byte encodings the photo service uses and the
// UTF-16 text (QString) the rest of the program works with. The "ANSI" code
// page is GBK (Windows 936) on every platform. The conversions themselves are
// the platform's (text/codepages.h): ICU on Linux, the Win32 code-page
// functions on Windows; both give the same results.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace corvina {

// How a response body becomes text. Travels in GetText's flags next to the
// inflate bit 1; with several encoding bits the order 2, 4, 8, 16 decides.
enum TextEncoding : std::uint8_t {
    kEncodingAnsi = 0,
    kEncodingUtf8 = 2,
    kEncodingKorean = 4, // code page 51949
    kEncodingBig5 = 8,   // code page 950
    kEncodingAuto = 16,  // UTF-8 when IsUtf8 accepts the bytes, else ANSI
};

inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageBig5 = 950;
inline constexpr int kCodePageKorean = 51949;
inline constexpr int kCodePageUtf8 = 65001;

// The ANSI conversion: GBK up to the first zero byte.
QString AnsiToWide(QByteArrayView bytes);

// Converts bytes of the given code page (936, 950, 51949 or 65001); a zero
// byte ends the text. Invalid sequences become U+FFFD, so one damaged byte
// does not cost a whole page; a code page without a converter gives an
// empty text. Safe to call from any thread.
QString CodePageToWide(QByteArrayView bytes, int codePage);

// GBK bytes of the text, up to the first zero; characters GBK lacks become '?'.
QByteArray WideToGbk(QStringView text);

// Structural check of UTF-8 lead and continuation bytes; pure ASCII is not UTF-8.
bool IsUtf8(QByteArrayView bytes);

// Converts by the encoding bits of a flags value (2, 4, 8, 16; none: ANSI).
QString DecodeByEncodingFlags(QByteArrayView bytes, int flags);

} // namespace corvina
