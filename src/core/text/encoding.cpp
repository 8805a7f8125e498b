#include "text/encoding.h"

#include "text/codepages.h"

namespace corvina {

namespace {

QByteArrayView UpToZero(QByteArrayView bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.first(zero);
}

} // namespace

QString AnsiToWide(QByteArrayView bytes)
{
    return CodePageToWide(bytes, kCodePageGbk);
}

QString CodePageToWide(QByteArrayView bytes, int codePage)
{
    // None of these code pages uses a zero byte inside a character, so cutting
    // the bytes first gives the same text as cutting the converted text.
    bytes = UpToZero(bytes);
    if (bytes.isEmpty())
        return {};
    QString text = CodePageBytesToWide(bytes, codePage);
    // Invalid sequences come out as U+FFFD and cannot hold a zero; the cut
    // stays for a converter that maps some byte to U+0000.
    const qsizetype zero = text.indexOf(QChar(u'\0'));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

QByteArray WideToGbk(QStringView text)
{
    if (text.isEmpty())
        return {};
    QByteArray bytes = WideToGbkBytes(text);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return bytes;
}

bool IsUtf8(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return false;
    int expected = 0;
    bool allAscii = true;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80)
            allAscii = false;
        if (expected > 0) {
            if (byte < 0x80 || byte > 0xBF)
                return false;
            --expected;
            continue;
        }
        if (byte < 0x80)
            continue;
        if (byte <= 0xBF)
            return false;
        if (byte <= 0xDF)
            expected = 1;
        else if (byte <= 0xEF)
            expected = 2;
        else if (byte <= 0xF7)
            expected = 3;
        else if (byte == 0xFC || byte == 0xFD)
            expected = 5;
        else
            expected = 4; // 0xF8..0xFB and 0xFE..0xFF
    }
    return expected == 0 && !allAscii;
}

QString DecodeByEncodingFlags(QByteArrayView bytes, int flags)
{
    if (flags & kEncodingUtf8)
        return CodePageToWide(bytes, kCodePageUtf8);
    if (flags & kEncodingKorean)
        return CodePageToWide(bytes, kCodePageKorean);
    if (flags & kEncodingBig5)
        return CodePageToWide(bytes, kCodePageBig5);
    if ((flags & kEncodingAuto) && IsUtf8(bytes))
        return CodePageToWide(bytes, kCodePageUtf8);
    return AnsiToWide(bytes);
}

} // namespace corvina
