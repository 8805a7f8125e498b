#pragma once

// The folder src/gui/albumgrid: the album grid: this model, its view,
// delegate and layout, the search over rows, and the thumbnails (decoder,
// codec, store).
//
// The albums shown in the album grid, for both of its modes:
//
// - List mode: one row per album, seven columns: "序号" (the row number "%04d"
//   given when the row was added), "名称", "数量", "备注", "本地" (the album
//   ledger's state, with its details as tooltip) and two hidden, empty
//   columns. Sorting by any column compares the cell texts ("本地" its sort
//   keys: never downloaded, complete, new, missing), so the row numbers
//   travel with their rows. Rows are only ever added at the
//   bottom; a name filter set with setNameFilter() keeps albums whose title
//   does not contain it (case-sensitive) from getting a row, and the rows
//   that do get one are numbered without gaps.
// - Preview mode: kThumbColumns albums per row, in the order they were
//   added; a cell shows "%d.%s" (album index + 1, title) and the album's
//   thumbnail once one was set. The name filter does not apply. Cells of
//   the last row that hold no album are neither enabled nor selectable.
//
// Every cell carries the album index in AlbumIndexRole.
//
// Adding: appendRows() inserts at once with one beginInsertRows. appendRow()
// only queues the row and inserts all rows queued since the last insertion
// in one batch when control returns to the event loop (preview mode: 40 ms
// later, so cells arriving over seconds cost a few insertions a second), so
// a burst of albumAdded notifications costs one insertion. Reading the rows (picks,
// sort, rowCount after flushPending()) sees queued rows only after they were
// flushed; every public operation that depends on them flushes first.
//
// Lives on the UI thread.

#include "gui/albumgrid/albumgridlayout.h"
#include "gui/albumgrid/coverdecoder.h"
#include "gui/albumgrid/thumbnailstore.h"

#include <QAbstractTableModel>
#include <QHash>

class QItemSelection;

namespace corvina::gui {

class AlbumGridModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlbumGridModel)
public:
    enum Role { AlbumIndexRole = Qt::UserRole + 1 };

    explicit AlbumGridModel(QObject* parent = nullptr);

    // Grid set-up: removes every row (queued ones too) and switches to mode.
    // Thumbnails are kept; clearThumbnails() drops them.
    void reset(AlbumGridMode mode);
    // Removes every album row, keeping the mode (the filter refill).
    void clear() { reset(m_mode); }
    AlbumGridMode mode() const { return m_mode; }

    void appendRows(const QList<AlbumRow>& rows);
    void appendRow(const AlbumRow& row);
    void flushPending();

    // List mode only: while not empty, albums whose title does not contain
    // this text (case-sensitive) get no row. Applies to later appends.
    void setNameFilter(const QString& filter) { m_nameFilter = filter; }
    QString nameFilter() const { return m_nameFilter; }

    // Thumbnails by album index (preview mode shows them), kept compact and
    // decoded when drawn (ThumbnailStore). setThumbnail() takes one made
    // elsewhere; addThumbnails() a batch from the cover decoder.
    void setThumbnail(quint32 albumIndex, const QImage& image);
    void addThumbnails(const QList<CompactCover>& covers);
    void clearThumbnails();
    bool hasThumbnail(quint32 albumIndex) const { return m_thumbnails.contains(albumIndex); }
    const ThumbnailStore& thumbnails() const { return m_thumbnails; }

    // The ledger states by album index, replacing the earlier ones (an
    // album left out shows nothing). Kept across reset(): they belong to the
    // album list, not to the grid's mode.
    void setLocalStates(QHash<quint32, AlbumLocalState> states);

    // Albums shown (rows in list mode, filled cells in preview mode).
    int albumCount() const { return int(m_rows.size()); }
    // The album shown at a row (list mode) or cell number (preview mode).
    const AlbumRow& albumAt(int position) const { return m_rows.at(position).album; }

    // The chosen albums of a selection of this model: list mode, every row
    // with at least one selected cell from the top down; preview mode, every
    // selected cell holding an album, row by row and column by column.
    QList<SelectedAlbum> picks(const QItemSelection& selection) const;

    // Cell text as the grid shows it (also the accessible text).
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // List mode: stable sort of the rows by the column's cell texts
    // (compared as UTF-16 code units). A column outside 0..5 does nothing.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    struct Entry {
        AlbumRow album;
        int number = 0; // list mode: the row number shown as "%04d"
    };

    // Index of the album in m_rows for a cell, or -1.
    int positionOf(const QModelIndex& index) const;
    int rowsFor(int albums) const;
    void insertEntries(QList<AlbumRow> rows);

    AlbumGridMode m_mode = AlbumGridMode::List;
    QList<Entry> m_rows;
    QList<AlbumRow> m_pending;
    bool m_flushQueued = false;
    QString m_nameFilter;
    ThumbnailStore m_thumbnails;
    QHash<quint32, AlbumLocalState> m_local;
    QHash<quint32, int> m_positionByAlbum; // preview mode: album index -> position in m_rows
};

} // namespace corvina::gui
