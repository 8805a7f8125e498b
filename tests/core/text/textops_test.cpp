/*
 * Exercises the text helpers with tables of inputs and expected outputs, plus a few tests that
 * chain calls or feed one helper's output to its inverse. Several helpers edit their argument in
 * place, so the loops hand them a fresh copy of the case text and then check both the return value
 * and what is left. Where a helper has a QString and a QStringView form, both run on the same row
 * and must agree. The cipher tests also rely on WideToGbk, since the hex text is measured in GBK
 * bytes.
 */
#include "text/textops.h"

#include "text/encoding.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace corvina {
namespace {

using namespace Qt::StringLiterals;

// Runs one ExtractBetween call through both overloads and checks that they
// agree on the result and on what is left of the source.
struct ExtractOutcome {
    QString result;
    // The source as the call left it: unchanged without kExtractConsume or without a start marker,
    // otherwise shortened from the front.
    QString sourceAfter;
};

// The source is taken by value, so a consuming call shortens this copy and the table row stays
// whole for the view overload.
ExtractOutcome ExtractWithString(QString source, QStringView start, QStringView end, int flags)
{
    // The call stands in its own statement because the outcome must copy the source after it has
    // been shortened.
    QString result = ExtractBetween(source, start, end, flags);
    return {result, source};
}

// The view points into the caller's text, which has to outlive the call. The remainder is copied
// with toString, so the outcome does not depend on that text.
ExtractOutcome ExtractWithView(const QString& text, QStringView start, QStringView end, int flags)
{
    QStringView source(text);
    QString result = ExtractBetween(source, start, end, flags);
    return {result, source.toString()};
}

TEST(ExtractBetween, SingleCalls)
{
    // Consuming cuts up to the start of the result, not past the end marker: "x[1]y" yields "1"
    // and leaves "1]y". A caller that goes on from there still meets the "]".
    const struct {
        QString source;
        QString start;
        QString end;
        int flags;
        QString result;
        QString sourceAfter;
    } cases[] = {
        {u"x[1]y"_s, u"["_s, u"]"_s, 0, u"1"_s, u"x[1]y"_s},
        {u"x[1]y"_s, u"["_s, u"]"_s, kExtractConsume, u"1"_s, u"1]y"_s},
        // The end marker is looked for only after the start marker.
        {u"]x[1]y"_s, u"["_s, u"]"_s, 0, u"1"_s, u"]x[1]y"_s},
        // Without its start marker nothing is extracted and nothing consumed.
        {u"x1]y"_s, u"["_s, u"]"_s, kExtractConsume, QString(), u"x1]y"_s},
        {u"x1]y"_s, u"["_s, u"]"_s, kExtractOpenEnd | kExtractConsume, QString(), u"x1]y"_s},
        // A missing end marker: empty, or the rest with the open-end flag.
        {u"x[1y"_s, u"["_s, u"]"_s, 0, QString(), u"x[1y"_s},
        {u"x[1y"_s, u"["_s, u"]"_s, kExtractOpenEnd, u"1y"_s, u"x[1y"_s},
        {u"x[1y"_s, u"["_s, u"]"_s, kExtractOpenEnd | kExtractConsume, u"1y"_s, u"1y"_s},
        {u"x["_s, u"["_s, u"]"_s, kExtractOpenEnd | kExtractConsume, QString(), QString()},
        // The open-end flag changes nothing when the end marker is there.
        {u"x[1]y"_s, u"["_s, u"]"_s, kExtractOpenEnd, u"1"_s, u"x[1]y"_s},
        // Markers of several units, and CJK text.
        {u"{id:42,name:'旅行 2013',desc:''}"_s, u"name:'"_s, u"',"_s, kExtractConsume, u"旅行 2013"_s,
         u"旅行 2013',desc:''}"_s},
        {u"<a href=\"/p\">相册</a>"_s, u"\">"_s, u"</a>"_s, 0, u"相册"_s, u"<a href=\"/p\">相册</a>"_s},
        // Searches are case-sensitive.
        {u"ID:1;id:2;"_s, u"id:"_s, u";"_s, 0, u"2"_s, u"ID:1;id:2;"_s},
        // Empty markers match where the search starts.
        {u"abc"_s, QString(), u"c"_s, kExtractConsume, u"ab"_s, u"abc"_s},
        {u"abc"_s, u"a"_s, QString(), kExtractOpenEnd, QString(), u"abc"_s},
        {QString(), u"["_s, u"]"_s, kExtractConsume | kExtractOpenEnd, QString(), QString()},
    };
    for (const auto& c : cases) {
        const ExtractOutcome byString = ExtractWithString(c.source, c.start, c.end, c.flags);
        const ExtractOutcome byView = ExtractWithView(c.source, c.start, c.end, c.flags);
        const auto where =
            qPrintable(c.source + u" | "_s + c.start + u" | "_s + c.end + u" | "_s + QString::number(c.flags));
        EXPECT_EQ(byString.result, c.result) << where;
        EXPECT_EQ(byString.sourceAfter, c.sourceAfter) << where;
        EXPECT_EQ(byView.result, c.result) << where;
        EXPECT_EQ(byView.sourceAfter, c.sourceAfter) << where;
    }
}

TEST(ExtractBetween, ConsumingCallsWalkThroughSuccessiveItems)
{
    QString source = u"x[1]y[2]z"_s;
    // The view needs text that stays put while source is being shortened. Changing source detaches
    // it from this copy, so the two walks do not affect each other.
    QString text = source;
    QStringView view(text);
    // The first call leaves "1]y[2]z" and the second "2]z". The third finds no "[" and must leave
    // the remainder alone, which is why the final checks still see "2]z".
    const QString expected[] = {u"1"_s, u"2"_s, QString()};
    for (const QString& item : expected) {
        EXPECT_EQ(ExtractBetween(source, u"[", u"]", kExtractConsume), item);
        EXPECT_EQ(ExtractBetween(view, u"[", u"]", kExtractConsume), item);
    }
    EXPECT_EQ(source, u"2]z"_s);
    EXPECT_EQ(view, u"2]z");
    // The view still points into the original text: nothing was copied.
    EXPECT_EQ(view.data(), text.constData() + text.size() - 3);
}

TEST(ExtractBetween, WalksAnAlbumListLikeTheParsers)
{
    const QString list = u"[{id:1,name:'a',count:3},{id:22,name:'春天',count:0},{id:333,name:'',count:7}]"_s;
    QStringView view(list);
    QStringList ids;
    QStringList names;
    for (;;) {
        // Progress is measured by size because an empty result is ambiguous: it can be an empty
        // field or a missing marker. A start marker that is found always shortens the view by at
        // least its own length, so an equal size means the list is finished.
        const qsizetype before = view.size();
        const QString id = ExtractBetween(view, u"{id:", u",", kExtractConsume);
        if (view.size() == before)
            break;
        ids << id;
        // This call has to follow the one for the id. It moves the view past the name marker, and
        // the id of the same item lies before that.
        names << ExtractBetween(view, u"name:'", u"'", kExtractConsume);
    }
    EXPECT_EQ(ids, QStringList({u"1"_s, u"22"_s, u"333"_s}));
    EXPECT_EQ(names, QStringList({u"a"_s, u"春天"_s, QString()}));
}

TEST(SkipPastAndTruncateAt, CutAtTheFirstMarker)
{
    const struct {
        QString text;
        QString marker;
        // Used by SkipPast alone: true removes the marker together with the text before it, false
        // keeps the marker at the front. TruncateAt drops the marker in either case.
        bool include;
        // Position of the marker in the text before the cut, counted in UTF-16 units, or -1 when
        // it is absent and the text stays as it was. "版本：1.2.3" gives 2, although its marker takes
        // more bytes in UTF-8.
        qsizetype skipResult;
        QString afterSkip;
        qsizetype truncateResult;
        QString afterTruncate;
    } cases[] = {
        {u"Content-Length: 5"_s, u"Content-Length:"_s, true, 0, u" 5"_s, 0, QString()},
        {u"Content-Length: 5"_s, u"Content-Length:"_s, false, 0, u"Content-Length: 5"_s, 0, QString()},
        {u"ab|cd|ef"_s, u"|"_s, true, 2, u"cd|ef"_s, 2, u"ab"_s},
        {u"ab|cd|ef"_s, u"|"_s, false, 2, u"|cd|ef"_s, 2, u"ab"_s},
        {u"版本：1.2.3"_s, u"："_s, true, 2, u"1.2.3"_s, 2, u"版本"_s},
        {u"abc"_s, u"x"_s, true, -1, u"abc"_s, -1, u"abc"_s},
        {u"abc"_s, u"C"_s, false, -1, u"abc"_s, -1, u"abc"_s},
        {u"abc"_s, u"bc"_s, true, 1, QString(), 1, u"a"_s},
        {QString(), u"x"_s, true, -1, QString(), -1, QString()},
    };
    for (const auto& c : cases) {
        QString skipped = c.text;
        EXPECT_EQ(SkipPast(skipped, c.marker, c.include), c.skipResult) << qPrintable(c.text);
        EXPECT_EQ(skipped, c.afterSkip) << qPrintable(c.text);
        QString truncated = c.text;
        EXPECT_EQ(TruncateAt(truncated, c.marker), c.truncateResult) << qPrintable(c.text);
        EXPECT_EQ(truncated, c.afterTruncate) << qPrintable(c.text);
    }
}

TEST(SplitText, PiecesAndDelimiterCount)
{
    // With at least one delimiter there is one piece more than the count: "p,q,,r" has 3
    // delimiters and 4 pieces, the empty one included. A count of 0 goes with an empty list, so a
    // caller that wants the undivided text must take it from the input.
    const struct {
        QString text;
        QString delimiter;
        int count;
        QStringList pieces;
    } cases[] = {
        {u"p,q,,r"_s, u","_s, 3, {u"p"_s, u"q"_s, QString(), u"r"_s}},
        {u"p,"_s, u","_s, 1, {u"p"_s, QString()}},
        {u","_s, u","_s, 1, {QString(), QString()}},
        {u",p"_s, u","_s, 1, {QString(), u"p"_s}},
        // No delimiter: no pieces at all, not one piece.
        {u"pqr"_s, u","_s, 0, {}},
        {QString(), u","_s, 0, {}},
        {u"pqr"_s, QString(), 0, {}},
        // Delimiters of several units are consumed whole, left to right.
        {u"{id:1,{id:2"_s, u"{id:"_s, 2, {QString(), u"1,"_s, u"2"_s}},
        {u"aaa"_s, u"aa"_s, 1, {QString(), u"a"_s}},
        {u"相册|照片|"_s, u"|"_s, 2, {u"相册"_s, u"照片"_s, QString()}},
    };
    for (const auto& c : cases) {
        // The old entry shows that the list is replaced and not appended to, also when no
        // delimiter is found.
        QStringList strings{u"left over"_s};
        EXPECT_EQ(SplitText(c.text, c.delimiter, strings), c.count) << qPrintable(c.text);
        EXPECT_EQ(strings, c.pieces) << qPrintable(c.text);

        // The resulting views point into c.text, so they are valid only as long as that string is.
        QList<QStringView> views{QStringView(u"left over")};
        EXPECT_EQ(SplitText(c.text, c.delimiter, views), c.count) << qPrintable(c.text);
        QStringList fromViews;
        for (QStringView v : views)
            fromViews << v.toString();
        // QString treats null and empty as equal in comparisons, so an empty view matches the
        // QString() pieces of the table.
        EXPECT_EQ(fromViews, c.pieces) << qPrintable(c.text);
    }
}

TEST(CountOccurrences, NonOverlappingFromTheLeft)
{
    // After a match the search goes on behind it: "aaaa" holds "aa" at 0 and 2, and the
    // overlapping one at 1 is not counted. An empty search text counts as 0.
    const struct {
        QString text;
        QString sub;
        int count;
    } cases[] = {
        {u"aaaa"_s, u"aa"_s, 2}, {u"aaa"_s, u"aa"_s, 1},        {u"a|b|c"_s, u"|"_s, 2},
        {u"abc"_s, u"x"_s, 0},   {u"ab"_s, u"abc"_s, 0},        {u"abc"_s, QString(), 0},
        {QString(), u"a"_s, 0},  {u"相册相册"_s, u"相册"_s, 2}, {u"Aa"_s, u"a"_s, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountOccurrences(c.text, c.sub), c.count) << qPrintable(c.text + u" / "_s + c.sub);
}

TEST(ReplaceList, ItemsInOrderOrTheWholeTexts)
{
    // The items are applied as successive passes over the whole target. For "ab" with "a|b" to
    // "b|c", the first pass gives "bb" and the second "cc", so swapping two letters this way does
    // not work.
    const struct {
        QString target;
        QString from;
        QString to;
        QString expected;
    } cases[] = {
        {u"x1y2"_s, u"1|2"_s, u"一|二"_s, u"x一y二"_s},
        // Unequal item counts: only the whole from text is replaced.
        {u"x1y2"_s, u"1|2"_s, u"一"_s, u"x1y2"_s},
        {u"x1|2y"_s, u"1|2"_s, u"一"_s, u"x一y"_s},
        // Later items act on the result of earlier ones.
        {u"ab"_s, u"a|b"_s, u"b|c"_s, u"cc"_s},
        // An empty from item replaces nothing; an empty to item deletes.
        {u"xy"_s, u"|x"_s, u"q|z"_s, u"zy"_s},
        {u"a-b-c"_s, u"-|c"_s, u"|C"_s, u"abC"_s},
        // Single items (no "|") are a plain replacement.
        {u"a.b.c"_s, u"."_s, u"_"_s, u"a_b_c"_s},
        {u"abc"_s, QString(), u"x"_s, u"abc"_s},
        {u"abc"_s, QString(), u"x|y"_s, u"abc"_s},
        {QString(), u"a|b"_s, u"c|d"_s, QString()},
    };
    for (const auto& c : cases) {
        QString target = c.target;
        ReplaceList(target, c.from, c.to);
        EXPECT_EQ(target, c.expected) << qPrintable(c.target + u" / "_s + c.from + u" / "_s + c.to);
    }
}

TEST(DecodeHtmlEntities, SevenEntitiesInAFixedOrder)
{
    // Each entity gets one pass. "&amp;lt;" becomes "&lt;" in the ampersand pass and "<" in a
    // later one, while "&amp;quot;" stops at "&quot;" because the quote pass is already over.
    // "&amp;amp;" loses one level only, since the pass does not read its own output again.
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {u"&quot;a&quot; &amp; &lt;b&gt;&nbsp;c&hellip;&#39;"_s, u"\"a\" & <b> c\u2026'"_s},
        // "&amp;" goes after "&quot;" and before the others.
        {u"&amp;lt;"_s, u"<"_s},
        {u"&amp;quot;"_s, u"&quot;"_s},
        {u"&amp;#39;"_s, u"'"_s},
        {u"&amp;amp;"_s, u"&amp;"_s},
        // Nothing else is decoded.
        {u"&#40;"_s, u"&#40;"_s},
        {u"&#34;&apos;&copy;"_s, u"&#34;&apos;&copy;"_s},
        {u"&AMP;&Lt;"_s, u"&AMP;&Lt;"_s},
        {u"&lt"_s, u"&lt"_s},
        {u"相册&nbsp;&nbsp;一"_s, u"相册  一"_s},
        {QString(), QString()},
    };
    for (const auto& c : cases) {
        QString text = c.text;
        DecodeHtmlEntities(text);
        EXPECT_EQ(text, c.expected) << qPrintable(c.text);
    }
}

TEST(RandomFractionText, FractionOfADrawSeededWithTheSeconds)
{
    // The leading digit can be 1 only for the largest draw, where r / 32767 is exactly 1. The line
    // feed is part of the text, so the numeric check below trims it first.
    const QRegularExpression format(u"^[01]\\.\\d{16}\\n$"_s);
    for (std::int64_t seconds : {std::int64_t{0}, std::int64_t{1}, std::int64_t{1700000000}, std::int64_t{-5}}) {
        const QString text = RandomFractionText(seconds);
        EXPECT_TRUE(format.match(text).hasMatch()) << qPrintable(text);
        EXPECT_EQ(RandomFractionText(seconds), text);
        // The value is r / 32767 for a whole r in 0..32767.
        const double scaled = text.trimmed().toDouble() * 32767.0;
        EXPECT_GE(scaled, 0.0);
        EXPECT_LE(scaled, 32767.0);
        // Sixteen decimals put the scaled value off by roughly 2e-12 at most, far below the
        // tolerance, so a fraction that is not a whole number of 32767ths would show up here.
        EXPECT_NEAR(scaled, std::round(scaled), 1e-6);
    }
    // Neighbouring seconds must give different texts, which a function that ignored its seed would
    // fail.
    EXPECT_NE(RandomFractionText(1700000000), RandomFractionText(1700000001));

    // Two calls within one second give the same text.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The clock is read before and after both calls. Equal readings mean that both calls fell
        // within that second, so the result can also be compared with the explicit seed; otherwise
        // the attempt proves nothing and is repeated.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        const QString first = RandomFractionText();
        const QString second = RandomFractionText();
        if (QDateTime::currentSecsSinceEpoch() != before)
            continue;
        EXPECT_EQ(first, second);
        EXPECT_EQ(first, RandomFractionText(before));
        return;
    }
    // Reached only when all five attempts ran across a change of second; without it the test would
    // pass having compared nothing.
    ADD_FAILURE() << "the second changed on every attempt";
}

