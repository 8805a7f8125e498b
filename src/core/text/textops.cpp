/*
 * Cuts, splits, replaces and decodes page text, and converts text to and from hexadecimal, binary
 * and key-masked forms. Both ExtractBetween overloads rest on LocateBetween, which only computes
 * offsets, and both SplitText overloads share SplitInto, so each pair follows one set of rules.
 * The XOR and shift functions work on GBK bytes rather than UTF-16 units and go through
 * encoding.h, where a zero byte ends the text. No state is kept between calls.
 */
#include "text/textops.h"

#include "text/encoding.h"

#include <QDateTime>

#include <cstdint>
#include <type_traits>
#include <utility>

namespace corvina {

namespace {

// Where the extracted text lies in a source, in UTF-16 units.
struct Extraction {
    qsizetype afterStart = -1; // first unit after the start marker; -1 when it is absent
    qsizetype begin = 0;
    qsizetype length = 0; // -1: nothing extracted
};

// A missing end marker still leaves afterStart set, so a consuming caller moves past the start
// marker even when nothing was extracted.
Extraction LocateBetween(QStringView source, QStringView start, QStringView end, int flags)
{
    Extraction found;
    found.length = -1;
    const qsizetype startPos = source.indexOf(start);
    if (startPos < 0)
        return found;
    found.afterStart = startPos + start.size();
    found.begin = found.afterStart;
    // Searching from afterStart keeps the two markers from overlapping, which matters when they
    // are equal, such as a pair of quotes.
    const qsizetype endPos = source.indexOf(end, found.afterStart);
    if (endPos >= 0)
        found.length = endPos - found.afterStart;
    else if (flags & kExtractOpenEnd)
        found.length = source.size() - found.afterStart;
    return found;
}

// A QString piece owns its text; a view piece points into the split text, which must outlive it.
template <typename Piece> Piece MakePiece(QStringView view)
{
    if constexpr (std::is_same_v<Piece, QString>)
        return view.toString();
    else
        return view;
}

// Returns the number of delimiters, not of pieces: "a|b|c" split at "|" returns 2 and fills three
// pieces. Without a delimiter in the text, pieces stays empty.
template <typename Piece, typename Container> int SplitInto(QStringView text, QStringView delimiter, Container& pieces)
{
    pieces.clear();
    // An empty delimiter would match without moving from forward, and the loop would never end.
    if (delimiter.isEmpty())
        return 0;
    int count = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype pos = text.indexOf(delimiter, from);
        if (pos < 0)
            break;
        pieces.append(MakePiece<Piece>(text.sliced(from, pos - from)));
        from = pos + delimiter.size();
        ++count;
    }
    if (count == 0)
        return 0;
    // The rest after the last delimiter is a piece too, empty when the text ends with the
    // delimiter.
    pieces.append(MakePiece<Piece>(text.sliced(from)));
    return count;
}

void ReplaceAll(QString& target, QStringView from, QStringView to)
{
    // An empty search text would match between every pair of units; it
    // replaces nothing here.
    if (from.isEmpty())
        return;
    target.replace(from.data(), from.size(), to.data(), to.size());
}

// A character that is not a hexadecimal digit counts as 0, so callers cannot tell it from a real
// zero.
int HexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return 0;
}

// The pseudo-random sequence behind RandomFractionText: a linear
// congruential generator whose draws lie in 0..32767.
class FractionGenerator {
public:
    explicit FractionGenerator(std::uint32_t seed) : m_state(seed) {}
    int next()
    {
        // Unsigned overflow is the modulo 2^32 the generator relies on. Seed 0 gives state
        // 2531011, whose upper half makes the first draw 38.
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFFu);
    }

private:
    std::uint32_t m_state;
};

// The key must not be empty, since its size is the divisor; both callers check that first. The key
// repeats along the bytes, and a second pass with it restores them.
QByteArray XorBytes(QByteArray bytes, const QByteArray& key)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

} // namespace

// With kExtractConsume, "a[b]c" between "[" and "]" returns "b" and leaves "b]c": the end marker
// stays in the source.
QString ExtractBetween(QString& source, QStringView start, QStringView end, int flags)
{
    const Extraction found = LocateBetween(source, start, end, flags);
    QString result;
    // The result is copied before the removal below, because the offsets count from the uncut
    // source.
    if (found.length >= 0)
        result = source.sliced(found.begin, found.length);
    if ((flags & kExtractConsume) && found.afterStart >= 0)
        source.remove(0, found.afterStart);
    return result;
}

// Consuming only moves the caller's view forward, so walking a long page does not shift its
// remaining text at each step.
QString ExtractBetween(QStringView& source, QStringView start, QStringView end, int flags)
{
    const Extraction found = LocateBetween(source, start, end, flags);
    QString result;
    if (found.length >= 0)
        result = source.sliced(found.begin, found.length).toString();
    if ((flags & kExtractConsume) && found.afterStart >= 0)
        source = source.sliced(found.afterStart);
    return result;
}

// The returned position counts in the text before the cut. Without the marker the text stays whole
// and the result is -1.
qsizetype SkipPast(QString& text, QStringView marker, bool include)
{
    const qsizetype pos = text.indexOf(marker);
    if (pos < 0)
        return -1;
    text.remove(0, include ? pos + marker.size() : pos);
    return pos;
}

// The marker goes as well, so the returned position is also the new length.
qsizetype TruncateAt(QString& text, QStringView marker)
{
    const qsizetype pos = text.indexOf(marker);
    if (pos < 0)
        return -1;
    text.truncate(pos);
    return pos;
}

int SplitText(QStringView text, QStringView delimiter, QStringList& pieces)
{
    return SplitInto<QString>(text, delimiter, pieces);
}

