// The prints of saved pictures in the ledger: a ledger written before they
// existed is read as it is and upgraded in place without losing a record,
// and the copies are found by print below one save path.

#include "ledger/ledger.h"
#include "ledger/ownerledger.h"
#include "ledger/sqlite.h"
#include "support/sandbox.h"

#include <QFile>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::Sandbox;

const AlbumKey kAlbum{2, QStringLiteral("owner"), QStringLiteral("101")};

// The pictures table as the first ledgers made it, with one saved picture.
void WriteFirstLedger(const QString& path)
{
    SqliteConnection db;
    ASSERT_TRUE(db.open(path, SqliteAccess::Create));
    ASSERT_TRUE(db.exec("CREATE TABLE albums(id INTEGER PRIMARY KEY, site INTEGER NOT NULL, owner TEXT NOT NULL, "
                        "album TEXT NOT NULL, title TEXT NOT NULL, listed INTEGER NOT NULL, updated INTEGER NOT NULL, "
                        "UNIQUE(site, owner, album));"
                        "CREATE TABLE pictures(album INTEGER NOT NULL REFERENCES albums(id), address TEXT NOT NULL, "
                        "root TEXT NOT NULL, file TEXT NOT NULL, size INTEGER NOT NULL, state INTEGER NOT NULL, "
                        "reason TEXT NOT NULL, updated INTEGER NOT NULL, PRIMARY KEY(album, address)) WITHOUT ROWID;"
                        "INSERT INTO albums VALUES(1, 2, 'owner', '101', 'T', 1, 0);"
                        "INSERT INTO pictures VALUES(1, 'old', '/save/', 'owner/T/old.jpg', 5, 1, '', 0);"
                        "PRAGMA user_version = 1;"));
}

TEST(LedgerPrints, FirstLedgerIsReadAsItIsAndUpgradedInPlace)
{
    Sandbox folder;
    const QString path = folder.file(QStringLiteral("ledger.sqlite"));
    WriteFirstLedger(path);
    {
        Ledger reader(path);
        ASSERT_TRUE(reader.open(LedgerAccess::ReadOnly).isEmpty());
        const QHash<QString, PictureRecord> pictures = reader.pictures(kAlbum);
        ASSERT_TRUE(pictures.contains(QStringLiteral("old")));
        EXPECT_EQ(pictures[QStringLiteral("old")].hash, QString());
        EXPECT_EQ(reader.ownerAlbums(2, QStringLiteral("owner")).at(0).pictures.size(), 1u);
        EXPECT_TRUE(reader.sharedPrints({}).empty());
    }
    {
        SqliteConnection db;
        ASSERT_TRUE(db.open(path, SqliteAccess::ReadOnly));
        EXPECT_EQ(db.scalarInt("SELECT COUNT(*) FROM pragma_table_info('pictures') WHERE name = 'hash'"), 0)
            << "reading must not upgrade";
    }

    Ledger ledger(path);
    ASSERT_TRUE(ledger.open().isEmpty());
    PictureRecord copy;
    copy.address = QStringLiteral("new");
    copy.root = QStringLiteral("/save/");
    copy.file = QStringLiteral("owner/T/new.jpg");
    copy.size = 5;
    copy.state = PictureState::Saved;
    copy.hash = QStringLiteral("00112233445566778899aabbccddeeff");
    copy.copyOf = QStringLiteral("/save/owner/T/first.jpg");
    ledger.recordOutcome(kAlbum, copy);
    PictureRecord first = copy;
    first.address = QStringLiteral("first");
    first.file = QStringLiteral("owner/T/first.jpg");
    first.copyOf.clear();
    ledger.recordOutcome(kAlbum, first);
    PictureRecord elsewhere = first;
    elsewhere.address = QStringLiteral("elsewhere");
    elsewhere.root = QStringLiteral("/other/");
    ledger.recordOutcome(kAlbum, elsewhere);
    ledger.flush();

    const QHash<QString, PictureRecord> pictures = ledger.pictures(kAlbum);
    EXPECT_EQ(pictures[QStringLiteral("old")].size, 5); // the earlier record is still there
    EXPECT_EQ(pictures[QStringLiteral("new")].hash, copy.hash);
    EXPECT_EQ(pictures[QStringLiteral("new")].copyOf, copy.copyOf);

    // The look-up of a run below /save/ finds the file of its own, not the
    // copy, nor a picture below another save path or one of another print.
    PrintLookup lookup(ledger);
    const std::vector<SavedPicture> saved = lookup.find(QStringLiteral("/save/"), 5, copy.hash, 8);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].file, first.file);
    EXPECT_TRUE(lookup.find(QStringLiteral("/save/"), 6, copy.hash, 8).empty());
    EXPECT_TRUE(lookup.find(QStringLiteral("/nowhere/"), 5, copy.hash, 8).empty());
    // Groups: below /save/ the pair; everywhere all three of one print.
    EXPECT_EQ(ledger.sharedPrints(QStringLiteral("/save/")).size(), 2u);
    EXPECT_EQ(ledger.sharedPrints({}).size(), 3u);
    EXPECT_TRUE(ledger.sharedPrints(QStringLiteral("/nowhere/")).empty());
}

TEST(LedgerPrints, ACopyIsThereWhileItsOriginalIs)
{
    Sandbox folder;
    const QString original = folder.file(QStringLiteral("a.jpg"));
    QFile file(original);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();

    PictureRecord skipped;
    skipped.state = PictureState::Saved;
    skipped.root = folder.path();
    skipped.file = QStringLiteral("b.jpg"); // never written
    skipped.size = 5;
    skipped.copyOf = original;
    const AlbumStatus there = EvaluateAlbum({skipped}, 1);
    EXPECT_EQ(there.saved, 1);
    EXPECT_TRUE(there.complete());
    EXPECT_EQ(there.copies, QStringList{QStringLiteral("b.jpg = ") + original});
    EXPECT_TRUE(StatusDetails(there).contains(QStringLiteral("其中1张与已保存的图片相同")));

    // It follows its original: changed with it, deleted with it.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("6");
    file.close();
    EXPECT_EQ(EvaluateAlbum({skipped}, 1).changed, 1);
    ASSERT_TRUE(QFile::remove(original));
    EXPECT_EQ(EvaluateAlbum({skipped}, 1).deleted, 1);
}

} // namespace
} // namespace corvina