TEST(HexAndBinaryText, ConvertDigitByDigit)
{
    // Every character yields four binary digits, leading zeros included, so "1F" gives eight
    // digits.
    const struct {
        QString hex;
        QString binary;
    } toBinary[] = {
        {u"A"_s, u"1010"_s},  {u"a"_s, u"1010"_s},    {u"1F"_s, u"00011111"_s},
        {u"0"_s, u"0000"_s},  {u"G"_s, u"0000"_s}, // not a hex digit: 0
        {u"中"_s, u"0000"_s}, {QString(), QString()},
    };
    for (const auto& c : toBinary)
        EXPECT_EQ(HexToBinaryText(c.hex), c.binary) << qPrintable(c.hex);

    // Groups of four are taken from the left without padding: "11111" splits into "1111" and "1"
    // and gives "F1", not the "1F" of the same number. In "10x1" the group stops at "x", and "10"
    // gives 2.
    const struct {
        QString binary;
        QString hex;
    } toHex[] = {
        {u"11111"_s, u"F1"_s}, // the last group may be short
        {u"1010"_s, u"A"_s},   {u"00000001"_s, u"01"_s},
        {u"101"_s, u"5"_s},    {u"10x1"_s, u"2"_s}, // a group is read up to its first other character
        {u"x"_s, u"0"_s},      {QString(), QString()},
    };
    for (const auto& c : toHex)
        EXPECT_EQ(BinaryToHexText(c.binary), c.hex) << qPrintable(c.binary);

    // Full groups of four make the round trip exact except for case: letters come back as
    // capitals.
    EXPECT_EQ(BinaryToHexText(HexToBinaryText(u"0123456789abcdef")), u"0123456789ABCDEF"_s);
}

