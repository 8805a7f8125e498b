/*
 * Keeps the watched members in table watched, one row per address. Both readers build on kColumns
 * and ReadMember. add writes the address, site, folder and time of adding, recordCheck only the
 * outcome columns, so changing a folder and recording a check do not overwrite each other. Of the
 * writers only add says why it failed.
 */
#include "ledger/watchlist.h"

#include "ledger/sqlite.h"

#include <QDateTime>

namespace corvina {

namespace {

// The order must match the column numbers in ReadMember, and the trailing space lets a WHERE or
// ORDER BY be appended.
constexpr char kColumns[] = "SELECT address, site, save, added, checked, result, new_albums, new_pictures, "
                            "unreadable, unreadable_why FROM watched ";

// Call it only after next() returned true, as it reads the current row.
WatchedMember ReadMember(const SqliteStatement& query)
{
    WatchedMember m;
    m.address = query.text(0);
    m.site = static_cast<int>(query.integer(1));
    m.saveFolder = query.text(2);
    m.added = query.integer(3);
    m.checked = query.integer(4);
    m.result = query.text(5);
    m.newAlbums = static_cast<int>(query.integer(6));
    m.newPictures = static_cast<int>(query.integer(7));
    m.unreadable = static_cast<int>(query.integer(8));
    m.unreadableWhy = query.text(9);
    return m;
}

} // namespace

std::vector<WatchedMember> WatchList::members() const
{
    std::vector<WatchedMember> out;
    SqliteConnection db;
    if (!m_ledger.connect(db, false))
        return out;
    // Members added within the same second share a value of added; rowid decides between them. The
    // joined text is a temporary, which is enough because the constructor prepares it at once.
    SqliteStatement query(db, (QByteArray(kColumns) + "ORDER BY added, rowid").constData());
    while (query.next())
        out.push_back(ReadMember(query));
    return out;
}

// nullopt stands for an address not watched as well as for a ledger that could not be read.
std::optional<WatchedMember> WatchList::member(const QString& address) const
{
    SqliteConnection db;
    if (!m_ledger.connect(db, false))
        return std::nullopt;
    SqliteStatement query(db, (QByteArray(kColumns) + "WHERE address = ?1").constData());
    query.bind(1, address);
    if (!query.next())
        return std::nullopt;
    return ReadMember(query);
}

bool WatchList::add(const WatchedMember& member, QString& why) const
{
    SqliteConnection db;
    if (!m_ledger.connect(db, true)) {
        // The broader causes are asked first; the connection's own error is used only when the
        // ledger is open and writable.
        why = !m_ledger.isOpen()       ? QStringLiteral("账本不可用")
              : !m_ledger.isWritable() ? QStringLiteral("账本不能写入")
                                       : db.errorText();
        return false;
    }
    // added is left out of the update, so adding an address again keeps its place in members() and
    // its last check.
    SqliteStatement insert(db, "INSERT INTO watched(address, site, save, added) VALUES(?1, ?2, ?3, ?4) "
                               "ON CONFLICT(address) DO UPDATE SET site = excluded.site, save = excluded.save");
    insert.bind(1, member.address).bind(2, qint64{member.site}).bind(3, member.saveFolder);
    insert.bind(4, QDateTime::currentSecsSinceEpoch());
    if (!insert.run()) {
        why = db.errorText();
        return false;
    }
    return true;
}

bool WatchList::remove(const QString& address) const
{
    SqliteConnection db;
    if (!m_ledger.connect(db, true))
        return false;
    SqliteStatement erase(db, "DELETE FROM watched WHERE address = ?1");
    erase.bind(1, address);
    // changes() counts the rows of the last change on this same connection, so it must be asked on
    // db, right after the delete. An unknown address deletes nothing, gives 0 and so returns
    // false.
    return erase.run() && db.scalarInt("SELECT changes()") > 0;
}

void WatchList::recordCheck(const WatchedMember& m) const
{
    SqliteConnection db;
    if (!m_ledger.connect(db, true))
        return;
    // A plain UPDATE: a member removed while its check was running matches no row and is not
    // brought back.
    SqliteStatement update(db, "UPDATE watched SET checked = ?2, result = ?3, new_albums = ?4, new_pictures = ?5, "
                               "unreadable = ?6, unreadable_why = ?7 WHERE address = ?1");
    update.bind(1, m.address).bind(2, m.checked).bind(3, m.result).bind(4, qint64{m.newAlbums});
    update.bind(5, qint64{m.newPictures}).bind(6, qint64{m.unreadable}).bind(7, m.unreadableWhy);
    update.run();
}

} // namespace corvina
