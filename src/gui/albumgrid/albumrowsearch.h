#pragma once

// Finding an album row of the grid by a keyword, as the search window does
// it. Rows are counted as the grid shows them, with its fixed header row:
// in the list mode row 0 is the header and album rows are 1 .. rowCount;
// the preview mode has no header row. Every column is searched, the row
// number column "序号" and the hidden ones included.

#include <QString>

namespace corvina::gui {

class AlbumGridModel;
class AlbumGridView;

struct RowSearch {
    QString keyword;        // not empty
    bool forward = true;    // down from start + 1, or up from start - 1
    bool ignoreCase = true; // keyword and cell texts compared in lower case
    bool wholeCell = false; // the cell text must equal the keyword, else contain it
};

// Fixed (header) rows of the grid in its current mode: 1 or 0.
int FixedRowCount(const AlbumGridModel& model);
// Grid rows: fixed rows plus album rows.
int GridRowCount(const AlbumGridModel& model);
// The first grid row after (or before) start that matches, or -1. Forward
// looks at start + 1 .. the last row; backward at start - 1 down to the
// first row below the fixed rows.
int FindAlbumRow(const AlbumGridModel& model, int start, const RowSearch& search);
// The topmost grid row holding a selected cell, or -1 when none.
int TopSelectedRow(const AlbumGridView& view);
// Selects the grid row alone (the selection and the current cell are
// cleared first) and scrolls so that it is the first row shown.
void SelectFoundRow(AlbumGridView& view, int gridRow);

} // namespace corvina::gui