TEST(XorHex, EncodesGbkBytesWithACyclingKey)
{
    // 'A' ^ 'k' = 0x2A, 'B' ^ 'k' = 0x29; the key cycles.
    EXPECT_EQ(XorHexEncode(u"AB", u"k"), u"2A29"_s);
    // 0x41 is combined with 01, 02 and again 01, which gives 40, 43 and 40.
    EXPECT_EQ(XorHexEncode(u"AAA", u"\x01\x02"), u"404340"_s);
    // GBK bytes of "中" are D6 D0.
    EXPECT_EQ(XorHexEncode(u"中", u"\x01"), u"D7D1"_s);
    EXPECT_EQ(XorHexDecode(u"d7d1", u"\x01"), u"中"_s);

    const QString texts[] = {u"http://config.localhost/soft/ver.txt"_s, u"获取相册列表完成，共%d个"_s, u"a"_s};
    // Keys of one byte, of several GBK bytes and longer than the text. The text "a" under the last
    // key encodes to "00", because both start with the same letter, and must still decode: only a
    // zero after deciphering ends a text.
    const QString keys[] = {u"k"_s, u"密钥"_s, u"a much longer key than the text"_s};
    for (const QString& text : texts) {
        for (const QString& key : keys) {
            const QString hex = XorHexEncode(text, key);
            // Two digits for each GBK byte, not for each character: "中" takes four.
            EXPECT_EQ(hex.size(), WideToGbk(text).size() * 2);
            EXPECT_EQ(hex, hex.toUpper());
            EXPECT_EQ(XorHexDecode(hex, key), text) << qPrintable(text + u" / "_s + key);
            EXPECT_EQ(DecodeStoredText(hex, key), text);
        }
    }
}

