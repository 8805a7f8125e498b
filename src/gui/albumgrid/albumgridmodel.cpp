/*
 * Holds the albums in one flat list and maps table cells onto it, one album per row in list mode
 * and six in preview mode. New albums come in at once or through a queue, and both ways end in
 * insertEntries(), which filters, numbers and announces them. Thumbnails and ledger states sit in
 * separate tables keyed by album index, so they may arrive before or after the album's row.
 * Sorting reorders the list, then brings the position table and the persistent indexes back in
 * line with it.
 */
#include "gui/albumgrid/albumgridmodel.h"

#include "gui/albumgrid/thumbnailcodec.h"

#include <QBitArray>
#include <QItemSelection>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <numeric>

namespace corvina::gui {

using namespace albumgrid;

namespace {

// How long preview cells queued by appendRow() wait to be inserted.
constexpr auto kPreviewInsertInterval = std::chrono::milliseconds(40);

const QStringList& listHeaderTexts()
{
    // headerData() checks a section against kListColumns and then indexes this list, so the number
    // of texts has to equal that constant.
    static const QStringList texts = {QStringLiteral("序号"),
                                      QStringLiteral("名称"),
                                      QStringLiteral("数量"),
                                      QStringLiteral("备注"),
                                      QStringLiteral("本地"),
                                      QString(),
                                      QString()};
    return texts;
}

} // namespace

AlbumGridModel::AlbumGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// The mode changes between the begin and end calls because rowCount() and columnCount() depend on
// it, and views read them again once endResetModel() signals. The name filter stays. A flush
// already scheduled still runs and inserts whatever has been queued by then.
void AlbumGridModel::reset(AlbumGridMode mode)
{
    beginResetModel();
    m_mode = mode;
    m_rows.clear();
    m_pending.clear();
    m_positionByAlbum.clear();
    endResetModel();
}

void AlbumGridModel::appendRows(const QList<AlbumRow>& rows)
{
    // Rows queued by appendRow() came first and keep their place.
    if (m_pending.isEmpty()) {
        insertEntries(rows);
        return;
    }
    QList<AlbumRow> all = std::exchange(m_pending, {});
    all += rows;
    insertEntries(std::move(all));
}

// The first row of a burst schedules the flush and later ones join the queue it will empty. The
// mode read here sets only the delay; the rows are inserted under the mode in force when the flush
// runs.
void AlbumGridModel::appendRow(const AlbumRow& row)
{
    m_pending.append(row);
    if (m_flushQueued)
        return;
    m_flushQueued = true;
    const auto flush = [this] {
        // Cleared before the insertion, so that a row appended in reaction to it schedules a new
        // flush instead of staying in the queue.
        m_flushQueued = false;
        flushPending();
    };
    // Each insertion lays the view out and repaints it whole; the preview's
    // cells, which arrive over seconds, are inserted a few times a second.
    if (m_mode == AlbumGridMode::Preview)
        QTimer::singleShot(kPreviewInsertInterval, this, flush);
    else
        QMetaObject::invokeMethod(this, flush, Qt::QueuedConnection);
}

void AlbumGridModel::flushPending()
{
    if (!m_pending.isEmpty())
        insertEntries(std::exchange(m_pending, {}));
}

// Takes its own list because it removes filtered rows and moves the rest into m_rows. The filter
// is applied here, so a queued row meets the filter set at insertion time.
void AlbumGridModel::insertEntries(QList<AlbumRow> rows)
{
    if (m_mode == AlbumGridMode::List && !m_nameFilter.isEmpty()) {
        rows.removeIf([this](const AlbumRow& r) { return !r.title.contains(m_nameFilter, Qt::CaseSensitive); });
    }
    if (rows.isEmpty())
        return;

    // In preview mode 8 albums fill two rows. Adding 3 gives 11, still two rows, so no row is
    // inserted and only cells change; adding 6 gives 14 and inserts row 2.
    const int oldAlbums = albumCount();
    const int newAlbums = oldAlbums + int(rows.size());
    const int oldRows = rowsFor(oldAlbums);
    const int newRows = rowsFor(newAlbums);

    // Preview mode fills the free cells of the last row before it adds rows.
    const bool addsRows = newRows > oldRows;
    if (addsRows)
        beginInsertRows({}, oldRows, newRows - 1);
    // Room for the batch, growing the list by at least half each time: a
    // reserve of exactly the new size would copy every row for every batch
    // of a long list.
    if (m_rows.capacity() < newAlbums)
        m_rows.reserve(std::max<qsizetype>(newAlbums, m_rows.capacity() * 3 / 2));
    // The number counts the rows that passed the filter and stays with the entry through later
    // sorts. If an album is added twice, both entries remain but the position table points to the
    // later one.
    for (AlbumRow& r : rows) {
        m_positionByAlbum.insert(r.albumIndex, int(m_rows.size()));
        m_rows.append(Entry{std::move(r), int(m_rows.size()) + 1});
    }
    if (addsRows)
        endInsertRows();

    // The insertion signal does not cover cells of the old last row. After 8 albums, columns 2 to
    // 5 of row 1 are announced; after 12 that row was full and nothing is sent.
    if (m_mode == AlbumGridMode::Preview && oldRows > 0 && oldAlbums % kThumbColumns != 0) {
        const int row = oldRows - 1;
        Q_EMIT dataChanged(index(row, oldAlbums % kThumbColumns), index(row, kThumbColumns - 1));
    }
}

void AlbumGridModel::setThumbnail(quint32 albumIndex, const QImage& image)
{
    addThumbnails({CompactCover{albumIndex, CompactThumbnail(image)}});
}

// Covers are stored in list mode too, and for albums that have no row yet, so they are there when
// the album is shown. Storing comes before signalling because a view may ask for the pixmap at
// once.
void AlbumGridModel::addThumbnails(const QList<CompactCover>& covers)
{
    for (const CompactCover& cover : covers)
        m_thumbnails.insert(cover.albumIndex, cover.thumbnail);
    if (m_mode != AlbumGridMode::Preview)
        return;
    // One notification per cell: a view repaints a single cell only where
    // it is on screen, but the whole viewport for a range of cells.
    for (const CompactCover& cover : covers) {
        const auto it = m_positionByAlbum.constFind(cover.albumIndex);
        if (it == m_positionByAlbum.cend())
            continue;
        const QModelIndex cell = index(*it / kThumbColumns, *it % kThumbColumns);
        Q_EMIT dataChanged(cell, cell, {Qt::DecorationRole});
    }
}

void AlbumGridModel::setLocalStates(QHash<quint32, AlbumLocalState> states)
{
    m_local = std::move(states);
    if (m_mode == AlbumGridMode::List && rowCount() > 0)
        Q_EMIT dataChanged(index(0, kLocalColumn), index(rowCount() - 1, kLocalColumn));
}

void AlbumGridModel::clearThumbnails()
{
    m_thumbnails.clear();
    if (m_mode == AlbumGridMode::Preview && rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DecorationRole});
}

