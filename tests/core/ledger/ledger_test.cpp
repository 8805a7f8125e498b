// The album ledger: records kept across a reopen with many writers at once,
// the transitions of a picture's state, a damaged or unreachable file, and
// the album status read from records and files.

#include "ledger/ledger.h"
#include "ledger/ownerledger.h"
#include "ledger/sqlite.h"
#include "support/filesizelimit.h"
#include "support/filesystemfaults.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvina {
namespace {

using test::Sandbox;

// Gives bare names, not paths, so a caller joins them to the folder before touching a file. The
// pattern fits a ledger set aside as well as a log set aside, so an empty list means that neither
// happened.
QStringList SetAside(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.damaged-*")});
}

// The rows written by hand in the last test use the same site 2, owner and album 101, so records
// made under this key land on them.
const AlbumKey kAlbum{2, QStringLiteral("owner"), QStringLiteral("101")};

// A record with defaults: address "a" gives the file owner/album/a.jpg and a size of -1. The root
// /save/ lies outside the sandbox, so a test that wants its file found on disk has to replace it.
PictureRecord Picture(const QString& address, PictureState state, const QString& file = {}, qint64 size = -1)
{
    PictureRecord r;
    r.address = address;
    r.root = QStringLiteral("/save/");
    r.file = file.isEmpty() ? QStringLiteral("owner/album/") + address + QStringLiteral(".jpg") : file;
    r.size = size;
    r.state = state;
    // No other state gets a reason here, so a reason read back later must come from a failed
    // picture.
    if (state == PictureState::Failed)
        r.reason = QStringLiteral("HTTP 404");
    return r;
}

// The threads share one ledger but no picture, since the thread's number is part of the address. 6
// times 400 must therefore come back as 2400 separate rows, and a smaller number means lost
// records.
TEST(Ledger, ConcurrentWritersAreAllCommittedAndSurviveAReopen)
{
    Sandbox folder;
    const QString path = folder.file(QStringLiteral("ledger.sqlite"));
    constexpr int kThreads = 6;
    constexpr int kEach = 400;
    {
        Ledger ledger(path);
        ASSERT_TRUE(ledger.open().isEmpty());
        ledger.recordAlbum(kAlbum, QStringLiteral("春天"), kThreads * kEach);
        std::vector<std::thread> writers;
        for (int t = 0; t < kThreads; ++t) {
            writers.emplace_back([&ledger, t] {
                for (int i = 0; i < kEach; ++i) {
                    const QString address = QStringLiteral("http://img/%1/%2.jpg").arg(t).arg(i);
                    // Both records are about the same picture, so their order has to hold within a
                    // thread: the outcome must be what remains, not the listing queued just before
                    // it.
                    ledger.recordListed(kAlbum, Picture(address, PictureState::Listed));
                    // i runs from 0 to 399 and every tenth picture fails, which makes 40 for a
                    // thread and 240 for all six, the number counted after the reopen.
                    ledger.recordOutcome(
                        kAlbum,
                        Picture(address, i % 10 == 0 ? PictureState::Failed : PictureState::Saved, {}, 1000 + i));
                }
            });
        }
        // The flush can answer only for records already queued, so the writers have to be finished
        // before it is called.
        for (std::thread& w : writers)
            w.join();
        ledger.flush();
        EXPECT_EQ(ledger.pictures(kAlbum).size(), kThreads * kEach);
    }
    // The first ledger was destroyed at the end of its scope, so what this one returns was read
    // from the file and not from the other's memory.
    Ledger reopened(path);
    ASSERT_TRUE(reopened.open().isEmpty());
    const std::vector<LedgerAlbum> albums = reopened.ownerAlbums(2, QStringLiteral("owner"));
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(albums[0].title, QStringLiteral("春天"));
    EXPECT_EQ(albums[0].listed, kThreads * kEach);
    ASSERT_EQ(albums[0].pictures.size(), static_cast<std::size_t>(kThreads * kEach));
    const auto failed = std::count_if(albums[0].pictures.begin(), albums[0].pictures.end(),
                                      [](const PictureRecord& p) { return p.state == PictureState::Failed; });
    EXPECT_EQ(failed, kThreads * kEach / 10);
    EXPECT_TRUE(reopened.ownerAlbums(2, QStringLiteral("other")).empty());
}

// Picture a starts out saved and b failed, and the same two listings follow. A listing may move a
// failed picture to a new place, but must not undo a saved one.
TEST(Ledger, ListingAgainNeverForgetsASavedPicture)
{
    Sandbox folder;
    Ledger ledger(folder.file(QStringLiteral("ledger.sqlite")));
    ASSERT_TRUE(ledger.open().isEmpty());
    const QString a = QStringLiteral("a");
    const QString b = QStringLiteral("b");
    ledger.recordOutcome(kAlbum, Picture(a, PictureState::Saved, QStringLiteral("owner/x/a.jpg"), 10));
    ledger.recordOutcome(kAlbum, Picture(b, PictureState::Failed, QStringLiteral("owner/x/b.jpg")));
    // A later run lists both under another folder.
    ledger.recordListed(kAlbum, Picture(a, PictureState::Listed, QStringLiteral("owner/y/a.jpg")));
    ledger.recordListed(kAlbum, Picture(b, PictureState::Listed, QStringLiteral("owner/y/b.jpg")));
    // The rename gives only a new file name. State and size are not passed, so they have to
    // survive from the record already held.
    ledger.recordRename(kAlbum, a, QStringLiteral("owner/x/a.png"));
    ledger.flush();
    const QHash<QString, PictureRecord> pictures = ledger.pictures(kAlbum);
    EXPECT_EQ(pictures[a].state, PictureState::Saved);
    EXPECT_EQ(pictures[a].file, QStringLiteral("owner/x/a.png"));
    // The later listing carried the default size of -1, so a 10 here shows that it did not
    // overwrite the saved record.
    EXPECT_EQ(pictures[a].size, 10);
    // The failed one keeps its state and reason but takes the new place.
    EXPECT_EQ(pictures[b].state, PictureState::Failed);
    EXPECT_EQ(pictures[b].reason, QStringLiteral("HTTP 404"));
    EXPECT_EQ(pictures[b].file, QStringLiteral("owner/y/b.jpg"));
}

// Three ledgers that cannot simply be used: one with a damaged file, one whose folder does not
// exist and one that was never opened. The first recovers with a new file, the other two must
// accept calls without effect and without hanging.
TEST(Ledger, DamagedFileIsSetAsideUnreachableOneIsToldAndRecordsNothing)
{
    Sandbox folder;
    const QString path = folder.file(QStringLiteral("ledger.sqlite"));
    // The text is the first 15 bytes of SQLite's 16-byte magic. The 16th should be a zero byte but
    // is 0x5a here, so the file looks like a database at a glance and is none.
    const QByteArray garbage = QByteArray("SQLite format 3").append(4096, '\x5a');
    folder.write(QStringLiteral("ledger.sqlite"), garbage);
    {
        Ledger ledger(path);
        const QString note = ledger.open();
        EXPECT_TRUE(note.contains(QStringLiteral("已损坏"))) << note.toStdString();
        const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("ledger.sqlite.damaged-*")});
        ASSERT_EQ(aside.size(), 1);
        // The note has to name the file that was set aside, and that file must hold the old bytes
        // unchanged, so that the user can still find and keep it.
        EXPECT_TRUE(note.contains(aside.front()));
        EXPECT_EQ(folder.read(aside.front()), garbage);
        EXPECT_TRUE(ledger.isOpen());
        ledger.recordOutcome(kAlbum, Picture(QStringLiteral("a"), PictureState::Saved));
        ledger.flush();
        EXPECT_EQ(ledger.pictures(kAlbum).size(), 1);
    }

    Ledger nowhere(folder.file(QStringLiteral("no/such/folder/ledger.sqlite")));
    EXPECT_FALSE(nowhere.open().isEmpty());
    EXPECT_FALSE(nowhere.isOpen());
    nowhere.recordOutcome(kAlbum, Picture(QStringLiteral("a"), PictureState::Saved));
    nowhere.flush(); // returns: nothing is queued
    EXPECT_TRUE(nowhere.pictures(kAlbum).isEmpty());

    // Without a call to open, recording must not create the file, and the flush must return
    // although no writer was started by an open.
    Ledger unopened(folder.file(QStringLiteral("unopened.sqlite")));
    unopened.recordAlbum(kAlbum, QStringLiteral("x"), 1);
    unopened.flush();
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("unopened.sqlite"))));
}

