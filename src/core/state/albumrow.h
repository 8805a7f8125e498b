#pragma once

// The values that describe an album as a front end shows and picks it. The
// core builds them (ShownAlbumRow, ReportAlbumLocalStates) and the window's
// album grid stores them as they are, so core and window share one type for
// each: the grid never reads the core's album list itself.

#include <QString>

#include <cstdint>

namespace corvina {

// One album as the grid shows it, by value, so that the UI thread never
// reads the album list to carry out albumAdded. The texts are final: the
// count ("未知" or "%4u") and the access remark are formatted by the core's
// helpers and the title is already cut to the length the grid shows.
struct AlbumRow {
    std::uint32_t albumIndex = 0; // position in the album list; kept as the row's or cell's data value
    QString title;                // as stored: cleaned, made unique, cut to 80 units
    QString countText;            // column "数量"
    QString accessText;           // column "备注": "加密相册", "私密相册", ...
    QString coverUrl;             // where the preview fill fetches the thumbnail
};

// One selected album, in grid order: list rows from the top as shown, or
// preview cells row by row and column by column.
struct SelectedAlbum {
    int cellNumber = -1; // preview mode: row * columns + column, counted from 0; list mode: -1
    std::uint32_t albumIndex = 0;

    friend bool operator==(const SelectedAlbum&, const SelectedAlbum&) = default;
};

// What the album ledger says of one album of the list (column "本地").
struct AlbumLocalState {
    std::uint32_t albumIndex = 0;
    QString label;   // "完整", "缺N张", "新增N张", both, or empty when never downloaded
    QString details; // tooltip lines: counts and a failure reason
    // Sorting by the column: never downloaded, complete, new only, missing
    // (with or without new ones), then by the number of pictures concerned.
    std::int64_t sortKey = 0;
};

} // namespace corvina