// In the last check 2A ^ 6B is 41, the "A"; 6B ^ 6B is 0 and stops the text, so the 29 behind it
// is dropped. Apart from that case, the inputs here are refused as a whole and give no partial
// text.
TEST(XorHex, MalformedInputGivesAnEmptyText)
{
    EXPECT_EQ(XorHexDecode(u"2A2", u"k"), QString()); // odd length
    EXPECT_EQ(XorHexDecode(u"2A29", QStringView()), QString());
    EXPECT_EQ(XorHexEncode(u"AB", QStringView()), QString());
    EXPECT_EQ(XorHexDecode(QStringView(), u"k"), QString());
    EXPECT_EQ(DecodeStoredText(u"2A2", u"k"), QString());
    // A byte that deciphers to zero ends the text.
    EXPECT_EQ(XorHexDecode(u"2A6B29", u"k"), u"A"_s);
}

TEST(ShiftText, AddsOffsetAndStepTimesPosition)
{
    // The character at position i moves by offset + step * i, so "ABC" with 1 and 1 moves by 1, 2
    // and 3 to "BDF". Sums wrap at 256: an offset of 257 acts like 1 and a step of 256 changes
    // nothing.
    const struct {
        QString text;
        int offset;
        int step;
        QString expected;
    } cases[] = {
        {u"ABC"_s, 1, 1, u"BDF"_s},   {u"ABC"_s, 0, 0, u"ABC"_s}, {u"bcd"_s, -1, 0, u"abc"_s},
        {u"aaa"_s, 0, -1, u"a`_"_s},  {u"z"_s, 257, 0, u"{"_s},   {u"AAA"_s, 0, 256, u"AAA"_s},
        {QString(), 5, 5, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShiftText(c.text, c.offset, c.step), c.expected) << qPrintable(c.text);

    const QString text = u"f=1&t=2&s=3"_s;
    // Negating both numbers undoes the shift, since the two amounts cancel at each position;
    // negating only one would not.
    EXPECT_EQ(ShiftText(ShiftText(text, 1, 1), -1, -1), text);
}

} // namespace
} // namespace corvina
