#pragma once

// The album grid (control 1003): a table view over an AlbumGridModel that
// lays itself out for the model's mode whenever the model is reset.
//
// List mode: a header row with "序号" "名称" "数量" "备注", column widths
// 50, 575, 50 and 100, the two data-only columns hidden; a click selects the
// whole row (Ctrl and Shift extend); a click on a header cell sorts by that
// column, a second click on it reverses the order.
// Preview mode: no header, kThumbColumns columns of 129 pixels, rows of 130
// pixels; a click selects one cell.
// Both: not editable, white background, selection colour RGB(199, 227, 227)
// with black text whether or not the grid has the focus, 8-pixel text
// margins. The cells are read by assistive tools through the model's texts.

#include "gui/albumgrid/albumgridlayout.h"

#include <QTableView>

namespace corvina::gui {

class AlbumGridModel;

class AlbumGridView final : public QTableView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlbumGridView)
public:
    // Makes its own model unless one is given; the view never owns a
    // given model.
    explicit AlbumGridView(QWidget* parent = nullptr);
    explicit AlbumGridView(AlbumGridModel* model, QWidget* parent = nullptr);

    AlbumGridModel* albumModel() const { return m_model; }

    // The chosen albums in grid order (list rows from the top as shown,
    // after any sort; preview cells row by row, column by column).
    QList<SelectedAlbum> selectedAlbums() const;
    // "全选" checked: every album row or cell (queued rows are added first),
    // in single selection (the search window shown) as well.
    void selectAllAlbums();
    // "全选" unchecked: no selection and no current cell.
    void clearAlbumSelection();

    static const QColor& selectionColor();

private:
    void applyMode();

    AlbumGridModel* m_model = nullptr;
};

} // namespace corvina::gui
