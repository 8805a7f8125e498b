/*
 * Searches the model's cell texts row by row and selects the row found in the view. Callers count
 * grid rows with the header included, the model counts without it, and FixedRowCount() is the
 * difference between the two. Only rows already inserted are searched, as nothing here flushes the
 * model's queue.
 */
#include "gui/albumgrid/albumrowsearch.h"

#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/albumgridview.h"

#include <QItemSelectionModel>

namespace corvina::gui {

int FixedRowCount(const AlbumGridModel& model)
{
    return model.mode() == AlbumGridMode::List ? 1 : 0;
}

int GridRowCount(const AlbumGridModel& model)
{
    return FixedRowCount(model) + model.rowCount();
}

int FindAlbumRow(const AlbumGridModel& model, int start, const RowSearch& search)
{
    if (search.keyword.isEmpty())
        return -1;
    const int fixed = FixedRowCount(model);
    const int rows = GridRowCount(model);
    const int columns = model.columnCount();
    const QString keyword = search.ignoreCase ? search.keyword.toLower() : search.keyword;
    const auto matches = [&](int gridRow) {
        for (int c = 0; c < columns; ++c) {
            QString text = model.cellText(gridRow - fixed, c);
            if (search.ignoreCase)
                text = text.toLower();
            if (search.wholeCell ? text == keyword : text.contains(keyword))
                return true;
        }
        return false;
    };
    if (search.forward) {
        // The start may lie outside the grid, and the search does not wrap round. In list mode
        // with 5 albums, start -1 begins at row 1, and a backward search from 100 begins at row 5.
        for (int r = std::max(start + 1, fixed); r < rows; ++r) {
            if (matches(r))
                return r;
        }
    } else {
        for (int r = std::min(start - 1, rows - 1); r >= fixed; --r) {
            if (matches(r))
                return r;
        }
    }
    return -1;
}

int TopSelectedRow(const AlbumGridView& view)
{
    int top = -1;
    for (const QModelIndex& index : view.selectionModel()->selectedIndexes()) {
        if (top < 0 || index.row() < top)
            top = index.row();
    }
    return top < 0 ? -1 : top + FixedRowCount(*view.albumModel());
}

void SelectFoundRow(AlbumGridView& view, int gridRow)
{
    const AlbumGridModel& model = *view.albumModel();
    // In list mode grid row 0 is the header and maps to model row -1, which gives an invalid
    // index, so the selection stays untouched.
    const QModelIndex first = model.index(gridRow - FixedRowCount(model), 0);
    if (!first.isValid())
        return;
    QItemSelectionModel* selection = view.selectionModel();
    selection->clearSelection();
    selection->clearCurrentIndex();
    // The Rows flag widens the one index to its whole row, which in preview mode selects up to six
    // albums.
    selection->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Rows that have just arrived may not be laid out yet; the scroll range
    // must hold them before the row can go to the top.
    view.doItemsLayout();
    view.scrollTo(first, QAbstractItemView::PositionAtTop);
}

} // namespace corvina::gui
