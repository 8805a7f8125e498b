/*
 * Turns INI text into the bytes of a file in one of four encodings and names each form for failure
 * messages.
 */
#pragma once

// The byte forms a hand-edited INI file comes in.

#include "text/encoding.h"

#include <QByteArray>
#include <QString>

namespace corvina::test {

enum class IniEncoding { Utf16Le, Utf8Bom, Utf8, Gbk };

inline const char* iniEncodingName(IniEncoding encoding)
{
    switch (encoding) {
    case IniEncoding::Utf16Le:
        return "UTF-16LE with mark";
    case IniEncoding::Utf8Bom:
        return "UTF-8 with mark";
    case IniEncoding::Utf8:
        return "UTF-8";
    case IniEncoding::Gbk:
        return "GBK";
    }
    return "?";
}

// Utf8 and Gbk get no mark, so a reader has only the content to tell them apart.
inline QByteArray iniBytes(const QString& text, IniEncoding encoding)
{
    switch (encoding) {
    case IniEncoding::Utf16Le: {
        QByteArray bytes("\xFF\xFE", 2);
        // Writes each unit low byte first, so 长 (U+957F) becomes 7F 95; a surrogate pair is
        // written as two units.
        for (const QChar c : text) {
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
            bytes.append(static_cast<char>(c.unicode() >> 8));
        }
        return bytes;
    }
    case IniEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case IniEncoding::Utf8:
        return text.toUtf8();
    case IniEncoding::Gbk:
        return WideToGbk(text);
    }
    return {};
}

} // namespace corvina::test
