/*
 * Checks the INI reader on real files: lookup of texts by section and key, and conversion of
 * values to unsigned numbers. One sample text is written in four byte forms and must give the same
 * answers in each, which ties decoding and line parsing together. Further tests feed it damaged
 * GBK bytes, a missing file and a table of number texts. A key that is found but empty is kept
 * apart from one that is not found.
 */
#include "settings/ini.h"

#include "inibytes.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::IniEncoding;
using test::Sandbox;

// The closing 尾 shows whether the end of a long value was lost. In UTF-8 the value takes 300 * 3 +
// 300 + 3 = 1203 bytes.
const QString kLongValue = QString(300, u'长') + QString(300, u'v') + QStringLiteral("尾"); // 601 units

// The lines cover one parsing rule each: a key before any section, both comment signs, a line
// without an equals sign, quotes, further = and ; signs inside a value, a key repeated in other
// case, and a section that appears twice.
QString sampleIni(const QString& newline)
{
    const QStringList lines{
        QStringLiteral("; written by hand"),
        QStringLiteral("orphan=before any section"),
        QStringLiteral("[网易相册]"),
        QStringLiteral("  主站 =   photo.example:8080  "),
        QStringLiteral("# 静态站=commented out"),
        QStringLiteral("\t; 图片站A=commented out too"),
        QStringLiteral("Empty="),
        QStringLiteral("NoEquals"),
        QStringLiteral("Quoted = \"  spaced  \""),
        QStringLiteral("Address=http://a.example/b?x=1;y=2"),
        QStringLiteral("Long=") + kLongValue,
        QStringLiteral(""),
        QStringLiteral("[ Mixed Case ]"),
        QStringLiteral("Key=first"),
        QStringLiteral("KEY=second"),
        QStringLiteral("[网易相册]"),
        QStringLiteral("主站=from a repeated section"),
        QStringLiteral("Extra=从第二段"),
    };
    return lines.join(newline) + newline;
}

TEST(Ini, ReadsTheSameTextsInEveryEncoding)
{
    const QString photos = QStringLiteral("网易相册");
    for (const IniEncoding encoding :
         {IniEncoding::Utf16Le, IniEncoding::Utf8Bom, IniEncoding::Utf8, IniEncoding::Gbk}) {
        SCOPED_TRACE(test::iniEncodingName(encoding));
        Sandbox box;
        // Only the unmarked UTF-8 form gets bare line feeds, so both line endings are covered in
        // one pass.
        const QString newline = encoding == IniEncoding::Utf8 ? QStringLiteral("\n") : QStringLiteral("\r\n");
        box.write(QStringLiteral("a.ini"), test::iniBytes(sampleIni(newline), encoding));
        const IniFile ini(box.file(QStringLiteral("a.ini")));
        ASSERT_TRUE(ini.exists());

        // No line of the sample contains this text. An empty result therefore means the key was
        // found without a value, and this one means it was not found.
        const QString none = QStringLiteral("<default>");
        // The first match wins: the repeated section gives 主站 again with another text, which must
        // be ignored. Its Extra key is still reached further down, so the two parts act as one
        // section.
        EXPECT_EQ(ini.GetString(photos, QStringLiteral("主站"), none), QStringLiteral("photo.example:8080"));
        EXPECT_EQ(ini.GetString(photos, QStringLiteral("静态站"), none), none);
        EXPECT_EQ(ini.GetString(photos, QStringLiteral("图片站A"), none), none);
        EXPECT_EQ(ini.GetString(photos, QStringLiteral("empty"), none), QString());
        EXPECT_EQ(ini.GetString(photos, QStringLiteral("NOEQUALS"), none), QString());
        EXPECT_EQ(ini.GetString(photos, QStringLiteral("Quoted"), none), QStringLiteral("  spaced  "));
        EXPECT_EQ(ini.GetString(photos, QStringLiteral("Address"), none), QStringLiteral("http://a.example/b?x=1;y=2"));
        EXPECT_EQ(ini.GetString(photos, QStringLiteral("Long"), none), kLongValue);
        EXPECT_EQ(ini.GetString(photos, QStringLiteral("extra"), none), QStringLiteral("从第二段"));
        // Blanks inside the brackets are dropped and case is ignored, and of Key and KEY the
        // earlier line counts.
        EXPECT_EQ(ini.GetString(QStringLiteral("MIXED case"), QStringLiteral("key"), none), QStringLiteral("first"));
        EXPECT_EQ(ini.GetString(photos, QStringLiteral("orphan"), none), none);
        EXPECT_EQ(ini.GetString(QStringLiteral("配置服务"), QStringLiteral("地址1"), none), none);
        EXPECT_EQ(ini.GetString(QString(), QStringLiteral("主站"), none), none);
        EXPECT_EQ(ini.GetString(photos, QString(), none), none);
    }
}