// Records pictures first .. first + count - 1 of the album saved and waits
// until the writer has committed or given them up.
void RecordSaved(Ledger& ledger, const AlbumKey& key, int first, int count)
{
    // The address depends on the number alone, so recording a range a second time rewrites the
    // same rows. CheckFullDisk relies on this: 5 to 204 recorded twice still ends at 205 pictures,
    // not 405.
    for (int i = first; i < first + count; ++i)
        ledger.recordOutcome(key, Picture(QStringLiteral("http://img.example/a-rather-long-address/%1.jpg").arg(i),
                                          PictureState::Saved, {}, 1000 + i));
    ledger.flush();
}

// A ledger whose header and schema are sound and whose other pages are
// garbage: what the bounded check at the open cannot see, and the whole
// check does.
QByteArray DeeplyDamagedLedger(const QString& path)
{
    {
        // The scope closes the ledger before its file is overwritten; the bytes read below are
        // then those of a finished run, with no mark left beside them.
        Ledger ledger(path);
        // A function that returns a value cannot use the ASSERT macros, which return nothing, so
        // the checks in here are EXPECT.
        EXPECT_TRUE(ledger.open().isEmpty());
        RecordSaved(ledger, kAlbum, 0, 300);
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // SQLite keeps its header and the root of the schema table in the first page. Starting the
    // garbage at byte 4096 spares exactly that page, and the size check makes sure that several
    // pages follow it.
    const qsizetype page = 4096;
    EXPECT_GT(bytes.size(), 3 * page);
    for (qsizetype i = page; i < bytes.size(); ++i)
        bytes[i] = '\x5a';
    // The same number of bytes is written back from the start, so the file keeps its length and a
    // look at the size alone gives nothing away.
    file.seek(0);
    file.write(bytes);
    file.close();
    return bytes;
}

// Follows one kind of damage through a reader, a writer and a run after a crash. The mark file
// beside the ledger is what tells a crash from a clean end: it exists while a writer is open and
// goes when that writer is destroyed.
TEST(LedgerFaults, TheWholeCheckRunsAfterACrashOrWhenAskedAndADamagedFileIsSetAsideAtTheNextOpen)
{
    Sandbox folder;
    const QString path = folder.file(QStringLiteral("ledger.sqlite"));
    const QString mark = path + QStringLiteral("-open");
    {
        // A clean run leaves no mark; while it runs the mark is there.
        Ledger ledger(path);
        ASSERT_TRUE(ledger.open().isEmpty());
        EXPECT_TRUE(QFile::exists(mark));
        EXPECT_TRUE(ledger.verify().isEmpty()) << "a sound file";
    }
    EXPECT_FALSE(QFile::exists(mark));

    // This opens the sound ledger from above, adds 300 pictures, closes it and then spoils it. As
    // the close was clean there is no mark, and the next open has no reason to run the whole
    // check.
    const QByteArray damaged = DeeplyDamagedLedger(path);
    {
        // Without a crash the open looks at the header and schema only.
        Ledger reader(path);
        EXPECT_TRUE(reader.open(LedgerAccess::ReadOnly).isEmpty());
        // Asked, the whole check finds it; a reader changes nothing and reads no further.
        const QString note = reader.verify();
        EXPECT_TRUE(note.contains(QStringLiteral("已损坏"))) << note.toStdString();
        // A finding by verify replaces the empty note of the open, and the ledger counts as closed
        // from then on, so later reads return nothing instead of rows from damaged pages.
        EXPECT_EQ(reader.openNote(), note);
        EXPECT_FALSE(reader.isOpen());
        EXPECT_TRUE(reader.pictures(kAlbum).isEmpty());
    }
    EXPECT_EQ(folder.read(QStringLiteral("ledger.sqlite")), damaged);
    EXPECT_TRUE(SetAside(folder.path()).isEmpty());

    // The next open for writing takes the damage for what it is.
    {
        Ledger ledger(path);
        const QString note = ledger.open();
        EXPECT_TRUE(note.contains(QStringLiteral("已损坏"))) << note.toStdString();
        ASSERT_EQ(SetAside(folder.path()).size(), 1);
        // The damaged file has been moved away, which leaves its name free for a new ledger that
        // can take records at once.
        EXPECT_TRUE(ledger.isWritable());
    }

    // After a crash (the mark left behind) the check runs on its own while
    // the ledger is used; what it finds stops the writes, which are counted.
    QFile::remove(path);
    // Files set aside earlier in the test would be counted again at its end, where exactly one is
    // expected.
    for (const QString& aside : SetAside(folder.path()))
        QFile::remove(folder.file(aside));
    DeeplyDamagedLedger(path);
    // Written by hand to stand for a crash. It has to come after DeeplyDamagedLedger, whose own
    // clean close leaves no mark.
    folder.write(QStringLiteral("ledger.sqlite-open"), "open\n");
    {
        Ledger ledger(path);
        std::mutex mutex;
        QStringList told;
        // The check runs beside the test, so the notice may arrive on another thread. The list is
        // therefore locked both here and where it is compared.
        ledger.setLockNotice([&](const QString& text) {
            std::lock_guard lock(mutex);
            told << text;
        });
        EXPECT_TRUE(ledger.open().isEmpty()) << "the bounded check passes";
        const QString note = ledger.verify(); // waits for the check the open started
        EXPECT_TRUE(note.contains(QStringLiteral("已损坏"))) << note.toStdString();
        {
            std::lock_guard lock(mutex);
            // Exactly one entry: the finding is told once, in the same words that verify returns,
            // and waiting for the check does not tell it a second time.
            EXPECT_EQ(told, QStringList{note});
        }
        EXPECT_FALSE(ledger.isWritable());
        ledger.recordOutcome(kAlbum, Picture(QStringLiteral("late"), PictureState::Saved));
        ledger.flush();
        EXPECT_EQ(ledger.takeLoss().pictures, 1);
    }
    // The run that found the damage only stopped writing and left the file in place. Setting it
    // aside is left to this open, which then starts a new ledger.
    Ledger next(path);
    EXPECT_TRUE(next.open().contains(QStringLiteral("已损坏")));
    EXPECT_EQ(SetAside(folder.path()).size(), 1);
    EXPECT_TRUE(next.isWritable());
}

TEST(LedgerFaults, ReadOnlyFileIsReadNeverRenamedAndWhatItCannotRecordIsCounted)
{
    Sandbox folder;
    const QString path = folder.file(QStringLiteral("ledger.sqlite"));
    {
        Ledger ledger(path);
        ASSERT_TRUE(ledger.open().isEmpty());
        RecordSaved(ledger, kAlbum, 0, 3);
    }
    // Taken before the file is made read-only, to compare with the bytes after both ways of
    // opening have been tried.
    const QByteArray before = folder.read(QStringLiteral("ledger.sqlite"));
    const test::ReadOnlyFile readOnly(path);
    // Some accounts, such as root, may write whatever the permission bits say, and the
    // expectations below would then not hold.
    if (!readOnly.active())
        GTEST_SKIP() << "the ledger file cannot be made read-only here";

    for (const LedgerAccess access : {LedgerAccess::ReadWrite, LedgerAccess::ReadOnly}) {
        SCOPED_TRACE(static_cast<int>(access));
        Ledger ledger(path);
        const QString note = ledger.open(access);
        // Being unable to write is news only to a caller who asked to write. One who asked to read
        // gets the same three pictures and no note.
        if (access == LedgerAccess::ReadWrite)
            EXPECT_TRUE(note.contains(QStringLiteral("不能写入（文件只读）"))) << note.toStdString();
        else
            EXPECT_TRUE(note.isEmpty()) << note.toStdString();
        EXPECT_TRUE(ledger.isOpen());
        EXPECT_FALSE(ledger.isWritable());
        EXPECT_EQ(ledger.pictures(kAlbum).size(), 3);
        ledger.recordOutcome(kAlbum, Picture(QStringLiteral("d"), PictureState::Saved));
        ledger.recordListed(kAlbum, Picture(QStringLiteral("e"), PictureState::Listed));
        ledger.flush();
        const LedgerLoss loss = ledger.takeLoss();
        // The outcome for d and the listing for e are about different pictures, so the loss is 2.
        // Taking it also clears it, which is why the next call gives 0.
        EXPECT_EQ(loss.pictures, 2);
        EXPECT_FALSE(loss.reason.isEmpty());
        EXPECT_EQ(ledger.takeLoss().pictures, 0);
    }
    EXPECT_EQ(folder.read(QStringLiteral("ledger.sqlite")), before);
    EXPECT_TRUE(SetAside(folder.path()).isEmpty());
}

TEST(LedgerFaults, OpeningToReadNeverWritesAndLeavesACorruptFileWhereItIs)
{
    Sandbox folder;
    const QString path = folder.file(QStringLiteral("ledger.sqlite"));
    {
        // A missing file is no error for a reader: the note stays empty, but the ledger is not
        // open and reads as having no pictures.
        Ledger absent(path);
        EXPECT_TRUE(absent.open(LedgerAccess::ReadOnly).isEmpty());
        EXPECT_FALSE(absent.isOpen());
        EXPECT_TRUE(absent.pictures(kAlbum).isEmpty());
        absent.recordAlbum(kAlbum, QStringLiteral("x"), 1);
        absent.flush();
    }
    // Looked at after the ledger is destroyed, so that neither the record, the flush nor the close
    // can have created the file unnoticed.
    EXPECT_FALSE(QFile::exists(path));

    const QByteArray garbage = QByteArray("SQLite format 3").append(4096, '\x5a');
    folder.write(QStringLiteral("ledger.sqlite"), garbage);
    {
        Ledger corrupt(path);
        const QString note = corrupt.open(LedgerAccess::ReadOnly);
        EXPECT_TRUE(note.contains(QStringLiteral("已损坏"))) << note.toStdString();
        EXPECT_EQ(corrupt.openNote(), note);
        EXPECT_FALSE(corrupt.isOpen());
    }
    EXPECT_EQ(folder.read(QStringLiteral("ledger.sqlite")), garbage);
    EXPECT_TRUE(SetAside(folder.path()).isEmpty());
}

// A full disk under a ledger in use, and a second program opening it then:
// nothing is renamed, the records that could not be written are counted,
// and once there is room again they are written.
void CheckFullDisk(const QString& folder, const std::function<void()>& fill, const std::function<void()>& makeRoom)
{
    // The name is joined without a separator, so the folder passed in has to end with a slash.
    const QString path = folder + QStringLiteral("ledger.sqlite");
    Ledger ledger(path);
    ASSERT_TRUE(ledger.open().isEmpty());
    RecordSaved(ledger, kAlbum, 0, 5);
    // Moves the first five records from the log into the file while there is room, and the zero
    // loss confirms it. What is counted lost later can then come only from the records made after
    // the fill.
    ledger.checkpoint();
    ledger.flush();
    ASSERT_EQ(ledger.takeLoss().pictures, 0);

    fill();
    RecordSaved(ledger, kAlbum, 5, 200);
    const LedgerLoss loss = ledger.takeLoss();
    EXPECT_EQ(loss.pictures, 200);
    EXPECT_FALSE(loss.reason.isEmpty());
    // A full disk is taken as a passing state. The ledger has to stay writable, because the same
    // object records the same pictures again once there is room.
    EXPECT_TRUE(ledger.isWritable());
    {
        // Opened while the first ledger is still in use. It cannot be written either and says so,
        // but a failure for want of space must not lead it to rename a file that is sound.
        Ledger second(path);
        EXPECT_FALSE(second.open().isEmpty());
        EXPECT_FALSE(second.isWritable());
    }
    EXPECT_TRUE(SetAside(folder).isEmpty());

    makeRoom();
    // The range that was lost is recorded again: 5 pictures from before plus these 200 make the
    // 205 expected.
    RecordSaved(ledger, kAlbum, 5, 200);
    EXPECT_EQ(ledger.takeLoss().pictures, 0);
    EXPECT_EQ(ledger.pictures(kAlbum).size(), 205);
}

TEST(LedgerFaults, FullDiskLosesNoRecordWithoutAWordAndIsNeverTakenForDamage)
{
    {
        SCOPED_TRACE("a small tmpfs");
        Sandbox folder;
        ASSERT_TRUE(QDir().mkpath(folder.file(QStringLiteral("disk"))));
        const QString disk = folder.file(QStringLiteral("disk/"));
        const test::SmallTmpfs tmpfs(disk, 256 * 1024);
        if (tmpfs.active()) {
            const QString filler = disk + QStringLiteral("filler");
            CheckFullDisk(
                disk, [&] { test::FillUp(filler); }, [&] { QFile::remove(filler); });
        } else {
            // Not a skip: the second block below runs in either case and puts the same checks
            // through a limit on file size.
            std::fprintf(stderr, "no tmpfs can be mounted here (needs root); the file size limit stands in\n");
        }
    }
    {
        SCOPED_TRACE("a file size limit");
        Sandbox folder;
        // Held outside the two functions because one creates the limit and the other lifts it.
        // Should a failed ASSERT leave CheckFullDisk early, the pointer still lifts it at the end
        // of the block.
        std::unique_ptr<test::FileSizeLimit> limit;
        CheckFullDisk(
            folder.path(), [&] { limit = std::make_unique<test::FileSizeLimit>(1024); }, [&] { limit.reset(); });
    }
}

TEST(LedgerFaults, DamagedLogCostsAtMostOneAlbumAndIsTold)
{
    Sandbox folder;
    const QString path = folder.file(QStringLiteral("ledger.sqlite"));
    const AlbumKey second{2, QStringLiteral("owner"), QStringLiteral("102")};
    // Stays open to the end of the test. Closing the last connection would make SQLite move the
    // log into the file and delete it, and there would be nothing left to copy or damage.
    Ledger ledger(path);
    ASSERT_TRUE(ledger.open().isEmpty());
    RecordSaved(ledger, kAlbum, 0, 20);
    ledger.checkpoint();
    ledger.flush();
    // The first album is in the file itself, the log is empty again.
    EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    RecordSaved(ledger, second, 0, 20);
    // The records of the second album were flushed but not checkpointed, so they are in the log
    // alone. The size makes sure that the byte changed below lies within it.
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 4096);

    // The files as a program killed now leaves them, its log intact or damaged.
    for (const bool damage : {false, true}) {
        SCOPED_TRACE(damage);
        Sandbox crashed;
        const QString copy = crashed.file(QStringLiteral("ledger.sqlite"));
        ASSERT_TRUE(QFile::copy(path, copy));
        // The byte to be changed is at 32 + 24 + 200 = 256: past the log's header and the first
        // frame's header, 200 bytes into the first page. SQLite's frame checksums build on one
        // another, so a bad first frame makes all frames after it unusable too.
        QByteArray log = folder.read(QStringLiteral("ledger.sqlite-wal"));
        if (damage)
            log[32 + 24 + 200] = static_cast<char>(log[32 + 24 + 200] ^ 0x55);
        crashed.write(QStringLiteral("ledger.sqlite-wal"), log);

        Ledger reopened(copy);
        const QString note = reopened.open();
        // Holds in both rounds, because the first album was already in the main file and needs
        // nothing from the log.
        EXPECT_EQ(reopened.pictures(kAlbum).size(), 20);
        EXPECT_TRUE(QDir(crashed.path()).entryList({QStringLiteral("ledger.sqlite.damaged-*")}).isEmpty());
        if (!damage) {
            EXPECT_TRUE(note.isEmpty()) << note.toStdString();
            EXPECT_EQ(reopened.pictures(second).size(), 20);
            continue;
        }
        EXPECT_TRUE(note.contains(QStringLiteral("ledger.sqlite-wal"))) << note.toStdString();
        // The whole second album is gone, which is the most this damage may cost, and the note has
        // to name the log that held it.
        EXPECT_TRUE(reopened.pictures(second).isEmpty());
        // The log is kept as it was, beside; the ledger itself was not set aside.
        const QStringList kept = QDir(crashed.path()).entryList({QStringLiteral("ledger.sqlite-wal.damaged-*")});
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(crashed.read(kept.front()), log);
        EXPECT_TRUE(reopened.isWritable());
    }
}