int SplitText(QStringView text, QStringView delimiter, QList<QStringView>& pieces)
{
    return SplitInto<QStringView>(text, delimiter, pieces);
}

int CountOccurrences(QStringView text, QStringView sub)
{
    if (sub.isEmpty())
        return 0;
    int count = 0;
    // Continuing after the whole match counts without overlap: "aa" occurs once in "aaa". An empty
    // sub would never advance, hence the check above.
    for (qsizetype pos = text.indexOf(sub); pos >= 0; pos = text.indexOf(sub, pos + sub.size()))
        ++count;
    return count;
}

// Pairs are applied one after another, so a later pair also sees earlier replacements: "a|b" to
// "b|c" turns "a" into "c".
void ReplaceList(QString& target, QStringView fromList, QStringView toList)
{
    const QStringView bar = u"|";
    const int fromCount = CountOccurrences(fromList, bar);
    const int toCount = CountOccurrences(toList, bar);
    if (fromCount != toCount || fromCount == 0) {
        // Unequal lists, or single items: the whole texts are the pair.
        ReplaceAll(target, fromList, toList);
        return;
    }
    QList<QStringView> fromItems;
    QList<QStringView> toItems;
    SplitText(fromList, bar, fromItems);
    SplitText(toList, bar, toItems);
    // Equal bar counts guarantee equally long item lists, so toItems[i] exists. An empty from item
    // is skipped by ReplaceAll.
    for (qsizetype i = 0; i < fromItems.size(); ++i)
        ReplaceAll(target, fromItems[i], toItems[i]);
}

// MakeSafeFileName runs this before its cleaning, so quotes and angle brackets that appear here
// are still removed from the name.
void DecodeHtmlEntities(QString& text)
{
    // The order matters: "&amp;" goes after "&quot;" and before the rest, so
    // "&amp;lt;" ends as '<' while "&amp;quot;" ends as "&quot;".
    static constexpr struct {
        const char16_t* entity;
        const char16_t* replacement;
    } kEntities[] = {
        {u"&quot;", u"\""}, {u"&amp;", u"&"},         {u"&lt;", u"<"},  {u"&gt;", u">"},
        {u"&nbsp;", u" "},  {u"&hellip;", u"\u2026"}, {u"&#39;", u"'"},
    };
    if (!text.contains(u'&'))
        return;
    for (const auto& e : kEntities)
        ReplaceAll(text, QStringView(e.entity), QStringView(e.replacement));
}

QString RandomFractionText()
{
    return RandomFractionText(QDateTime::currentSecsSinceEpoch());
}

// Equal seconds give equal text, because a fresh generator makes a single draw. The fraction runs
// from 0 to 1 inclusive, and the text ends with a line break.
QString RandomFractionText(std::int64_t seconds)
{
    FractionGenerator generator(static_cast<std::uint32_t>(seconds));
    return QString::asprintf("%0.16f\n", generator.next() / 32767.0);
}

QString HexToBinaryText(QStringView text)
{
    QString out;
    out.reserve(text.size() * 4);
    for (const QChar c : text) {
        const int value = HexDigitValue(c);
        // The highest bit comes first: 'A' is 10 and gives "1010".
        for (int bit = 3; bit >= 0; --bit)
            out.append((value >> bit) & 1 ? u'1' : u'0');
    }
    return out;
}

// Groups are counted from the left and a short last one is not padded: "101101" splits into "1011"
// and "01" and gives "B1".
QString BinaryToHexText(QStringView text)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    QString out;
    out.reserve(text.size() / 4 + 1);
    for (qsizetype from = 0; from < text.size(); from += 4) {
        // Each group is read as a base-2 number up to its first other character.
        const QStringView group = text.sliced(from, qMin<qsizetype>(4, text.size() - from));
        int value = 0;
        for (const QChar c : group) {
            if (c != u'0' && c != u'1')
                break;
            value = value * 2 + (c == u'1' ? 1 : 0);
        }
        out.append(QChar(kDigits[value]));
    }
    return out;
}

// The hexadecimal form keeps zero bytes, which arise wherever a text byte equals its key byte. "A"
// (0x41) with key "B" (0x42) gives "03".
QString XorHexEncode(QStringView text, QStringView key)
{
    const QByteArray keyBytes = WideToGbk(key);
    if (keyBytes.isEmpty())
        return {};
    return QString::fromLatin1(XorBytes(WideToGbk(text), keyBytes).toHex().toUpper());
}

QString XorHexDecode(QStringView hex, QStringView key)
{
    const QByteArray keyBytes = WideToGbk(key);
    // Two digits make one byte, so an odd length cannot be decoded and gives an empty text, as an
    // empty key does.
    if (hex.size() % 2 != 0 || keyBytes.isEmpty())
        return {};
    QByteArray bytes(hex.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(HexDigitValue(hex[2 * i]) * 16 + HexDigitValue(hex[2 * i + 1]));
    return CodePageToWide(XorBytes(std::move(bytes), keyBytes), kCodePageGbk);
}

// Byte i grows by offset + i * step: "AAA" with offset 1 and step 2 becomes "BDF". A two-byte
// character has its bytes shifted separately, and a byte that becomes zero ends the result.
QString ShiftText(QStringView text, int offset, int step)
{
    QByteArray bytes = WideToGbk(text);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which keeps the low byte right.
        const std::uint32_t shifted = static_cast<std::uint8_t>(bytes[i]) + static_cast<std::uint32_t>(offset) +
                                      static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(step);
        bytes[i] = static_cast<char>(shifted & 0xFFu);
    }
    return CodePageToWide(bytes, kCodePageGbk);
}

// Stored text has the form XorHexEncode writes, so the same key is needed to read it.
QString DecodeStoredText(QStringView stored, QStringView key)
{
    return XorHexDecode(stored, key);
}

} // namespace corvina