TEST(Ini, GbkFileWithABrokenLineKeepsTheOtherLines)
{
    // 网易相册 in GBK, then a line with a lead byte lacking its trail byte and a stray zero byte.
    static const char raw[] = "[\xCD\xF8\xD2\xD7\xCF\xE0\xB2\xE1]\r\n"
                              "Before=1\r\n"
                              "Broken=\x81\x20\x00\x81\r\n"
                              "After=\xD3\xD0\r\n"; // 有
    // The length is given because the array holds a zero byte in the middle; a copy up to the
    // first zero would lose the After line. The minus one leaves out the literal's own terminator.
    const QByteArray bytes(raw, sizeof raw - 1);
    Sandbox box;
    box.write(QStringLiteral("a.ini"), bytes);
    const IniFile ini(box.file(QStringLiteral("a.ini")));
    const QString photos = QStringLiteral("网易相册");
    EXPECT_EQ(ini.GetString(photos, QStringLiteral("Before")), QStringLiteral("1"));
    EXPECT_EQ(ini.GetString(photos, QStringLiteral("After")), QStringLiteral("有"));
}

TEST(Ini, MissingFileGivesDefaults)
{
    Sandbox box;
    const IniFile ini(box.file(QStringLiteral("none.ini")));
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.GetString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(ini.GetInt(QStringLiteral("a"), QStringLiteral("b"), 7u), 7u);
}

TEST(Ini, GetIntReadsLeadingDigitsOfTheFirst64Units)
{
    struct Case {
        const char* name;
        QString value;
        std::uint32_t expected;
    };
    // Just the first 64 units of a value are read: 63 zeros and a 5 give 5, but with 64 zeros the
    // 5 falls outside and the result is 0. A minus sign wraps, so -1 gives 4294967295, and
    // magnitudes beyond 32 bits give that same largest number. An empty value yields the default
    // 77, whereas text without digits yields 0.
    const Case cases[] = {
        {"empty", QString(), 77},
        {"plain", QStringLiteral("258"), 258},
        {"leading zeros and blanks", QStringLiteral("   0042"), 42},
        {"digits then letters", QStringLiteral("12abc"), 12},
        {"not a number", QStringLiteral("x"), 0},
        {"sign only", QStringLiteral("-"), 0},
        {"plus sign", QStringLiteral("+5"), 5},
        {"minus wraps", QStringLiteral("-1"), 4294967295u},
        {"largest", QStringLiteral("4294967295"), 4294967295u},
        {"overflow saturates", QStringLiteral("4294967296"), 4294967295u},
        {"negative overflow saturates", QStringLiteral("-99999999999"), 4294967295u},
        {"digit at unit 64", QString(63, u'0') + QStringLiteral("5"), 5},
        {"digit at unit 65", QString(64, u'0') + QStringLiteral("5"), 0},
        {"full-width digits", QStringLiteral("１２"), 0},
    };
    QString text = QStringLiteral("[Numbers]\n");
    // The index ties each key to its case: the file has n0, n1 and so on, and the lookup asks for
    // N0, N1 in upper case.
    for (int i = 0; i < int(std::size(cases)); ++i)
        text += QStringLiteral("n%1=%2\n").arg(i).arg(cases[i].value);
    Sandbox box;
    box.write(QStringLiteral("n.ini"), text.toUtf8());
    const IniFile ini(box.file(QStringLiteral("n.ini")));

    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ini.GetInt(QStringLiteral("numbers"), QStringLiteral("N%1").arg(i), 77), cases[i].expected);
    }
    EXPECT_EQ(ini.GetInt(QStringLiteral("numbers"), QStringLiteral("missing"), 77), 77u);
}

} // namespace
} // namespace corvina
