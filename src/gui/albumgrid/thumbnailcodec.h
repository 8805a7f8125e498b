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
// 53 KiB of its pixels) and decoded again when a cell is drawn.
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

// The thumbnail of a cover file in its compact form; empty when the file
// holds no picture or one that is not decoded (see above).
QByteArray MakeCompactThumbnail(const QString& file);
// The compact form of a thumbnail made elsewhere, at the size it has.
QByteArray CompactThumbnail(const QImage& thumbnail);
// The pixels of a compact thumbnail; null when bytes are none.
QImage ExpandThumbnail(const QByteArray& bytes);

} // namespace corvina::gui
