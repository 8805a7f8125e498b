// The albums seen and the watch list's unreadable count: a ledger written
// before they existed gains them in place and keeps what it held, and a
// look at the albums never undoes what a watch run found of a photo list.

#include "ledger/ledger.h"
#include "ledger/ownerledger.h"
#include "ledger/sqlite.h"
#include "ledger/watchlist.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

ListedAlbum Looked(const QString& album, const QString& title, int listed)
{
    return ListedAlbum{album, listed, title};
}

using test::Sandbox;

// The schema of the ledgers written before the seen albums: no table
// seen, no unreadable columns in watched.
constexpr char kEarlierLedger[] = R"sql(
PRAGMA journal_mode=WAL;
CREATE TABLE albums(id INTEGER PRIMARY KEY, site INTEGER NOT NULL, owner TEXT NOT NULL, album TEXT NOT NULL,
    title TEXT NOT NULL, listed INTEGER NOT NULL, updated INTEGER NOT NULL, UNIQUE(site, owner, album));
CREATE TABLE pictures(album INTEGER NOT NULL REFERENCES albums(id), address TEXT NOT NULL, root TEXT NOT NULL,
    file TEXT NOT NULL, size INTEGER NOT NULL, state INTEGER NOT NULL, reason TEXT NOT NULL,
    updated INTEGER NOT NULL, PRIMARY KEY(album, address)) WITHOUT ROWID;
CREATE TABLE watched(address TEXT PRIMARY KEY, site INTEGER NOT NULL, save TEXT NOT NULL, added INTEGER NOT NULL,
    checked INTEGER NOT NULL DEFAULT 0, result TEXT NOT NULL DEFAULT '',
    new_albums INTEGER NOT NULL DEFAULT -1, new_pictures INTEGER NOT NULL DEFAULT -1);
INSERT INTO albums VALUES(1, 2, 'owner', '101', '春天', 3, 1);
INSERT INTO watched VALUES('http://photo.example/owner', 2, '/save/', 100, 200, '', 1, 3);
PRAGMA user_version = 1;
)sql";

TEST(SeenAlbums, AnEarlierLedgerIsUpgradedInPlaceAndKeepsItsRecords)
{
    Sandbox folder;
    const QString path = folder.file(QStringLiteral("ledger.sqlite"));
    {
        SqliteConnection db;
        ASSERT_TRUE(db.open(path, true));
        ASSERT_TRUE(db.exec(kEarlierLedger)) << db.errorText().toStdString();
    }
    Ledger ledger(path);
    ASSERT_TRUE(ledger.open().isEmpty());
    EXPECT_EQ(ledger.ownerAlbums(2, QStringLiteral("owner")).size(), 1u);

    const WatchList list(ledger);
    std::optional<WatchedMember> member = list.member(QStringLiteral("http://photo.example/owner"));
    ASSERT_TRUE(member.has_value());
    EXPECT_EQ(member->checked, 200);
    EXPECT_EQ(member->newPictures, 3);
    EXPECT_EQ(member->unreadable, -1);
    member->unreadable = 2;
    member->unreadableWhy = QStringLiteral("坏列表：服务器回答 HTTP 404\n私密相册：需要登录");
    list.recordCheck(*member);
    EXPECT_EQ(list.member(member->address)->unreadableWhy, member->unreadableWhy);

    const OwnerLedger owner(ledger, 2, QStringLiteral("owner"));
    owner.recordLook({Looked(QStringLiteral("101"), QStringLiteral("春天"), 3),
                      Looked(QStringLiteral("102"), QStringLiteral("私密相册"), 2)});
    owner.recordPhotoList(QStringLiteral("102"), QStringLiteral("需要登录"), 2);
    // A later look changes the title and the count, never what was found of the photo list.
    owner.recordLook({Looked(QStringLiteral("102"), QStringLiteral("私密"), 5)});
    const QHash<QString, SeenAlbum> albums = owner.seen();
    ASSERT_EQ(albums.size(), 2);
    EXPECT_EQ(albums[QStringLiteral("101")].listed, 3);
    EXPECT_TRUE(albums[QStringLiteral("101")].unreadable.isEmpty());
    EXPECT_EQ(albums[QStringLiteral("102")].title, QStringLiteral("私密"));
    EXPECT_EQ(albums[QStringLiteral("102")].listed, 5);
    EXPECT_EQ(albums[QStringLiteral("102")].unreadable, QStringLiteral("需要登录"));
    EXPECT_EQ(albums[QStringLiteral("102")].unreadableListed, 2);
    EXPECT_TRUE(OwnerLedger(ledger, 2, QStringLiteral("other")).seen().isEmpty());

    // Read again, the photo list is no longer unreadable.
    owner.recordPhotoList(QStringLiteral("102"), QString(), 5);
    EXPECT_TRUE(owner.seen()[QStringLiteral("102")].unreadable.isEmpty());
}

// A look records the albums of the list and nothing else: a place of the
// list that holds no album, and an owner the pages did not name, leave no
// row that a later check would take for an album seen.
TEST(SeenAlbums, ALookRecordsOnlyNamedAlbumsOfANamedOwner)
{
    Sandbox folder;
    Ledger ledger(folder.file(QStringLiteral("ledger.sqlite")));
    ASSERT_TRUE(ledger.open().isEmpty());
    const OwnerLedger owner(ledger, 2, QStringLiteral("owner"));
    owner.recordLook({Looked(QStringLiteral("101"), QStringLiteral("春天"), 3), ListedAlbum{},
                      Looked(QStringLiteral("103"), QStringLiteral("秋天"), -1)});
    const QHash<QString, SeenAlbum> albums = owner.seen();
    EXPECT_EQ(albums.size(), 2);
    EXPECT_FALSE(albums.contains(QString()));
    EXPECT_EQ(albums[QStringLiteral("103")].listed, -1);

    const OwnerLedger nobody(ledger, 2, QString());
    nobody.recordLook({Looked(QStringLiteral("101"), QStringLiteral("春天"), 3)});
    EXPECT_TRUE(nobody.seen().isEmpty());
}

} // namespace
} // namespace corvina
