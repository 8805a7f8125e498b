#pragma once

// The album grid's two modes and its sizes. The rows it shows and the
// selections it reports are the core's values (state/albumrow.h in the core).

#include "state/albumrow.h"

namespace corvina::gui {

enum class AlbumGridMode { List, Preview };

namespace albumgrid {
inline constexpr int kListColumns = 7; // number, name, count, remark, local state and two hidden columns
inline constexpr int kListWidths[kListColumns] = {50, 575, 50, 100, 70, 0, 0};
inline constexpr int kLocalColumn = 4;  // "本地": not part of the CSV export
inline constexpr int kTextMargin = 8;   // text margin of every cell and header section
inline constexpr int kThumbColumns = 6; // albums per preview row
inline constexpr int kThumbWidth = 113;
inline constexpr int kThumbHeight = 120;
inline constexpr int kThumbCellWidth = kThumbWidth + 2 * kTextMargin; // 129
inline constexpr int kThumbRowHeight = kThumbHeight + 10;             // 130
} // namespace albumgrid

} // namespace corvina::gui
