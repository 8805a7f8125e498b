/*
 * Shows an AlbumGridModel as a table and sets itself up again each time the model is reset, which
 * is also how a change of mode reaches it. The constructor sets what both modes share, while
 * applyMode() sets what differs and undoes what the other mode left behind. Selecting goes through
 * the selection model, and the album model turns the selected cells into albums.
 */
#include "gui/albumgrid/albumgridview.h"

#include "gui/albumgrid/albumgriddelegate.h"
#include "gui/albumgrid/albumgridmodel.h"
#include "gui/controls.h"

#include <QHeaderView>

namespace corvina::gui {

using namespace albumgrid;

const QColor& AlbumGridView::selectionColor()
{
    static const QColor color(199, 227, 227);
    return color;
}

AlbumGridView::AlbumGridView(QWidget* parent) : AlbumGridView(nullptr, parent) {}

// A model made here is a child of the view and is deleted with it; a given one keeps its own
// parent.
AlbumGridView::AlbumGridView(AlbumGridModel* model, QWidget* parent)
    : QTableView(parent), m_model(model ? model : new AlbumGridModel(this))
{
    NameControl(this, ctl::kGrid);
    setAccessibleName(QStringLiteral("相册列表"));
    setAccessibleDescription(QStringLiteral("选择要下载的相册"));

    QPalette pal = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Highlight, selectionColor());
        pal.setColor(group, QPalette::HighlightedText, Qt::black);
        pal.setColor(group, QPalette::Base, Qt::white);
        pal.setColor(group, QPalette::Text, Qt::black);
    }
    pal.setColor(QPalette::Disabled, QPalette::Base, Qt::white); // the empty cells of the last preview row
    setPalette(pal);

    setItemDelegate(new AlbumGridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setTabKeyNavigation(false); // Tab leaves the grid for the next control
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setMinimumSectionSize(0);

    QTableView::setModel(m_model);
    // Connected after setModel(), so the table and its headers handle a reset before applyMode()
    // sizes their sections. The direct call that follows is needed because no reset has been
    // signalled yet.
    connect(m_model, &QAbstractItemModel::modelReset, this, &AlbumGridView::applyMode);
    applyMode();
}

void AlbumGridView::applyMode()
{
    QHeaderView* header = horizontalHeader();
    // Forget the last sort without sorting again: the new rows come in list order.
    setSortingEnabled(false);
    header->setSortIndicator(-1, Qt::AscendingOrder);

    if (m_model->mode() == AlbumGridMode::List) {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        header->show();
        header->setSectionResizeMode(QHeaderView::Interactive);
        header->setStretchLastSection(false);
        // A width of 0 marks a hidden column. Preview mode has to show its columns again, because
        // column 5 is hidden here and holds albums there.
        for (int c = 0; c < kListColumns; ++c) {
            setColumnHidden(c, kListWidths[c] == 0);
            if (kListWidths[c] > 0)
                setColumnWidth(c, kListWidths[c]);
        }
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 2 * kTextMargin);
        header->setFixedHeight(fontMetrics().height() + 2 * kTextMargin);
        setShowGrid(true);
        // Enabling sorting makes the view sort at once by the header's current section. That
        // section was set to -1 above, which the model's sort() ignores, so the rows keep the
        // order in which they were added.
        setSortingEnabled(true);
        header->setSortIndicatorShown(true);
    } else {
        setSelectionBehavior(QAbstractItemView::SelectItems);
        header->hide();
        header->setSectionResizeMode(QHeaderView::Fixed);
        for (int c = 0; c < kThumbColumns; ++c) {
            setColumnHidden(c, false);
            setColumnWidth(c, kThumbCellWidth);
        }
        verticalHeader()->setDefaultSectionSize(kThumbRowHeight);
        setShowGrid(true);
    }
    selectionModel()->clear();
}

QList<SelectedAlbum> AlbumGridView::selectedAlbums() const
{
    return m_model->picks(selectionModel()->selection());
}

void AlbumGridView::selectAllAlbums()
{
    m_model->flushPending();
    // Through the selection model: selectAll() does nothing while the grid
    // is in single selection (the search window is shown).
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    if (rows == 0 || columns == 0)
        return;
    // The rectangle may reach past the last album in preview mode: 8 albums give 12 cells. picks()
    // leaves out the four unfilled ones.
    selectionModel()->select(QItemSelection(m_model->index(0, 0), m_model->index(rows - 1, columns - 1)),
                             QItemSelectionModel::ClearAndSelect);
}

void AlbumGridView::clearAlbumSelection()
{
    // clearSelection() keeps the current cell, so that is dropped separately.
    selectionModel()->clearSelection();
    selectionModel()->clearCurrentIndex();
}

} // namespace corvina::gui
