/*
 * Turns control and reordering characters into visible hexadecimal escapes in one pass over the
 * UTF-16 units, so the result holds none of them.
 */
#include "text/terminaltext.h"

namespace corvina {

namespace {

bool IsBidiControl(char16_t u)
{
    return (u >= 0x202a && u <= 0x202e) || (u >= 0x2066 && u <= 0x2069);
}

// Pads with zeros on the left: 9 at width 2 gives 09.
QString Hex(char16_t u, int width)
{
    return QString::number(u, 16).toUpper().rightJustified(width, u'0');
}

} // namespace

QString EscapeForTerminal(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f)
            out += QStringLiteral("\\x") + Hex(u, 2);
        else if ((u >= 0x80 && u <= 0x9f) || IsBidiControl(u))
            out += QStringLiteral("\\u") + Hex(u, 4);
        else
            out += c;
    }
    return out;
}

} // namespace corvina