// Preview mode rounds up: 12 albums give (12 + 5) / 6 = 2 rows, 13 give 3, and none give 0.
int AlbumGridModel::rowsFor(int albums) const
{
    if (m_mode == AlbumGridMode::List)
        return albums;
    return (albums + kThumbColumns - 1) / kThumbColumns;
}

// An unfilled cell of the last preview row has a valid index, so it is caught by position: with 8
// albums, row 1 column 3 is position 9 and gives -1.
int AlbumGridModel::positionOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return -1;
    if (m_mode == AlbumGridMode::List)
        return index.row() < albumCount() ? index.row() : -1;
    const int position = index.row() * kThumbColumns + index.column();
    return position < albumCount() ? position : -1;
}

// Selection ranges come in no set order, and one row may be touched by several cells. Setting bits
// first and then reading them from the top gives each chosen row or cell once, in grid order.
QList<SelectedAlbum> AlbumGridModel::picks(const QItemSelection& selection) const
{
    QList<SelectedAlbum> result;
    if (m_mode == AlbumGridMode::List) {
        QBitArray rows(rowCount());
        for (const QItemSelectionRange& range : selection) {
            if (range.model() != this)
                continue;
            for (int r = range.top(); r <= range.bottom(); ++r)
                rows.setBit(r);
        }
        for (int r = 0; r < rows.size(); ++r) {
            if (rows.testBit(r))
                result.append(SelectedAlbum{-1, m_rows.at(r).album.albumIndex});
        }
        return result;
    }

    // Sized for whole rows, since a range may include unfilled cells. With 8 albums 12 bits are
    // made, but only the first 8 are read.
    QBitArray cells(rowCount() * kThumbColumns);
    for (const QItemSelectionRange& range : selection) {
        if (range.model() != this)
            continue;
        for (int r = range.top(); r <= range.bottom(); ++r) {
            for (int c = range.left(); c <= range.right(); ++c)
                cells.setBit(r * kThumbColumns + c);
        }
    }
    for (int cell = 0; cell < albumCount(); ++cell) {
        if (cells.testBit(cell))
            result.append(SelectedAlbum{cell, m_rows.at(cell).album.albumIndex});
    }
    return result;
}

