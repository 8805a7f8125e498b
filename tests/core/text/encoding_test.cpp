#include "text/encoding.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

namespace corvina {
namespace {

using namespace Qt::StringLiterals;

QByteArray Bytes(std::initializer_list<unsigned char> values)
{
    QByteArray out;
    for (unsigned char v : values)
        out.append(static_cast<char>(v));
    return out;
}

TEST(IsUtf8, StructuralCheckOfLeadAndContinuationBytes)
{
    const struct {
        QByteArray bytes;
        bool expected;
    } cases[] = {
        {Bytes({0xE4, 0xB8, 0xAD}), true},                   // one three-byte character
        {Bytes({0xC3}), false},                              // cut-off sequence
        {Bytes({0x80, 0x41}), false},                        // continuation byte without a lead
        {"xyz", false},                                      // pure ASCII is not UTF-8
        {QByteArray(), false},                               // empty
        {Bytes({0xFC, 0x80, 0x80, 0x80, 0x80, 0x80}), true}, // five continuation bytes after 0xFC
        {Bytes({0xF8, 0x80, 0x80, 0x80, 0x80}), true},       // four after 0xF8
        {Bytes({0xFE, 0x80, 0x80, 0x80}), false},            // 0xFE wants four, gets three
        {Bytes({0xE4, 0xB8, 0x41}), false},                  // ASCII where a continuation belongs
        {Bytes({0xE4, 0xB8, 0xC3, 0xA9}), false},            // lead byte where a continuation belongs
        {Bytes({'a', 0xC3, 0xA9, 'b', 0x00, 'c'}), true},    // mixed with ASCII and a zero byte
        {Bytes({0xD6, 0xD0, 0xCE, 0xC4}), false},            // GBK "中文"
        {Bytes({0xF0, 0x9F, 0x98, 0x80, 0xC3, 0xA9}), true}, // four-byte sequence then two-byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUtf8(c.bytes), c.expected) << c.bytes.toHex(' ').constData();
}

TEST(CodePageToWide, DecodesEachCodePage)
{
    const struct {
        QByteArray bytes;
        int codePage;
        QString expected;
    } cases[] = {
        {Bytes({0xD6, 0xD0, 0xCE, 0xC4}), kCodePageGbk, u"中文"_s},
        {Bytes({0xA4, 0xA4, 0xA4, 0xE5}), kCodePageBig5, u"中文"_s},
        {Bytes({0xC7, 0xD1, 0xB1, 0xB9}), kCodePageKorean, u"한국"_s},
        {QByteArray("\xE6\x97\x85\xE8\xA1\x8C 2013"), kCodePageUtf8, u"旅行 2013"_s},
        {QByteArray("\xF0\x9F\x98\x80"), kCodePageUtf8, u"😀"_s},
        {Bytes({0x80}), kCodePageGbk, u"€"_s}, // Windows 936 maps 0x80 to the euro sign
        {"plain", kCodePageGbk, u"plain"_s},
        // A zero byte ends the text.
        {Bytes({0xD6, 0xD0, 0x00, 0xCE, 0xC4}), kCodePageGbk, u"中"_s},
        {Bytes({'a', 'b', 0x00, 'c'}), kCodePageUtf8, u"ab"_s},
        {Bytes({0x00, 'c'}), kCodePageBig5, QString()},
        {QByteArray(), kCodePageGbk, QString()},
        // A code page without a converter gives an empty text.
        {"abc", 1252, QString()},
        {"abc", 0, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodePageToWide(c.bytes, c.codePage), c.expected)
            << c.bytes.toHex(' ').constData() << " cp " << c.codePage;
}

TEST(CodePageToWide, InvalidSequencesBecomeReplacementCharactersNotLostText)
{
    // A stray lead byte must not cost the text around it: page parsers read
    // whole pages and a damaged byte must not empty the page.
    EXPECT_EQ(CodePageToWide(Bytes({0xD6, 0xD0, 0x81}), kCodePageGbk), u"中\uFFFD"_s);
    EXPECT_EQ(CodePageToWide(Bytes({'a', 0xC3, 'b'}), kCodePageUtf8), u"a\uFFFDb"_s);
    const QString cut = CodePageToWide(Bytes({0xFC, 0x80, 0x80, 0x80, 0x80, 0x80}), kCodePageUtf8);
    EXPECT_FALSE(cut.isEmpty());
    EXPECT_FALSE(cut.contains(QChar(u'\0')));
}

TEST(AnsiToWide, IsGbkUpToTheFirstZeroByte)
{
    EXPECT_EQ(AnsiToWide(Bytes({0xCF, 0xE0, 0xB2, 0xE1, 0x00, 0x41})), u"相册"_s);
    EXPECT_EQ(AnsiToWide(QByteArray("abc")), u"abc"_s);
    EXPECT_EQ(AnsiToWide(QByteArray()), QString());
}

TEST(WideToGbk, RoundTripsChineseText)
{
    const QString texts[] = {
        u"旅行 2013"_s,     u"我的相册：春天的照片（第1部分）"_s, u"繁體與简体混合"_s,
        u"€ ￥ ·—“引号”"_s, u"plain ASCII, with punctuation!"_s,
    };
    for (const QString& text : texts) {
        const QByteArray gbk = WideToGbk(text);
        EXPECT_FALSE(gbk.contains('?')) << qPrintable(text);
        EXPECT_EQ(AnsiToWide(gbk), text) << gbk.toHex(' ').constData();
    }
    EXPECT_EQ(WideToGbk(u"中文"), Bytes({0xD6, 0xD0, 0xCE, 0xC4}));
}

TEST(WideToGbk, CharactersGbkLacksBecomeQuestionMarks)
{
    const struct {
        QString text;
        QByteArray expected;
    } cases[] = {
        {u"a😀b"_s, "a?b"}, // a surrogate pair is one character
        {u"中😀"_s, Bytes({0xD6, 0xD0, '?'})},
        {u"x"_s + QChar(0xD800) + u"y"_s, "x?y"}, // lone surrogate
        {u"한"_s, "?"},                           // Hangul syllables are not in GBK
        {u"ab"_s + QChar(0) + u"cd"_s, "ab"},     // the bytes end at the first zero
        {QString(), QByteArray()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WideToGbk(c.text), c.expected) << qPrintable(c.text);
}

TEST(DecodeByEncodingFlags, FirstEncodingBitInOrderWins)
{
    // "中文" in UTF-8; every code page reads these bytes differently, so the
    // result shows which conversion ran.
    const QByteArray utf8 = QByteArray("\xE4\xB8\xAD\xE6\x96\x87");
    const QString asUtf8 = CodePageToWide(utf8, kCodePageUtf8);
    const QString asGbk = CodePageToWide(utf8, kCodePageGbk);
    const QString asBig5 = CodePageToWide(utf8, kCodePageBig5);
    const QString asKorean = CodePageToWide(utf8, kCodePageKorean);
    ASSERT_EQ(asUtf8, u"中文"_s);
    ASSERT_EQ(QStringList({asUtf8, asGbk, asBig5, asKorean}).removeDuplicates(), 0);

    const struct {
        int flags;
        QString expected;
    } cases[] = {
        {0, asGbk},
        {1, asGbk}, // the inflate bit alone chooses no encoding
        {kEncodingUtf8, asUtf8},
        {kEncodingUtf8 | kEncodingBig5, asUtf8},
        {kEncodingKorean | kEncodingBig5 | kEncodingAuto, asKorean},
        {kEncodingBig5, asBig5},
        {kEncodingBig5 | kEncodingAuto, asBig5},
        {kEncodingAuto | 1, asUtf8},
        {kEncodingAuto, asUtf8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeByEncodingFlags(utf8, c.flags), c.expected) << "flags " << c.flags;
}

TEST(DecodeByEncodingFlags, AutoFallsBackToGbkForBytesThatAreNotUtf8)
{
    EXPECT_EQ(DecodeByEncodingFlags(Bytes({0xD6, 0xD0, 0xCE, 0xC4}), kEncodingAuto), u"中文"_s);
    EXPECT_EQ(DecodeByEncodingFlags(QByteArray("xyz"), kEncodingAuto), u"xyz"_s);
    // Structurally valid but not decodable: still taken as UTF-8.
    EXPECT_NE(DecodeByEncodingFlags(Bytes({0xFC, 0x80, 0x80, 0x80, 0x80, 0x80}), kEncodingAuto),
              CodePageToWide(Bytes({0xFC, 0x80, 0x80, 0x80, 0x80, 0x80}), kCodePageGbk));
}

TEST(Encoding, ThreadsConvertAtTheSameTime)
{
    const QString text = u"相册照片 album 旅行 2013 "_s.repeated(200);
    const QByteArray gbk = WideToGbk(text);
    const QByteArray utf8 = text.toUtf8();
    const QByteArray big5 = Bytes({0xA4, 0xA4, 0xA4, 0xE5}).repeated(300);
    const QString big5Text = u"中文"_s.repeated(300);

    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                bool ok = true;
                switch ((t + i) % 3) {
                case 0:
                    ok = AnsiToWide(gbk) == text && WideToGbk(text) == gbk;
                    break;
                case 1:
                    ok = DecodeByEncodingFlags(utf8, kEncodingAuto) == text;
                    break;
                default:
                    ok = CodePageToWide(big5, kCodePageBig5) == big5Text;
                    break;
                }
                if (!ok)
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace corvina
