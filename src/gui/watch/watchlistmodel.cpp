/*
 * Holds a copy of the watched members and turns it into table cells. setMembers swaps the whole
 * copy inside a model reset, while applyFinding and setActiveRow alter single rows during a run
 * and announce them through dataChanged. The view then calls back into data, which works out
 * texts, tooltips, alignment and the bold row from the stored member on each request.
 */
#include "gui/watch/watchlistmodel.h"

#include <QDateTime>
#include <QFont>

namespace corvina::gui {

namespace {

// Indexed by the Column enum, so the order here must match it.
const char16_t* const kHeaders[] = {u"地址", u"保存路径", u"上次检查", u"新相册", u"新图片", u"无法读取的相册"};

} // namespace

WatchListModel::WatchListModel(QObject* parent) : QAbstractTableModel(parent) {}

void WatchListModel::setMembers(std::vector<WatchedMember> members)
{
    beginResetModel();
    m_members = std::move(members);
    // The old row number means nothing in the new list, so no row stays bold.
    m_activeRow = -1;
    endResetModel();
}

int WatchListModel::rowOf(const QString& address) const
{
    for (std::size_t i = 0; i < m_members.size(); ++i)
        if (m_members[i].address == address)
            return static_cast<int>(i);
    return -1;
}

void WatchListModel::applyFinding(const WatchFinding& finding, qint64 when)
{
    const int row = rowOf(finding.address);
    if (row < 0)
        return;
    WatchedMember& m = m_members[static_cast<std::size_t>(row)];
    m.checked = when;
    m.result = finding.reason;
    // Counts from a failed read become -1, so they can't pass for a real zero.
    m.newAlbums = finding.read ? finding.newAlbums : -1;
    m.newPictures = finding.read ? finding.newPictures : -1;
    m.unreadable = finding.read ? finding.unreadable : -1;
    m.unreadableWhy = finding.unreadableWhy;
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void WatchListModel::setActiveRow(int row)
{
    // Both rows need repainting: the old one loses its bold font and the new one gains it. -1 is
    // skipped.
    const int before = m_activeRow;
    m_activeRow = row;
    for (int r : {before, row})
        if (r >= 0 && r < rowCount())
            Q_EMIT dataChanged(index(r, 0), index(r, ColumnCount - 1), {Qt::FontRole});
}

int WatchListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_members.size());
}

int WatchListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WatchListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const WatchedMember& m = m_members[static_cast<std::size_t>(index.row())];
    // A non-empty result is the reason the last check failed. It replaces all three counts and
    // takes precedence as tooltip in every column.
    const bool unreadable = m.checked > 0 && !m.result.isEmpty();
    if (role == Qt::FontRole && index.row() == m_activeRow) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::ToolTipRole && unreadable)
        return QStringLiteral("无法读取：") + m.result;
    if (role == Qt::ToolTipRole && index.column() == UnreadableAlbums && !m.unreadableWhy.isEmpty())
        return m.unreadableWhy;
    if (role == Qt::TextAlignmentRole && index.column() >= NewAlbums)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case Address:
        return m.address;
    case SaveFolder:
        return m.saveFolder;
    case Checked:
        if (m.checked <= 0)
            return QStringLiteral("未检查");
        return QDateTime::fromSecsSinceEpoch(m.checked).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    case NewAlbums:
    case NewPictures:
    case UnreadableAlbums:
        if (unreadable)
            return QStringLiteral("无法读取");
        // Never checked: the counts stay blank, since a 0 would read as a finding.
        if (m.checked <= 0)
            return QString();
        // A negative number means not known here, so -1 shows as "-" and 0 as "0".
        if (index.column() == UnreadableAlbums)
            return m.unreadable < 0 ? QStringLiteral("-") : QString::number(m.unreadable);
        return QString::number(index.column() == NewAlbums ? m.newAlbums : m.newPictures);
    default:
        return {};
    }
}

QVariant WatchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf16(kHeaders[section]);
}

} // namespace corvina::gui
