#pragma once

// The watched members as a table: address, save folder, last check, new
// albums, new pictures and unreadable albums (their reasons as tooltip). Filled from the ledger's watch list; a running
// check updates its member's row as soon as it is known.

#include "ledger/watchlist.h"
#include "state/userinterface.h"

#include <QAbstractTableModel>

#include <vector>

namespace corvina::gui {

class WatchListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Address, SaveFolder, Checked, NewAlbums, NewPictures, UnreadableAlbums, ColumnCount };

    explicit WatchListModel(QObject* parent = nullptr);

    void setMembers(std::vector<WatchedMember> members);
    const std::vector<WatchedMember>& members() const { return m_members; }
    // The row of the address, or -1.
    int rowOf(const QString& address) const;
    // The check of a member ended at when: its row shows the finding.
    void applyFinding(const WatchFinding& finding, qint64 when);
    // The row being checked is marked until the next one starts (-1: none).
    void setActiveRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<WatchedMember> m_members;
    int m_activeRow = -1;
};

} // namespace corvina::gui
