/*
 * Reads and writes table seen, one row per site, owner and album. Two writers share a row but
 * update different columns of it: recordLook sets title, listed and seen, recordPhotoList sets
 * unreadable and unreadable_listed, so neither wipes what the other stored. ofOwner reads both
 * halves back into one map. The writers return nothing, so a failed write is not reported to the
 * caller.
 */
#include "ledger/seenalbums.h"

#include "ledger/sqlite.h"

#include <QDateTime>

namespace corvina {

QHash<QString, SeenAlbum> SeenAlbums::ofOwner(int site, const QString& owner) const
{
    QHash<QString, SeenAlbum> out;
    SqliteConnection db;
    if (!m_ledger.connect(db, false))
        return out;
    SqliteStatement query(db, "SELECT album, title, listed, unreadable, unreadable_listed FROM seen "
                              "WHERE site = ?1 AND owner = ?2");
    query.bind(1, qint64{site}).bind(2, owner);
    while (query.next()) {
        SeenAlbum a;
        a.album = query.text(0);
        a.title = query.text(1);
        a.listed = static_cast<int>(query.integer(2));
        a.unreadable = query.text(3);
        a.unreadableListed = static_cast<int>(query.integer(4));
        out.insert(a.album, a);
    }
    return out;
}

void SeenAlbums::recordLook(int site, const QString& owner, const std::vector<SeenAlbum>& albums) const
{
    SqliteConnection db;
    // BEGIN IMMEDIATE takes the write lock up front, so waiting for another writer happens here
    // and not in the middle of the batch.
    if (albums.empty() || !m_ledger.connect(db, true) || !db.exec("BEGIN IMMEDIATE"))
        return;
    {
        SqliteStatement upsert(db, "INSERT INTO seen(site, owner, album, title, listed, seen) "
                                   "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(site, owner, album) DO UPDATE "
                                   "SET title = excluded.title, listed = excluded.listed, seen = excluded.seen");
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (const SeenAlbum& a : albums) {
            // run() clears the bindings, so all six parameters are bound again for each album.
            upsert.bind(1, qint64{site}).bind(2, owner).bind(3, a.album).bind(4, a.title);
            if (!upsert.bind(5, qint64{a.listed}).bind(6, now).run())
                break;
        }
    }
    if (!db.exec("COMMIT"))
        db.exec("ROLLBACK");
}

void SeenAlbums::recordPhotoList(const AlbumKey& key, const QString& why, int listed) const
{
    SqliteConnection db;
    if (!m_ledger.connect(db, true))
        return;
    // ?4 fills both listed and unreadable_listed of a new row. A row already there keeps its title
    // and listed: with listed 12 and a call giving 15, listed stays 12 and unreadable_listed
    // becomes 15.
    SqliteStatement upsert(db, "INSERT INTO seen(site, owner, album, title, listed, seen, unreadable, "
                               "unreadable_listed) VALUES(?1, ?2, ?3, '', ?4, ?5, ?6, ?4) "
                               "ON CONFLICT(site, owner, album) DO UPDATE "
                               "SET unreadable = excluded.unreadable, unreadable_listed = excluded.unreadable_listed");
    upsert.bind(1, qint64{key.site}).bind(2, key.owner).bind(3, key.album).bind(4, qint64{listed});
    upsert.bind(5, QDateTime::currentSecsSinceEpoch()).bind(6, why);
    upsert.run();
}

} // namespace corvina
