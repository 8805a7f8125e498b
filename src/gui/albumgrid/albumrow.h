#pragma once

// Value types the window hands to the album grid and gets back from it. The
// window converts the core's album records into AlbumRow on the UI thread;
// the grid never reads the core's album list itself.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace corvina::gui {

// One album as the grid shows it. The texts are final: the window formats
// the count ("未知" or "%4u") and the access remark with the core's helpers
// and passes the title already cut to the length the grid shows.
struct AlbumRow {
    quint32 albumIndex = 0; // position in the album list; kept as the row's or cell's data value
    QString title;
    QString countText;  // "数量" column
    QString accessText; // "备注" column
    QString coverUrl;   // where the preview fill fetches the thumbnail
};

// One chosen album, in grid order: list rows from the top as shown, or
// preview cells row by row and column by column.
struct AlbumPick {
    int cellNumber = -1; // preview mode: row * columns + column; list mode: -1
    quint32 albumIndex = 0;

    friend bool operator==(const AlbumPick&, const AlbumPick&) = default;
};

enum class AlbumGridMode { List, Preview };

// What the album ledger says of an album (column "本地" in list mode).
struct AlbumLocal {
    QString label;   // "完整", "缺N张", "新增N张", ...
    QString details; // the column's tooltip
    qint64 sortKey = 0;
};

namespace albumgrid {
inline constexpr int kListColumns = 7; // number, name, count, remark, local state and two hidden columns
inline constexpr int kListWidths[kListColumns] = {50, 575, 50, 100, 70, 0, 0};
inline constexpr int kLocalColumn = 4; // "本地": not part of the CSV export
inline constexpr int kTextMargin = 8;   // text margin of every cell and header section
inline constexpr int kThumbColumns = 6; // albums per preview row
inline constexpr int kThumbWidth = 113;
inline constexpr int kThumbHeight = 120;
inline constexpr int kThumbCellWidth = kThumbWidth + 2 * kTextMargin; // 129
inline constexpr int kThumbRowHeight = kThumbHeight + 10;             // 130
} // namespace albumgrid

} // namespace corvina::gui
