#pragma once

// The folder src/core/text: text and names, no files but whole-file writes:
// these marker helpers, code pages (encoding.h, codepages.h), file and
// folder names (safefilename.h, diskname.h, pathguard.h, windowspath.h,
// leadingnumber.h), terminal output (terminaltext.h) and writing a file
// whole (wholefile.h).
//
// Marker-based text helpers that every page parser uses. All searches are
// exact, case-sensitive first occurrences; positions and lengths count UTF-16
// units. Nothing here reports an error: a missing marker gives -1 or an
// empty result and leaves the input unchanged.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

namespace corvina {

enum ExtractFlags : int {
    kExtractConsume = 1, // the source then begins just after the start marker
    kExtractOpenEnd = 2, // a missing end marker yields everything after the start marker
};

// The text between the first start marker and the next end marker.
QString ExtractBetween(QString& source, QStringView start, QStringView end, int flags = 0);
// Same rules over a view: consuming only moves the view, so walking a long
// text item by item costs time linear in the text.
QString ExtractBetween(QStringView& source, QStringView start, QStringView end, int flags = 0);

// Deletes the text before the marker (and the marker when include is set);
// returns the marker's former position or -1.
qsizetype SkipPast(QString& text, QStringView marker, bool include);
// Keeps only the text before the marker; returns its position or -1.
qsizetype TruncateAt(QString& text, QStringView marker);

// Splits at every delimiter. Returns the number of delimiters; no delimiter
// gives no pieces at all (an empty list), not one piece.
int SplitText(QStringView text, QStringView delimiter, QStringList& pieces);
// Same, with pieces that are views into text (text must outlive them).
int SplitText(QStringView text, QStringView delimiter, QList<QStringView>& pieces);

// Non-overlapping occurrences, scanning from the left. An empty substring counts 0.
int CountOccurrences(QStringView text, QStringView sub);

// Replaces "|"-separated items of fromList by the partner items of toList,
// in order; with unequal item counts the whole from text by the whole to text.
void ReplaceList(QString& target, QStringView fromList, QStringView toList);

// Decodes &quot; &amp; &lt; &gt; &nbsp; &hellip; &#39; in exactly that order.
void DecodeHtmlEntities(QString& text);

// Transforms used by the start-up configuration request.
// r / 32767.0 as "%0.16f\n", r drawn after seeding with the current time in
// seconds: calls within one second give the same text.
QString RandomFractionText();
// The same for a given seed in seconds.
QString RandomFractionText(std::int64_t seconds);
QString HexToBinaryText(QStringView text);
QString BinaryToHexText(QStringView text);
QString XorHexEncode(QStringView text, QStringView key);
QString XorHexDecode(QStringView hex, QStringView key);
QString ShiftText(QStringView text, int offset, int step);
// Deciphers a text stored as XOR-hex digits with its key (XorHexDecode).
QString DecodeStoredText(QStringView stored, QStringView key);

} // namespace corvina
