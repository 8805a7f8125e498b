/*
 * Checks that EscapeForTerminal spells out control and direction-override characters as hex codes
 * and leaves ordinary text, backslashes included, unchanged.
 */
#include "text/terminaltext.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

using namespace Qt::StringLiterals;

TEST(EscapeForTerminal, ControlsAreWrittenOut)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {u"旅行 2013"_s, u"旅行 2013"_s},
        {u"\u001b]0;owned\u0007x"_s, u"\\x1B]0;owned\\x07x"_s},
        {u"a\tb\r\nc"_s, u"a\\x09b\\x0D\\x0Ac"_s},
        {u"\u007f\u009b2J"_s, u"\\x7F\\u009B2J"_s},
        {u"abc\u202Egpj.exe"_s, u"abc\\u202Egpj.exe"_s},
        {QStringView(u"a\0b", 3).toString(), u"a\\x00b"_s},
        {u"back\\slash"_s, u"back\\slash"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeForTerminal(c.text), c.expected) << c.text.toStdString();
}

} // namespace
} // namespace corvina