TEST(AlbumStatus, FromRecordsFilesAndTheServiceCount)
{
    Sandbox save;
    QDir().mkpath(save.file(QStringLiteral("owner/album")));
    save.write(QStringLiteral("owner/album/ok.jpg"), QByteArray(100, 'x'));
    save.write(QStringLiteral("owner/album/resized.jpg"), QByteArray(99, 'x'));

    // The size given is what the record claims, not what is on disk. For resized.jpg the record
    // says 100 and the file has 99 bytes, and that difference is what marks it as changed.
    auto saved = [&](const QString& name, qint64 size) {
        PictureRecord r = Picture(name, PictureState::Saved, QStringLiteral("owner/album/") + name, size);
        r.root = save.path();
        return r;
    };
    const PictureRecord ok = saved(QStringLiteral("ok.jpg"), 100);
    const PictureRecord gone = saved(QStringLiteral("gone.jpg"), 100);
    const PictureRecord resized = saved(QStringLiteral("resized.jpg"), 100);
    // Points at the intact ok.jpg with its right size, so nothing but the flag can make it count
    // as changed.
    PictureRecord flipped = saved(QStringLiteral("ok.jpg"), 100);
    flipped.changed = true; // a look at its bytes found them changed
    // Here the save path itself is absent, so its pictures count as missing. In the next record
    // the path exists and only the album's folder is gone, which counts as deleted by the user.
    PictureRecord unplugged = gone;
    unplugged.root = save.file(QStringLiteral("not plugged in/"));
    PictureRecord folderDeleted = gone;
    folderDeleted.file = QStringLiteral("owner/deleted album/gone.jpg");
#ifndef Q_OS_WIN
    // The link leads to a file of exactly the recorded 100 bytes. It must still count as changed,
    // so the check may not simply follow the link and compare sizes.
    ASSERT_TRUE(QFile::link(save.file(QStringLiteral("owner/album/ok.jpg")),
                            save.file(QStringLiteral("owner/album/linked.jpg"))));
    const PictureRecord linked = saved(QStringLiteral("linked.jpg"), 100);
#else
    // The resized picture also counts as changed, so the expected words of the link case hold here
    // as well.
    const PictureRecord linked = resized; // no symbolic links for a plain user
#endif
    const PictureRecord failed = Picture(QStringLiteral("f"), PictureState::Failed);
    const PictureRecord filtered = Picture(QStringLiteral("t"), PictureState::Filtered);
    const PictureRecord unfinished = Picture(QStringLiteral("u"), PictureState::Listed);

    struct Case {
        const char* name;
        std::vector<PictureRecord> pictures;
        int listed;
        int before; // the service's count at the last download
        QString words;
        QString label;
        int saved;
    };
    // New pictures are the service's count now less its count before: 5 and 3 give 2 new. With no
    // count before, the records stand in: 3 listed and 1 record also give 2. A drop from 2 to 1
    // gives none, not a negative number. Failed and unfinished pictures are missing, while
    // filtered ones are neither missing nor saved.
    const Case cases[] = {
        {"all there", {ok, filtered}, 2, 2, QStringLiteral("complete"), QStringLiteral("完整"), 1},
        {"count unknown", {ok}, -1, -1, QStringLiteral("complete"), QStringLiteral("完整"), 1},
        {"empty album", {}, 0, 0, QStringLiteral("complete"), QStringLiteral("完整"), 0},
        // What the user did is the user's: changed and deleted, not missing.
        {"gone and resized",
         {ok, gone, resized},
         3,
         3,
         QStringLiteral("complete,changed 1,deleted 1"),
         QStringLiteral("完整 已修改1张 已删除1张"),
         1},
        {"bytes found changed",
         {flipped},
         1,
         1,
         QStringLiteral("complete,changed 1"),
         QStringLiteral("完整 已修改1张"),
         0},
        {"a symbolic link in its place",
         {ok, linked},
         2,
         2,
         QStringLiteral("complete,changed 1"),
         QStringLiteral("完整 已修改1张"),
         1},
        {"gone with the save path", {ok, unplugged}, 2, 2, QStringLiteral("missing 1"), QStringLiteral("缺1张"), 1},
        {"its album folder deleted",
         {ok, folderDeleted},
         2,
         2,
         QStringLiteral("complete,deleted 1"),
         QStringLiteral("完整 已删除1张"),
         1},
        {"missing, new and deleted",
         {ok, failed, gone},
         5,
         3,
         QStringLiteral("missing 1,new 2,deleted 1"),
         QStringLiteral("缺1张 新增2张 已删除1张"),
         1},
        {"failed and unfinished",
         {ok, failed, unfinished},
         3,
         3,
         QStringLiteral("missing 2"),
         QStringLiteral("缺2张"),
         1},
        {"new", {ok}, 3, 1, QStringLiteral("new 2"), QStringLiteral("新增2张"), 1},
        {"new, count before unknown", {ok}, 3, -1, QStringLiteral("new 2"), QStringLiteral("新增2张"), 1},
        {"both", {ok, failed}, 5, 2, QStringLiteral("missing 1,new 3"), QStringLiteral("缺1张 新增3张"), 1},
        {"service lists fewer", {ok, filtered}, 1, 2, QStringLiteral("complete"), QStringLiteral("完整"), 1},
        // The service counted 3 but its photo list gave 1 picture.
        {"count above the list", {ok}, 3, 3, QStringLiteral("complete"), QStringLiteral("完整"), 1},
        {"count above the list grew", {ok}, 5, 3, QStringLiteral("new 2"), QStringLiteral("新增2张"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty third argument leaves each picture to be looked for below the root in its own
        // record.
        const AlbumStatus status = EvaluateAlbum(c.pictures, c.listed, {}, c.before);
        EXPECT_EQ(StatusWords(status), c.words);
        EXPECT_EQ(StatusLabel(status), c.label);
        EXPECT_EQ(status.saved, c.saved);
    }
    // A status never filled in is not the same as an empty album: it reads "none" and has no
    // label, where an album with no pictures reads "complete".
    EXPECT_EQ(StatusWords(AlbumStatus{}), QStringLiteral("none"));
    EXPECT_TRUE(StatusLabel(AlbumStatus{}).isEmpty());
    EXPECT_TRUE(StatusDetails(EvaluateAlbum({ok, failed}, 2)).contains(QStringLiteral("HTTP 404")));

    // The files looked for below another save folder.
    Sandbox moved;
    // The roles are swapped in this folder: gone.jpg is there and ok.jpg is not. The words stay
    // the same, but the saved picture and the deleted one have changed places, which shows that
    // the records' own root was not used.
    QDir().mkpath(moved.file(QStringLiteral("owner/album")));
    moved.write(QStringLiteral("owner/album/gone.jpg"), QByteArray(100, 'x'));
    EXPECT_EQ(StatusWords(EvaluateAlbum({ok, gone}, 2, moved.path())), QStringLiteral("complete,deleted 1"));
    EXPECT_EQ(EvaluateAlbum({ok, gone}, 2, moved.path()).saved, 1);
}

TEST(AlbumStatus, OneQueryForAnOwnersAlbumsInListOrder)
{
    Sandbox folder;
    Ledger ledger(folder.file(QStringLiteral("ledger.sqlite")));
    ASSERT_TRUE(ledger.open().isEmpty());
    const AlbumKey second{2, QStringLiteral("owner"), QStringLiteral("102")};
    ledger.recordAlbum(kAlbum, QStringLiteral("a"), 1);
    ledger.recordOutcome(kAlbum, Picture(QStringLiteral("f"), PictureState::Failed));
    ledger.recordAlbum(second, QStringLiteral("b"), 0);
    ledger.flush();
    // Asked for in an order that differs from the order of recording, and with an album 999 the
    // ledger does not know. The answers must follow the question, one for each entry.
    const std::vector<AlbumStatus> statuses =
        OwnerLedger(ledger, 2, QStringLiteral("owner"))
            .statuses({{QStringLiteral("999"), 4}, {QStringLiteral("102"), 0}, {QStringLiteral("101"), 3}});
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(StatusWords(statuses[0]), QStringLiteral("none"));
    // An unknown album still carries the count it was asked with.
    EXPECT_EQ(statuses[0].listed, 4);
    EXPECT_EQ(StatusWords(statuses[1]), QStringLiteral("complete"));
    // One failed picture is missing. The album was recorded with a count of 1 and is asked about
    // with 3, which leaves 2 new.
    EXPECT_EQ(StatusWords(statuses[2]), QStringLiteral("missing 1,new 2"));
}

// A look at the ledger alone (a watch check) counts as a look at the disk
// does, except that a saved picture whose file is gone still counts saved.
TEST(AlbumStatus, LedgerOnlyCountsAsTheDiskDoesWithoutLookingAtFiles)
{
    Sandbox folder;
    Ledger ledger(folder.file(QStringLiteral("ledger.sqlite")));
    ASSERT_TRUE(ledger.open().isEmpty());
    const QString there = folder.file(QStringLiteral("there.jpg"));
    QFile file(there);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    file.close();
    PictureRecord saved = Picture(QStringLiteral("s"), PictureState::Saved);
    saved.root = folder.path() + QLatin1Char('/');
    saved.file = QStringLiteral("there.jpg");
    saved.size = 5;
    // Keeps the default root /save/, where this test writes no file, so a look at the disk finds
    // it vanished while the ledger alone still has it as saved.
    PictureRecord gone = Picture(QStringLiteral("g"), PictureState::Saved, {}, 5);
    ledger.recordAlbum(kAlbum, QStringLiteral("a"), 6);
    for (const PictureRecord& p :
         {saved, gone, Picture(QStringLiteral("f1"), PictureState::Failed),
          Picture(QStringLiteral("f2"), PictureState::Failed), Picture(QStringLiteral("l"), PictureState::Listed),
          Picture(QStringLiteral("x"), PictureState::Filtered)})
        ledger.recordOutcome(kAlbum, p);
    const AlbumKey empty{2, QStringLiteral("owner"), QStringLiteral("103")};
    ledger.recordAlbum(empty, QStringLiteral("c"), 2);
    ledger.flush();
    // Three kinds of album: 101 has pictures, 103 is recorded without any, and 999 is not in the
    // ledger. The two ways of counting have to agree on all three.
    const std::vector<ListedAlbum> listed{
        {QStringLiteral("101"), 9}, {QStringLiteral("103"), 1}, {QStringLiteral("999"), 4}};
    const OwnerLedger owner(ledger, 2, QStringLiteral("owner"));
    const std::vector<AlbumStatus> disk = owner.statuses(listed);
    const std::vector<AlbumStatus> counted = owner.statuses(listed, {}, FileLook::LedgerOnly);
    ASSERT_EQ(counted.size(), disk.size());
    EXPECT_EQ(disk[0].vanished, 1);
    EXPECT_EQ(counted[0].vanished, 0);
    // On disk one picture is saved and one vanished; from the ledger alone both are saved, so the
    // sum must be 2 either way.
    EXPECT_EQ(counted[0].saved, disk[0].saved + disk[0].vanished);
    for (std::size_t i = 0; i < disk.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(counted[i].known, disk[i].known);
        EXPECT_EQ(counted[i].listed, disk[i].listed);
        EXPECT_EQ(counted[i].failed, disk[i].failed);
        EXPECT_EQ(counted[i].unfinished, disk[i].unfinished);
        EXPECT_EQ(counted[i].filtered, disk[i].filtered);
        EXPECT_EQ(counted[i].added, disk[i].added);
        EXPECT_EQ(counted[i].reason, disk[i].reason);
    }
    // Two failed pictures and one merely listed are missing, and the filtered one is not. The
    // count rose from 6 to 9, so 3 are new. The vanished picture is not among the missing, as no
    // file was looked at.
    EXPECT_EQ(StatusWords(counted[0]), QStringLiteral("missing 3,new 3"));
}

// Counting an owner's albums from the ledger alone reads the album counts
// the file keeps: they follow every change of a picture's state, and a
// ledger an earlier program made is counted row by row while it is only
// read, then gets the counts of the rows it holds when opened to write.
TEST(AlbumStatus, LedgerCountsFollowEveryChangeAndAnEarlierLedgerGetsThem)
{
    Sandbox folder;
    const QString path = folder.file(QStringLiteral("ledger.sqlite"));
    {
        // The scope closes this connection before a ledger opens the file.
        SqliteConnection db;
        ASSERT_TRUE(db.open(path, SqliteAccess::Create));
        // The earlier layout has no place for counts. Its state numbers are 0 for listed, 1 for
        // saved and 2 for failed, so the four rows are two saved, one failed with a reason and one
        // unfinished.
        ASSERT_TRUE(db.exec("CREATE TABLE albums(id INTEGER PRIMARY KEY, site INTEGER NOT NULL, owner TEXT NOT NULL, "
                            "album TEXT NOT NULL, title TEXT NOT NULL, listed INTEGER NOT NULL, updated INTEGER "
                            "NOT NULL, UNIQUE(site, owner, album));"
                            "CREATE TABLE pictures(album INTEGER NOT NULL REFERENCES albums(id), address TEXT NOT "
                            "NULL, root TEXT NOT NULL, file TEXT NOT NULL, size INTEGER NOT NULL, state INTEGER NOT "
                            "NULL, reason TEXT NOT NULL, updated INTEGER NOT NULL, PRIMARY KEY(album, address)) "
                            "WITHOUT ROWID;"
                            "INSERT INTO albums VALUES(1, 2, 'owner', '101', 'T', 4, 0);"
                            "INSERT INTO pictures VALUES(1, 'a', '/save/', 'owner/T/a.jpg', 5, 1, '', 0);"
                            "INSERT INTO pictures VALUES(1, 'b', '/save/', 'owner/T/b.jpg', 5, 1, '', 0);"
                            "INSERT INTO pictures VALUES(1, 'c', '/save/', 'owner/T/c.jpg', -1, 2, '连接超时', 0);"
                            "INSERT INTO pictures VALUES(1, 'd', '/save/', 'owner/T/d.jpg', -1, 0, '', 0);"
                            "PRAGMA user_version = 1;"));
    }
    // With no album found it returns empty counts, so the comparison fails with a message instead
    // of front() being called on an empty vector.
    const auto counts = [](const Ledger& ledger) {
        const std::vector<LedgerAlbumCounts> all = ledger.ownerAlbumCounts(2, QStringLiteral("owner"));
        return all.empty() ? LedgerAlbumCounts{} : all.front();
    };
    const auto expect = [](const LedgerAlbumCounts& c, int pictures, int saved, int failed, int filtered,
                           const QString& reason) {
        EXPECT_EQ(c.pictures, pictures);
        EXPECT_EQ(c.saved, saved);
        EXPECT_EQ(c.failed, failed);
        EXPECT_EQ(c.filtered, filtered);
        // The unfinished pictures are what the other states leave over: 4 - 2 - 1 - 0 = 1 for the
        // ledger as first made.
        EXPECT_EQ(c.unfinished, pictures - saved - failed - filtered);
        EXPECT_EQ(c.reason, reason);
    };
    {
        SCOPED_TRACE("earlier ledger, read only");
        Ledger reader(path);
        ASSERT_TRUE(reader.open(LedgerAccess::ReadOnly).isEmpty());
        // The reader must not change the file, so the counts come from its rows and the ledger
        // opened next still finds the earlier layout to upgrade.
        expect(counts(reader), 4, 2, 1, 0, QStringLiteral("连接超时"));
    }
    Ledger ledger(path);
    ASSERT_TRUE(ledger.open().isEmpty());
    {
        SCOPED_TRACE("upgraded");
        expect(counts(ledger), 4, 2, 1, 0, QStringLiteral("连接超时"));
    }
    // The failure saved at last, the unfinished one filtered, a new one
    // listed and one failed; listing a saved picture again keeps it saved.
    ledger.recordOutcome(kAlbum, Picture(QStringLiteral("c"), PictureState::Saved, {}, 5));
    ledger.recordOutcome(kAlbum, Picture(QStringLiteral("d"), PictureState::Filtered));
    ledger.recordOutcome(kAlbum, Picture(QStringLiteral("e"), PictureState::Listed));
    ledger.recordOutcome(kAlbum, Picture(QStringLiteral("f"), PictureState::Failed));
    // Picture a is already saved, so this listing must leave all counts alone. A count raised for
    // every record, without regard to the state before, would go wrong here.
    ledger.recordListed(kAlbum, Picture(QStringLiteral("a"), PictureState::Listed));
    ledger.flush();
    {
        SCOPED_TRACE("after the changes");
        // Six rows a to f: a, b and c are saved, f failed, d is filtered and e unfinished. The
        // reason has to move on to that of f, because c no longer counts as failed.
        expect(counts(ledger), 6, 3, 1, 1, QStringLiteral("HTTP 404"));
    }
    ledger.recordOutcome(kAlbum, Picture(QStringLiteral("f"), PictureState::Saved, {}, 5));
    ledger.flush();
    {
        SCOPED_TRACE("no failure left");
        // With f saved as well there are 4 saved and 0 failed, and 6 - 4 - 0 - 1 still leaves e
        // unfinished. The reason has to become empty again and not keep that of the last failure.
        expect(counts(ledger), 6, 4, 0, 1, QString());
    }
}

} // namespace
} // namespace corvina