QString AlbumGridModel::cellText(int row, int column) const
{
    if (m_mode == AlbumGridMode::Preview) {
        const int position = row * kThumbColumns + column;
        if (position < 0 || position >= albumCount())
            return {};
        const AlbumRow& a = m_rows.at(position).album;
        // Widened before adding one, so the largest index does not wrap to 0. The title is filled
        // in last, so a "%1" inside it is not taken for a place marker.
        return QStringLiteral("%1.%2").arg(qulonglong(a.albumIndex) + 1).arg(a.title);
    }
    if (row < 0 || row >= albumCount())
        return {};
    const Entry& e = m_rows.at(row);
    switch (column) {
    case 0:
        return QString::asprintf("%04d", e.number);
    case 1:
        return e.album.title;
    case 2:
        return e.album.countText;
    case 3:
        return e.album.accessText;
    case kLocalColumn:
        return m_local.value(e.album.albumIndex).label;
    default:
        return {};
    }
}

int AlbumGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rowsFor(albumCount());
}

int AlbumGridModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_mode == AlbumGridMode::List ? kListColumns : kThumbColumns;
}

QVariant AlbumGridModel::data(const QModelIndex& index, int role) const
{
    const int position = positionOf(index);
    if (position < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return cellText(index.row(), index.column());
    case Qt::ToolTipRole:
        if (m_mode == AlbumGridMode::Preview || index.column() == 1)
            return cellText(index.row(), index.column());
        if (index.column() == kLocalColumn) {
            const auto local = m_local.constFind(m_rows.at(position).album.albumIndex);
            return local == m_local.cend() ? QVariant() : QVariant(local->details);
        }
        return {};
    case Qt::DecorationRole:
        if (m_mode == AlbumGridMode::Preview)
            return m_thumbnails.pixmap(m_rows.at(position).album.albumIndex);
        return {};
    case Qt::TextAlignmentRole:
        if (m_mode == AlbumGridMode::Preview)
            return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignBottom);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case AlbumIndexRole:
        return m_rows.at(position).album.albumIndex;
    default:
        return {};
    }
}

QVariant AlbumGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || m_mode != AlbumGridMode::List || section < 0 || section >= kListColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return listHeaderTexts().at(section);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::InitialSortOrderRole:
        // A click on a new column sorts it ascending; a second click flips.
        return QVariant::fromValue(Qt::AscendingOrder);
    default:
        return {};
    }
}

Qt::ItemFlags AlbumGridModel::flags(const QModelIndex& index) const
{
    if (positionOf(index) < 0)
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Queued rows are inserted first so that they take part; rows appended later go to the bottom
// unsorted. Column -1, which a view passes when no sort column is chosen, leaves the order alone.
void AlbumGridModel::sort(int column, Qt::SortOrder order)
{
    if (m_mode != AlbumGridMode::List || column < 0 || column >= kListColumns)
        return;
    flushPending();
    const int n = albumCount();
    if (n < 2)
        return;

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> newToOld(n);
    // newToOld[i] is the old row that moves to row i. Texts c, a, b in ascending order give 1, 2,
    // 0, and the inverse, oldToNew, is 2, 0, 1.
    std::iota(newToOld.begin(), newToOld.end(), 0);
    if (column == kLocalColumn) {
        QList<qint64> keys;
        keys.reserve(n);
        for (int r = 0; r < n; ++r)
            keys.append(m_local.value(m_rows.at(r).album.albumIndex).sortKey);
        // Descending order turns the comparison round instead of reversing the result, so albums
        // with equal keys keep their present order in both directions.
        const bool ascending = order == Qt::AscendingOrder;
        std::stable_sort(newToOld.begin(), newToOld.end(), [&keys, ascending](int a, int b) {
            return ascending ? keys[a] < keys[b] : keys[a] > keys[b];
        });
    } else {
        QStringList keys;
        keys.reserve(n);
        for (int r = 0; r < n; ++r)
            keys.append(cellText(r, column));
        if (order == Qt::AscendingOrder) {
            std::stable_sort(newToOld.begin(), newToOld.end(),
                             [&keys](int a, int b) { return QString::compare(keys[a], keys[b]) < 0; });
        } else {
            std::stable_sort(newToOld.begin(), newToOld.end(),
                             [&keys](int a, int b) { return QString::compare(keys[a], keys[b]) > 0; });
        }
    }
    QList<int> oldToNew(n);
    QList<Entry> sorted;
    sorted.reserve(n);
    for (int i = 0; i < n; ++i) {
        oldToNew[newToOld[i]] = i;
        sorted.append(std::move(m_rows[newToOld[i]]));
    }
    m_rows = std::move(sorted);
    for (int i = 0; i < n; ++i)
        m_positionByAlbum.insert(m_rows.at(i).album.albumIndex, i);

    // Views keep the selection and current cell as persistent indexes. Mapping them through
    // oldToNew, between the two layout signals, makes them follow their albums.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& idx : from)
        to.append(index(oldToNew[idx.row()], idx.column()));
    changePersistentIndexList(from, to);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace corvina::gui
