// The marker-based text helpers: no crash on any text and markers, and the
// QString and view forms of ExtractBetween and SplitText agree.

#include "fuzzsupport.h"
#include "text/encoding.h"
#include "text/textops.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    if (size < 1)
        return 0;
    // The first byte serves twice: its low two bits are the flags, 0 to 3, and the whole byte sets
    // the shift further down.
    const int flags = data[0] & 3;
    // Text, start marker and end marker, separated by NUL bytes.
    const QList<QByteArray> parts =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)).split('\0');
    // value() gives an empty array for a missing part, so an input without NUL bytes runs with
    // empty markers.
    const QString text = QString::fromUtf8(parts.value(0));
    const QString start = QString::fromUtf8(parts.value(1));
    const QString end = QString::fromUtf8(parts.value(2));

    // ExtractBetween() gets its own copy and view because it may change the source it is given;
    // text stays whole for the later calls.
    QString source = text;
    QStringView view = text;
    const QString a = ExtractBetween(source, start, end, flags);
    const QString b = ExtractBetween(view, start, end, flags);
    FUZZ_CHECK(a == b);
    // Both forms must also leave the same remainder behind.
    FUZZ_CHECK(source == view);

    QStringList pieces;
    QList<QStringView> views;
    const int n = SplitText(text, start, pieces);
    FUZZ_CHECK(SplitText(text, start, views) == n);
    FUZZ_CHECK(pieces.size() == views.size());
    for (qsizetype i = 0; i < pieces.size(); ++i)
        FUZZ_CHECK(pieces[i] == views[i]);
    FUZZ_CHECK(CountOccurrences(text, start) >= 0);

    QString skipped = text;
    SkipPast(skipped, start, flags & 1);
    QString truncated = text;
    TruncateAt(truncated, end);
    QString replaced = text;
    ReplaceList(replaced, start, end);
    QString decoded = text;
    DecodeHtmlEntities(decoded);

    // The decoder meets well-formed hex from the encoder first, then arbitrary text.
    const QString hex = XorHexEncode(text, start);
    XorHexDecode(hex, start);
    XorHexDecode(text, end);
    HexToBinaryText(text);
    BinaryToHexText(text);
    // The shift runs from -128 to 127 and the last argument from 1 to 4: a first byte of 130 gives
    // 2 and 3.
    ShiftText(text, static_cast<int>(data[0]) - 128, flags + 1);
    DecodeStoredText(text, start);
    return 0;
}
