#pragma once

// Cover pictures turned into album grid thumbnails, and the compact form in
// which the grid keeps them.
//
// A cover is decoded at the cell's size (113 x 120, stretched like the
// cells show it): the JPEG decoder scales while it decodes, so a large cover
// never exists at full size in memory. A cover that is no picture, whose
// file is larger than kMaxCoverFileBytes, or whose header claims more than
// kMaxCoverPixels (or no size at all), is not decoded.
//
// The finished thumbnail is kept as a small JPEG (a few KiB instead of the
// 53 KiB of its pixels) and decoded again, at the cell's size, when a cell
// is drawn. A cover that is already a small JPEG, PNG or GIF (at most
// kKeptCoverBytes, no side above kKeptCoverSide) is kept as it is, once it
// was seen to decode: re-encoding it would cost more than the rest of its
// way and save no memory.
//
// Reentrant: any thread.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace corvina::gui {

// The largest cover file decoded; far above any real album cover (a few
// hundred KiB at most).
inline constexpr qint64 kMaxCoverFileBytes = 8 * 1024 * 1024;
// The largest picture a cover's header may claim; far above any real album
// cover (a few hundred pixels a side), far below what a forged header can
// claim (a 300-byte file may announce 65535 x 65535).
inline constexpr qint64 kMaxCoverPixels = 4096 * 4096;
// The largest cover kept in its own bytes: about what a photo's re-encoded
// thumbnail takes, so 10,000 of them stay within tens of MiB; and no side
// longer than twice the cell's, so decoding one at the cell's size on the
// UI thread stays a small fraction of a millisecond.
inline constexpr qsizetype kKeptCoverBytes = 8 * 1024;
inline constexpr int kKeptCoverSide = 240;

// The thumbnail of a cover file in its compact form; empty when the file
// holds no picture or one that is not decoded (see above). bytes, when not
// empty, are the file's content and the file is not read.
QByteArray MakeCompactThumbnail(const QString& file, const QByteArray& bytes = {});
// The compact form of a thumbnail made elsewhere, at the size it has.
QByteArray CompactThumbnail(const QImage& thumbnail);
// The pixels of a compact thumbnail at the cell's size; null when bytes are
// none.
QImage ExpandThumbnail(const QByteArray& bytes);

} // namespace corvina::gui
