#include "text/codepages.h"

#include "text/encoding.h"

#include <windows.h>

namespace corvina {

namespace {

// Windows' own number for each code page the service uses. EUC-KR (51949)
// is not installed everywhere; Windows 949 (Unified Hangul Code) is a
// superset with the same mapping of every EUC-KR sequence.
UINT WindowsCodePage(int codePage)
{
    switch (codePage) {
    case kCodePageGbk:
    case kCodePageBig5:
    case kCodePageUtf8:
        return static_cast<UINT>(codePage);
    case kCodePageKorean:
        return IsValidCodePage(51949) ? 51949 : 949;
    default:
        return 0;
    }
}

int StrictToWide(UINT codePage, const char* bytes, int size, wchar_t* out, int outSize)
{
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, out, outSize);
}

// Trail bytes of GBK, Big5 and UHC all lie in 0x40..0xFE (0x41 for UHC):
// a lower byte after a lead byte is a character of its own.
bool CanBeTrailByte(unsigned char byte)
{
    return byte >= 0x40 && byte != 0x7F && byte != 0xFF;
}

// The slow way for text with invalid sequences: one character at a time, so
// each invalid one becomes U+FFFD and the text around it is kept.
QString DoubleByteToWideLenient(UINT codePage, QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    const auto* data = bytes.data();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const auto byte = static_cast<unsigned char>(data[i]);
        int length = 1;
        if (IsDBCSLeadByteEx(codePage, byte)) {
            if (i + 1 >= size || !CanBeTrailByte(static_cast<unsigned char>(data[i + 1]))) {
                text += QChar(QChar::ReplacementCharacter);
                ++i;
                continue;
            }
            length = 2;
        }
        wchar_t unit[2];
        const int written = StrictToWide(codePage, data + i, length, unit, 2);
        if (written > 0)
            text.append(reinterpret_cast<const QChar*>(unit), written);
        else
            text += QChar(QChar::ReplacementCharacter);
        i += length;
    }
    return text;
}

} // namespace

QString CodePageBytesToWide(QByteArrayView bytes, int codePage)
{
    const UINT windowsCodePage = WindowsCodePage(codePage);
    if (windowsCodePage == 0)
        return {};
    const int size = static_cast<int>(bytes.size());

    // Every byte gives at most one UTF-16 unit in these code pages (a
    // four-byte UTF-8 sequence gives two).
    QString text(bytes.size(), Qt::Uninitialized);
    const int written =
        StrictToWide(windowsCodePage, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()), size);
    if (written > 0) {
        text.truncate(written);
        return text;
    }
    if (GetLastError() != ERROR_NO_UNICODE_TRANSLATION)
        return {};
    if (windowsCodePage == CP_UTF8) {
        // Without the strict flag each invalid UTF-8 sequence becomes U+FFFD.
        const int lenient =
            MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()), size);
        if (lenient <= 0)
            return {};
        text.truncate(lenient);
        return text;
    }
    return DoubleByteToWideLenient(windowsCodePage, bytes);
}

QByteArray WideToGbkBytes(QStringView text)
{
    // GBK has no character outside the Basic Multilingual Plane. Windows would
    // write one '?' per surrogate; the text's rule is one per character.
    QString units;
    QStringView source = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text[i].isSurrogate())
            continue;
        units.reserve(text.size());
        for (qsizetype j = 0; j < text.size(); ++j) {
            const QChar c = text[j];
            if (c.isHighSurrogate() && j + 1 < text.size() && text[j + 1].isLowSurrogate())
                ++j;
            units += c.isSurrogate() ? QChar(u'?') : c;
        }
        source = units;
        break;
    }

    const auto* wide = reinterpret_cast<const wchar_t*>(source.utf16());
    const int size = static_cast<int>(source.size());
    // No best fit: a character GBK lacks becomes '?', not a look-alike that
    // could turn into a different file name.
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    const int needed = WideCharToMultiByte(936, flags, wide, size, nullptr, 0, "?", nullptr);
    if (needed <= 0)
        return {};
    QByteArray bytes(needed, Qt::Uninitialized);
    const int written = WideCharToMultiByte(936, flags, wide, size, bytes.data(), needed, "?", nullptr);
    if (written <= 0)
        return {};
    bytes.truncate(written);
    return bytes;
}

} // namespace corvina
