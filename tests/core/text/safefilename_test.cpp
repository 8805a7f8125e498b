#include "text/safefilename.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <ctime>

namespace corvina {
namespace {

using namespace Qt::StringLiterals;

TEST(MakeSafeFileName, CleansStepByStep)
{
    const struct {
        QString name;
        std::uint32_t index;
        bool fallback;
        QString expected;
    } cases[] = {
        {u"x:y*z?w"_s, 0, false, u"xyzw"_s},
        {u"a\\b/c\"d<e>f|g"_s, 0, false, u"abcdefg"_s},
        {u"a\r\nb\u0007c"_s, 0, false, u"abc"_s},
        {u"a\tb"_s, 0, false, u"a_b"_s},
        // Only dots: each dot becomes an ideographic full stop, so "." and
        // ".." never reach the file system.
        {u"..."_s, 0, false, u"。。。"_s},
        {u".."_s, kNoNameIndex, true, u"。。"_s},
        {u"  .  "_s, 0, false, u"。"_s},
        // Runs of dots go from both ends after the removal.
        {u"...abc..."_s, 0, false, u"abc"_s},
        {u"a.b.c."_s, 0, false, u"a.b.c"_s},
        {u". a ."_s, 0, false, u"a"_s},
        {u"?.x.?"_s, 0, false, u"x"_s},
        // Entities are decoded first, so an escaped '<' is removed.
        {u"&amp;lt;b&amp;gt;"_s, 0, false, u"b"_s},
        {u"Tom&#39;s &hellip;"_s, 0, false, u"Tom's \u2026"_s},
        {u"&quot;引号&quot;"_s, 0, false, u"引号"_s},
        // Blank runs shrink to one, ends are trimmed.
        {u"a   b"_s, 0, false, u"a b"_s},
        {u"  旅行 2013  "_s, 0, false, u"旅行 2013"_s},
        {u"&nbsp;&nbsp;x&nbsp;&nbsp;&nbsp;y"_s, 0, false, u"x y"_s},
        // Blanks are merged before the removal, so a removed character
        // between two blanks leaves both.
        {u"a / b"_s, 0, false, u"a  b"_s},
        // A name made empty only by the removal is not turned into full stops.
        {u"?\?//"_s, 0, false, QString()},
        {u"?\?//"_s, 7, true, u"pic7"_s},
        {QString(), 7, true, u"pic7"_s},
        {QString(), 7, false, QString()},
        {u"   "_s, 0, true, u"pic0"_s},
        {u"照片"_s, 7, true, u"照片"_s},
    };
    for (const auto& c : cases) {
        QString name = c.name;
        MakeSafeFileName(name, c.index, c.fallback);
        EXPECT_EQ(name, c.expected) << qPrintable(c.name);
    }
}

// Names a hostile page can send: none may come out as "." or ".." (a way
// out of the folder it names), hold a separator or a control character, or
// be empty with the fallback on.
TEST(MakeSafeFileName, HostileNamesNeverLeaveTheFolder)
{
    const struct {
        QString name;
        QString expected; // with fallback off
    } cases[] = {
        {u"? .. ?"_s, QString()},
        {u"* .. |"_s, QString()},
        {u"? . ?"_s, QString()},
        {u"<. . .>"_s, QString()},
        {u"?..?..?"_s, QString()},
        // The bytes 03 2E 0C 2E 0C 2E of a page, decoded.
        {QString::fromLatin1("\x03.\x0c.\x0c."), QString()},
        {u"&quot;..&quot;"_s, QString()},
        {u"a/../b"_s, u"a..b"_s},
        {u"..\\..\\etc"_s, u"etc"_s},
        {u"? .x. ?"_s, u"x"_s},
        // Control characters go; the tab still becomes "_".
        {u"\u001b[31mred\u001b[0m"_s, u"[31mred[0m"_s},
        {u"a\u0001b\u001fc\u007fd\u009be"_s, u"abcde"_s},
        {QStringView(u"a\0b", 3).toString(), u"ab"_s},
        {u"a\tb"_s, u"a_b"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString off = c.name;
        MakeSafeFileName(off, 0, false);
        EXPECT_EQ(off, c.expected);

        QString on = c.name;
        MakeSafeFileName(on, 5, true);
        EXPECT_EQ(on, c.expected.isEmpty() ? u"pic5"_s : c.expected);
        for (const QString& name : {off, on}) {
            EXPECT_NE(name, u"."_s);
            EXPECT_NE(name, u".."_s);
            EXPECT_FALSE(name.contains(u'/') || name.contains(u'\\'));
        }
    }
}

TEST(MakeSafeFileName, OverlongNamesTakeTheFallback)
{
    QString name999(999, u'名');
    MakeSafeFileName(name999, 3, true);
    EXPECT_EQ(name999, QString(999, u'名'));

    QString name1000(1000, u'名');
    MakeSafeFileName(name1000, 3, true);
    EXPECT_EQ(name1000, u"pic3"_s);

    // The limit counts the cleaned name: removed characters do not count.
    QString shrinking = QString(999, u'a') + u"??"_s;
    MakeSafeFileName(shrinking, 3, true);
    EXPECT_EQ(shrinking, QString(999, u'a'));

    QString kept(1000, u'a');
    MakeSafeFileName(kept, 3, false);
    EXPECT_EQ(kept.size(), 1000);
}

TEST(MakeSafeFileName, NoIndexFallsBackToTheLocalTimeStamp)
{
    for (const QString& input : {u"???"_s, QString(), QString(1200, u'x')}) {
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QString name = input;
        MakeSafeFileName(name, kNoNameIndex, true);
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        ASSERT_EQ(name.size(), 14) << qPrintable(name);
        const QDateTime stamp = QDateTime::fromString(name, u"yyyyMMddHHmmss"_s);
        ASSERT_TRUE(stamp.isValid()) << qPrintable(name);
        EXPECT_GE(stamp, before.addMSecs(-before.time().msec()));
        EXPECT_LE(stamp, after);
    }
}

// Sets the process time zone for one test and restores it afterwards.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

TEST(WindowsDeviceNames, GetAnUnderscoreAfterTheDevicePart)
{
    const struct {
        QString name;
        QString expected; // after AvoidWindowsDeviceName; the same when no device
    } cases[] = {
        {u"CON"_s, u"CON_"_s},
        {u"con.jpg"_s, u"con_.jpg"_s},
        {u"Nul .txt"_s, u"Nul _.txt"_s}, // blanks before the dot do not save it
        {u"aux.tar.gz"_s, u"aux_.tar.gz"_s},
        {u"COM1"_s, u"COM1_"_s},
        {u"lpt9.png"_s, u"lpt9_.png"_s},
        {u"COM\u00B9"_s, u"COM\u00B9_"_s},
        {u"CONOUT$"_s, u"CONOUT$_"_s},
        {u"COM0"_s, u"COM0_"_s},
        {u"lpt0.jpg"_s, u"lpt0_.jpg"_s},
        {u"LPT\u00B3.gif"_s, u"LPT\u00B3_.gif"_s},
        // Not devices.
        {u"COM10"_s, u"COM10"_s},
        {u"CONSOLE"_s, u"CONSOLE"_s},
        {u"my con"_s, u"my con"_s},
        {u".con"_s, u".con"_s},
        {u"相册 CON"_s, u"相册 CON"_s},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        QString name = c.name;
        AvoidWindowsDeviceName(name);
        EXPECT_EQ(name, c.expected) << qPrintable(c.name);
        EXPECT_EQ(IsWindowsDeviceName(c.name), c.name != c.expected) << qPrintable(c.name);
        EXPECT_FALSE(IsWindowsDeviceName(name)) << qPrintable(name);
    }

    // Mended on every platform: the folder may go to a Windows machine.
    const struct {
        QString title;
        QString expected;
    } titles[] = {
        {u" con. "_s, u"con_"_s},     {u"COM0.jpg"_s, u"COM0_.jpg"_s},
        {u"nul \u0001"_s, u"nul_"_s}, {u"a<b>:c\"/d\\e|f?g*h"_s, u"abcdefgh"_s},
        {u"trip . "_s, u"trip"_s},
    };
    for (const auto& c : titles) {
        QString title = c.title;
        MakeSafeFileName(title, 0, false);
        EXPECT_EQ(title, c.expected) << qPrintable(c.title);
    }
}

TEST(FormatTimeStamp, FourteenDigitsOfLocalTime)
{
    const TimeZoneGuard zone("CST-8"); // UTC+8 without daylight saving
    const QDateTime utc(QDate(2013, 5, 6), QTime(17, 8, 9), Qt::UTC);
    EXPECT_EQ(FormatTimeStamp(utc), u"20130507010809"_s);
    EXPECT_EQ(FormatTimeStamp(QDateTime(QDate(2013, 5, 6), QTime(7, 8, 9), Qt::LocalTime)), u"20130506070809"_s);
    EXPECT_EQ(FormatTimeStamp(QDateTime(QDate(999, 12, 31), QTime(23, 59, 59), Qt::LocalTime)), u"09991231235959"_s);
    EXPECT_EQ(FormatTimeStamp(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::LocalTime)), QString()); // not 14 digits
    EXPECT_EQ(FormatTimeStamp(QDateTime()), QString());
}

// One name's limit is 255 of the file system's units: UTF-8 bytes on Linux
// (and under Wine), UTF-16 units on Windows, where a Chinese or emoji name
// keeps three or four times the characters it keeps on Linux.
TEST(FitFileName, CutsAtCharacterBoundariesKeepingShortExtensions)
{
    const QString emoji = u"😀"_s;
    const struct {
        QString name;
        QString onLinux;
        QString onWindows;
    } cases[] = {
        {u"short.jpg"_s, u"short.jpg"_s, u"short.jpg"_s},
        {QString(251, u'a') + u".jpg"_s, QString(251, u'a') + u".jpg"_s, QString(251, u'a') + u".jpg"_s}, // exactly 255
        {QString(300, u'a') + u".jpg"_s, QString(251, u'a') + u".jpg"_s, QString(251, u'a') + u".jpg"_s},
        // Three bytes per character: 83 fit in the 251 bytes before ".jpg";
        // one unit each on Windows.
        {QString(100, u'照') + u".jpg"_s, QString(83, u'照') + u".jpg"_s, QString(100, u'照') + u".jpg"_s},
        {QString(300, u'照') + u".jpg"_s, QString(83, u'照') + u".jpg"_s, QString(251, u'照') + u".jpg"_s},
        // Four bytes or two units per pair, never split: 62 or 125 fit.
        {emoji.repeated(70) + u".jpeg"_s, emoji.repeated(62) + u".jpeg"_s, emoji.repeated(70) + u".jpeg"_s},
        {emoji.repeated(130) + u".jpg"_s, emoji.repeated(62) + u".jpg"_s, emoji.repeated(125) + u".jpg"_s},
        {u"a"_s + emoji.repeated(70) + u".gif"_s, u"a"_s + emoji.repeated(62) + u".gif"_s,
         u"a"_s + emoji.repeated(70) + u".gif"_s},
        // No dot, a leading dot only, or a long extension: the name is cut as a whole.
        {QString(300, u'b'), QString(255, u'b'), QString(255, u'b')},
        {u"."_s + QString(300, u'c'), u"."_s + QString(254, u'c'), u"."_s + QString(254, u'c')},
        {u"x."_s + QString(300, u'd'), u"x."_s + QString(253, u'd'), u"x."_s + QString(253, u'd')},
    };
    for (const auto& c : cases) {
        const QString bytes = FitFileName(c.name, kMaxNameLength, NameUnit::Utf8Bytes);
        EXPECT_EQ(bytes, c.onLinux) << c.name.size();
        EXPECT_LE(bytes.toUtf8().size(), 255);
        EXPECT_TRUE(bytes.isValidUtf16());
        const QString units = FitFileName(c.name, kMaxNameLength, NameUnit::Utf16);
        EXPECT_EQ(units, c.onWindows) << c.name.size();
        EXPECT_LE(units.size(), 255);
        EXPECT_TRUE(units.isValidUtf16());
    }
    EXPECT_EQ(FitFileName(u"abcdef.jpg"_s, 8, NameUnit::Utf8Bytes), u"abcd.jpg"_s);
    EXPECT_EQ(FitFileName(u"abcdef.jpg"_s, 8, NameUnit::Utf16), u"abcd.jpg"_s);
    EXPECT_EQ(FitFileName(u"照片.jpg"_s, 6, NameUnit::Utf16), u"照片.jpg"_s);
    EXPECT_EQ(FitFileName(u"照片.jpg"_s, 5, NameUnit::Utf16), u"照.jpg"_s);
    EXPECT_EQ(FitFileName(u"照片.jpg"_s, 6, NameUnit::Utf8Bytes), u"照片"_s);
    EXPECT_EQ(FitFileName(u"照片.jpg"_s, 5, NameUnit::Utf8Bytes), u"照"_s);
    EXPECT_EQ(FitFileName(u"abc"_s, 0), QString());
}

} // namespace
} // namespace corvina
