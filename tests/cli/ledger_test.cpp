// The album ledger through corvina-cli: status after failed, deleted, new and
// killed downloads, and download --missing fetching exactly what status
// calls missing (checked in the stand-in's request log).

#include "ledger/sqlite.h"
#include "support/clirunner.h"
#include "support/filesystemfaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>

namespace corvina {
namespace {

using test::CliResult;
using test::Sandbox;

// A second connection holding the ledger's lock, as another program would:
// the write lock only (readers go on), or the whole file.
class LedgerLock final {
public:
    enum Kind { Writers, Everyone };
    LedgerLock(const QString& path, Kind kind)
    {
        m_db.open(path, SqliteAccess::ReadWrite);
        // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
        // first write. For Everyone, BEGIN EXCLUSIVE alone would still let readers in when the
        // ledger keeps a write-ahead log; the exclusive locking mode shuts them out, and the
        // SELECT makes the connection touch the file so that the lock is really taken.
        m_held = kind == Writers ? m_db.exec("BEGIN IMMEDIATE")
                                 : m_db.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                             "SELECT count(*) FROM albums");
    }
    // Under the exclusive locking mode a COMMIT ends the transaction but not the hold on the file;
    // that ends when m_db closes, right after this body. The tests therefore limit the lock by the
    // scope of the object.
    ~LedgerLock() { m_db.exec("COMMIT"); }
    // To be asserted before a test relies on the lock: without it the run would have nothing to
    // wait for.
    bool held() const { return m_held; }

private:
    SqliteConnection m_db;
    bool m_held = false;
};

// Reads the run's error output into err until it holds notice (the run
// tells that it waits), at most a minute; false when it never did.
bool told(QProcess& run, QByteArray& err, const QString& notice)
{
    // Compared as UTF-8 bytes, so a Chinese character split between two reads does no harm once
    // both parts are in err.
    const QByteArray wanted = notice.toUtf8();
    return test::waitFor(
        [&] {
            // Waits in short steps, so the condition is looked at again about every 50 ms even
            // when the run is quiet. What is read here is gone from the process: callers join err
            // with a last readAllStandardError() to get the whole text.
            run.waitForReadyRead(50);
            err += run.readAllStandardError();
            return err.contains(wanted);
        },
        std::chrono::seconds(60));
}

// The stand-in's "ledger<name>" albums (tools/standin/photo_data.py).
constexpr char kFailing[] = "700000001"; // 5 pictures, picture 3 answers 404 until healed
constexpr char kSmall[] = "700000002";   // 3 pictures
// Long enough to be caught half way: with 5 workers, 600 pictures at 40 ms take at least 600 / 5 *
// 40 ms = 4.8 s.
constexpr char kLarge[] = "700000003";   // 600 pictures, 40 ms each

class CliLedger : public test::CliTest {
protected:
    // Each test has a member of its own, so a shared stand-in keeps tests apart.
    void SetUp() override
    {
        test::CliTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The address, the album folders, the control calls and the log filter are all built from
        // this one name, so they must agree on it. LockHeld... becomes "ledgerlockheld...", for
        // instance.
        m_member = QStringLiteral("ledger") + QString::fromLatin1(info->name()).toLower();
    }

    CliResult cli(const QString& command, const QStringList& args) const
    {
        return test::RunCli(QStringList{QStringLiteral("--app-folder"), m_app.path(), command} + args, m_app.path());
    }
    QStringList downloadArgs(int row, bool missing) const
    {
        // The row goes to --albums as a plain number, 2 and not "0002" as status prints it.
        QStringList args{address(), QStringLiteral("--albums"), QString::number(row), QStringLiteral("--save"),
                         m_save.path()};
        if (missing)
            args << QStringLiteral("--missing");
        return args;
    }
    CliResult download(int row, bool missing = false) const
    {
        return cli(QStringLiteral("download"), downloadArgs(row, missing));
    }
    // The status line of a row ("0001\t账本甲\t5\t4\tmissing 1").
    QString statusLine(int row) const
    {
        // The fields are row, title, pictures listed, files present and state. The tab belongs to
        // the prefix, so row 2 looks for "0002\t" and matches the whole first field. A row that is
        // not listed gives an empty string, which fails the caller's comparison.
        const CliResult run = cli(QStringLiteral("status"), {address()});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QString prefix = QString::asprintf("%04d\t", row);
        for (const QString& line : run.out)
            if (line.startsWith(prefix))
                return line;
        return {};
    }
    QString address() const { return photo(QLatin1Char('/') + m_member); }
    // The save path brings its own trailing slash; the result has none, so callers add "/" before
    // a file name.
    QString albumFolder(const QString& title) const { return m_save.path() + m_member + QLatin1Char('/') + title; }
    // The argument is a ready key=value pair: healing picture 3 sends
    // "ledger-heal?member=...&album=700000001&picture=3". An answer other than "ok" marks the test
    // failed but lets it run on.
    void control(const QString& name, const QString& album, const QString& argument) const
    {
        EXPECT_EQ(server().sendControl(QStringLiteral("%1?member=%2&album=%3&%4").arg(name, m_member, album, argument)),
                  QByteArray("ok"));
    }
    // The pictures of an album requested since the log was cleared, as their numbers.
    QList<int> pictureRequests(const QString& album) const
    {
        QList<int> numbers;
        // Anchored at both ends and digits only, so just the numbered pictures of this one album
        // count: ".../700000001/3.jpg" gives 3.
        const QRegularExpression path(QStringLiteral("^/photo/%1/%2/(\\d+)\\.jpg$").arg(m_member, album));
        for (const QByteArray& line : server().requestLog().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            // Drops requests to other hosts, and also the empty piece after the log's last line
            // break, which parses to an object without a host.
            if (!entry.value(QStringLiteral("host")).toString().startsWith(QLatin1String("img")))
                continue;
            const auto match = path.match(entry.value(QStringLiteral("target")).toString());
            if (match.hasMatch())
                numbers << match.captured(1).toInt();
        }
        // Several workers fetch at once, so the order in the log is not fixed. Repeats are kept: a
        // picture asked for twice appears twice and fails an exact comparison.
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    // The same command line as cli() builds, for runs that are started and watched while they go
    // on.
    QStringList cliArgs(const QString& command, const QStringList& args) const
    {
        return QStringList{QStringLiteral("--app-folder"), m_app.path(), command} + args;
    }
    QString ledgerPath() const { return m_app.file(QStringLiteral("ledger.sqlite")); }
    // Names of ledgers moved away as damaged. Tests with a locked, read-only or full ledger expect
    // none, since those troubles must not be taken for damage.
    QStringList setAside() const { return QDir(m_app.path()).entryList({QStringLiteral("*.damaged-*")}); }

    QString m_member;
    Sandbox m_save;
};

TEST_F(CliLedger, FailedPictureIsMissingAndFetchedAlone)
{
    const CliResult first = download(1);
    // One picture failing for good makes the run end with 3, though the other four are saved and
    // recorded.
    EXPECT_EQ(first.exitCode, 3) << first.err.toStdString();
    EXPECT_EQ(statusLine(1), QStringLiteral("0001\t账本甲\t5\t4\tmissing 1"));
    // An album no download has touched is "none", not "missing 3".
    EXPECT_EQ(statusLine(2), QStringLiteral("0002\t账本乙\t3\t0\tnone"));

    control(QStringLiteral("ledger-heal"), QString::fromLatin1(kFailing), QStringLiteral("picture=3"));
    // Cleared between the runs, or the first run's requests for all five pictures would be counted
    // too.
    server().clearLog();
    const CliResult again = download(1, true);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("已存在4张"))) << again.out.join(u'\n').toStdString();
    // The progress counts only what this run has to fetch, so it reads 1/1 and not 5/5.
    EXPECT_TRUE(again.out.contains(QStringLiteral("已下载1/1......")));
    EXPECT_EQ(pictureRequests(QString::fromLatin1(kFailing)), QList<int>{3});
    EXPECT_EQ(statusLine(1), QStringLiteral("0001\t账本甲\t5\t5\tcomplete"));
    // The picture kept the name the naming rules gave it the first time.
    EXPECT_TRUE(QFile::exists(albumFolder(QStringLiteral("账本甲")) + QStringLiteral("/账本甲-3.jpg")));
}

TEST_F(CliLedger, DeletedFileIsDeletedAndFetchedAgainByMissingAlone)
{
    ASSERT_EQ(download(2).exitCode, 0);
    EXPECT_EQ(statusLine(2), QStringLiteral("0002\t账本乙\t3\t3\tcomplete"));

    ASSERT_TRUE(QFile::remove(albumFolder(QStringLiteral("账本乙")) + QStringLiteral("/账本乙-2.jpg")));
    // The album stays "complete" because it was once saved whole; the lost file lowers the present
    // count to 2 and is told after the comma.
    EXPECT_EQ(statusLine(2), QStringLiteral("0002\t账本乙\t3\t2\tcomplete,deleted 1"));
    // Looked for below another save folder, which never held the album,
    // none of the files is there: missing, not deleted.
    const CliResult elsewhere = cli(QStringLiteral("status"), {address(), QStringLiteral("--save"), m_app.path()});
    EXPECT_TRUE(elsewhere.out.contains(QStringLiteral("0002\t账本乙\t3\t0\tmissing 3")))
        << elsewhere.out.join(u'\n').toStdString();

    server().clearLog();
    const CliResult again = download(2, true);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("已存在2张，重新下载已删除的1张")))
        << again.out.join(u'\n').toStdString();
    EXPECT_EQ(pictureRequests(QString::fromLatin1(kSmall)), QList<int>{2});
    EXPECT_EQ(statusLine(2), QStringLiteral("0002\t账本乙\t3\t3\tcomplete"));
}

TEST_F(CliLedger, NewPicturesAreNewAndFetchedAlone)
{
    ASSERT_EQ(download(2).exitCode, 0);
    control(QStringLiteral("ledger-grow"), QString::fromLatin1(kSmall), QStringLiteral("count=2"));
    // Pictures added to an album that was complete are "new", not "missing": 5 listed, 3 present,
    // 2 new.
    EXPECT_EQ(statusLine(2), QStringLiteral("0002\t账本乙\t5\t3\tnew 2"));

    // Deleted and new at once.
    ASSERT_TRUE(QFile::remove(albumFolder(QStringLiteral("账本乙")) + QStringLiteral("/账本乙-1.jpg")));
    // The counts add up: 5 listed - 2 new - 1 deleted = 2 present.
    EXPECT_EQ(statusLine(2), QStringLiteral("0002\t账本乙\t5\t2\tnew 2,deleted 1"));

    server().clearLog();
    const CliResult again = download(2, true);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("已存在2张，重新下载已删除的1张")))
        << again.out.join(u'\n').toStdString();
    // Picture 1 was deleted, 4 and 5 are new; 2 and 3 are still there and must not be asked for.
    EXPECT_EQ(pictureRequests(QString::fromLatin1(kSmall)), QList<int>({1, 4, 5}));
    EXPECT_EQ(statusLine(2), QStringLiteral("0002\t账本乙\t5\t5\tcomplete"));
}

TEST_F(CliLedger, KilledRunIsCompletedByMissingRun)
{
    const QString folder = albumFolder(QStringLiteral("账本大"));
    server().clearLog();
    const std::unique_ptr<QProcess> killed = test::StartCli(
        QStringList{QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("download")} + downloadArgs(3, false),
        m_app.path());
    ASSERT_TRUE(killed);
    // Stops well short of 600, so there is a rest to fetch. The output is taken meanwhile, as a
    // process whose pipe is full would stall before it got to 150 files.
    ASSERT_TRUE(test::WaitWhileTakingOutput(
        *killed, [&] { return QDir(folder).entryList(QDir::Files).size() >= 150; }, std::chrono::seconds(60)));
    killed->kill(); // SIGKILL on Linux, TerminateProcess on Windows: no chance to tidy up
    // The process must be gone before the log and the ledger are read, or both could still change.
    ASSERT_TRUE(killed->waitForFinished(10000));
    const QList<int> before = pictureRequests(QString::fromLatin1(kLarge));
    // Shows that the run was really cut short; had it asked for all 600, the test would prove
    // little.
    ASSERT_LT(before.size(), 600);

    // The ledger stayed readable: what was saved counts, the rest is missing.
    const QStringList fields = statusLine(3).split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 5);
    const int saved = fields[3].toInt();
    // Less than the 150 files waited for, because a file can be in the folder before the ledger
    // has it; ten are allowed for.
    EXPECT_GE(saved, 140);
    EXPECT_EQ(fields[4], QStringLiteral("missing %1").arg(600 - saved));

    server().clearLog();
    const CliResult rest = download(3, true);
    EXPECT_EQ(rest.exitCode, 0) << rest.err.toStdString();
    const QList<int> after = pictureRequests(QString::fromLatin1(kLarge));
    EXPECT_EQ(after.size(), 600 - saved);
    // Fetched twice: at most the pictures in flight when the run was killed
    // (5 workers) and those finished a moment before it, not yet recorded.
    QSet<int> all(before.begin(), before.end());
    all.unite(QSet<int>(after.begin(), after.end()));
    EXPECT_EQ(all.size(), 600);
    // What the two runs asked for beyond 600 was fetched twice. With 155 requests before the kill
    // and 147 pictures recorded, the second run asks for 453, and 155 + 453 - 600 = 8 passes.
    EXPECT_LE(before.size() + after.size() - 600, 10);
    EXPECT_EQ(statusLine(3), QStringLiteral("0003\t账本大\t600\t600\tcomplete"));
    // Hidden files are counted too, so a temporary file left by the killed run would show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 601); // and the marker
}

TEST_F(CliLedger, DamagedLedgerIsSetAsideAndANewOneStarted)
{
    m_app.write(QStringLiteral("ledger.sqlite"), QByteArray("not a database, just some bytes").repeated(200));
    const CliResult run = download(2);
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString(); // the pictures are saved, the notice counts
    EXPECT_TRUE(run.err.contains(QStringLiteral("已损坏"))) << run.err.toStdString();
    const QStringList aside = QDir(m_app.path()).entryList({QStringLiteral("ledger.sqlite.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    // The damaged file is kept with its old content under the new name, not emptied or rewritten.
    EXPECT_TRUE(m_app.read(aside.front()).startsWith("not a database"));
    // The run that set the old file aside also recorded its own pictures in the new ledger.
    EXPECT_EQ(statusLine(2), QStringLiteral("0002\t账本乙\t3\t3\tcomplete"));
}

// Damage the open does not look for (the pictures table's pages, not the
// header or the schema): status --verify finds it and changes nothing, and
// the next download sets the file aside.
TEST_F(CliLedger, StatusVerifyFindsDamageBeyondTheSchemaAndTheNextDownloadSetsItAside)
{
    ASSERT_EQ(download(3).exitCode, 0); // 600 pictures: the table has pages of its own
    // The same check on the sound ledger first, so that the 4 below can only come from the damage.
    const CliResult sound = cli(QStringLiteral("status"), {address(), QStringLiteral("--verify")});
    EXPECT_EQ(sound.exitCode, 0) << sound.err.toStdString();
    qint64 root = -1;
    {
        SqliteConnection db;
        ASSERT_TRUE(db.open(ledgerPath(), SqliteAccess::ReadOnly));
        // Read in a scope of its own, so this connection is closed before the file is overwritten
        // behind SQLite's back.
        root = db.scalarInt("SELECT rootpage FROM sqlite_schema WHERE name = 'pictures'");
    }
    // Page 1 holds the header and the schema; overwriting it would be damage the open notices.
    // This also stops the test when the table was not found.
    ASSERT_GT(root, 1);
    QFile file(ledgerPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // SQLite counts pages from 1, so page n of 4096 bytes starts at (n - 1) * 4096: a root page of
    // 3 is at byte 8192.
    ASSERT_TRUE(file.seek((root - 1) * 4096));
    file.write(QByteArray(4096, '\x5a'));
    file.close();
    const QByteArray damaged = m_app.read(QStringLiteral("ledger.sqlite"));

    const CliResult verified = cli(QStringLiteral("status"), {address(), QStringLiteral("--verify")});
    EXPECT_EQ(verified.exitCode, 4) << verified.err.toStdString();
    EXPECT_TRUE(verified.err.contains(QStringLiteral("已损坏"))) << verified.err.toStdString();
    EXPECT_EQ(m_app.read(QStringLiteral("ledger.sqlite")), damaged);
    EXPECT_TRUE(setAside().isEmpty());

    const CliResult again = download(2);
    EXPECT_EQ(again.exitCode, 4) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(QStringLiteral("已损坏"))) << again.err.toStdString();
    ASSERT_EQ(QDir(m_app.path()).entryList({QStringLiteral("ledger.sqlite.damaged-*")}).size(), 1);
    EXPECT_EQ(statusLine(2), QStringLiteral("0002\t账本乙\t3\t3\tcomplete"));
}

TEST_F(CliLedger, LockHeldBySecondConnectionIsWaitedForByDownloadAndStatus)
{
    ASSERT_EQ(download(2).exitCode, 0);
    const QString waitNotice = QStringLiteral("正被另一个程序使用");

    {
        SCOPED_TRACE("download, the write lock held while pictures are recorded");
        const std::unique_ptr<QProcess> run =
            test::StartCli(cliArgs(QStringLiteral("download"), downloadArgs(3, false)), m_app.path());
        ASSERT_TRUE(run);
        const QString folder = albumFolder(QStringLiteral("账本大"));
        // At 100 files some 500 are still to come, so the lock falls in the middle of the
        // recording.
        ASSERT_TRUE(
            test::waitFor([&] { return QDir(folder).entryList(QDir::Files).size() >= 100; }, std::chrono::seconds(60)));
        QByteArray errBytes;
        {
            // Held until the run says it waits for it.
            const LedgerLock lock(ledgerPath(), LedgerLock::Writers);
            ASSERT_TRUE(lock.held());
            EXPECT_TRUE(told(*run, errBytes, waitNotice));
        }
        ASSERT_TRUE(run->waitForFinished(120000));
        // told() has already taken the first part of the error output; only the rest is still in
        // the process.
        const QString err = QString::fromUtf8(errBytes + run->readAllStandardError());
        // Having waited is no failure: the notice is printed, yet the run ends with 0. That
        // nothing was lost meanwhile shows in the 600 of the status below.
        EXPECT_EQ(run->exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.contains(waitNotice)) << err.toStdString();
        EXPECT_TRUE(setAside().isEmpty()) << setAside().join(u' ').toStdString();
    }
    {
        SCOPED_TRACE("status, the whole file held");
        // Declared outside the inner block, as the process has to outlive the lock it waits for.
        std::unique_ptr<QProcess> run;
        QByteArray errBytes;
        {
            // Taken before status starts, so the run meets the lock the first time it reads the
            // ledger.
            const LedgerLock lock(ledgerPath(), LedgerLock::Everyone);
            ASSERT_TRUE(lock.held());
            run = test::StartCli(cliArgs(QStringLiteral("status"), {address()}), m_app.path());
            ASSERT_TRUE(run);
            EXPECT_TRUE(told(*run, errBytes, waitNotice));
        }
        ASSERT_TRUE(run->waitForFinished(120000));
        const QString err = QString::fromUtf8(errBytes + run->readAllStandardError());
        const QString out = QString::fromUtf8(run->readAllStandardOutput());
        EXPECT_EQ(run->exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.contains(waitNotice)) << err.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("0002\t账本乙\t3\t3\tcomplete"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("0003\t账本大\t600\t600\tcomplete"))) << out.toStdString();
        EXPECT_TRUE(setAside().isEmpty());
    }
}

TEST_F(CliLedger, ReadOnlyLedgerIsReadAndTheUnrecordedPicturesAreTold)
{
    ASSERT_EQ(download(2).exitCode, 0);
    const QByteArray before = m_app.read(QStringLiteral("ledger.sqlite"));
    ASSERT_TRUE(QFile::remove(albumFolder(QStringLiteral("账本乙")) + QStringLiteral("/账本乙-2.jpg")));
    const test::ReadOnlyFile readOnly(ledgerPath());
    if (!readOnly.active())
        GTEST_SKIP() << "the ledger file cannot be made read-only here";

    // The ledger is read: only the missing picture is fetched, and not recorded.
    server().clearLog();
    const CliResult run = download(2, true);
    // The picture itself is saved; only the ledger could not follow, which is worth a 4 and not
    // the 3 of a failed picture.
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("不能写入（文件只读）"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("账本未能记录1张图片：文件只读"))) << run.err.toStdString();
    EXPECT_EQ(pictureRequests(QString::fromLatin1(kSmall)), QList<int>{2});
    EXPECT_TRUE(QFile::exists(albumFolder(QStringLiteral("账本乙")) + QStringLiteral("/账本乙-2.jpg")));

    // Reading only, status has nothing to tell.
    EXPECT_EQ(statusLine(2), QStringLiteral("0002\t账本乙\t3\t3\tcomplete"));
    EXPECT_EQ(m_app.read(QStringLiteral("ledger.sqlite")), before);
    EXPECT_TRUE(setAside().isEmpty());
}

TEST_F(CliLedger, FullDiskUnderTheLedgerIsToldAndTheNextMissingRunFetchesWhatItLacks)
{
    Sandbox parent;
    const QString disk = parent.file(QStringLiteral("disk/"));
    ASSERT_TRUE(QDir().mkpath(disk));
    // Mounted before the program folder is copied in, since a mount hides what the folder held.
    // Declared after parent, so it is destroyed first and the mount goes before the folder it
    // stands on.
    const test::SmallTmpfs tmpfs(disk, 16 * 1024 * 1024);
    if (!tmpfs.active())
        GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
    // The program folder on the small disk, the pictures elsewhere.
    for (const QString& name : QDir(m_app.path()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(m_app.file(name), disk + name));
    auto run = [&](const QString& command, const QStringList& args) {
        return test::RunCli(QStringList{QStringLiteral("--app-folder"), disk, command} + args, disk);
    };
    // Creates the ledger while there is room. Its record of row 2 must survive the full disk,
    // which the last status checks.
    ASSERT_EQ(run(QStringLiteral("download"), downloadArgs(2, false)).exitCode, 0);

    test::FillUp(disk + QStringLiteral("filler"));
    const CliResult full = run(QStringLiteral("download"), downloadArgs(3, false));
    EXPECT_EQ(full.exitCode, 4) << full.err.toStdString();
    // How many records still fit before the disk is full varies, so the number is taken from the
    // notice and compared later with the requests of the next run.
    const auto told = QRegularExpression(QStringLiteral("账本未能记录(\\d+)张图片：")).match(full.err);
    ASSERT_TRUE(told.hasMatch()) << full.err.toStdString();
    const int unrecorded = told.captured(1).toInt();
    EXPECT_GT(unrecorded, 0);
    // The pictures lie on another disk: all 600 and the marker are saved although the ledger could
    // not take them all.
    EXPECT_EQ(QDir(albumFolder(QStringLiteral("账本大"))).entryList(QDir::Files | QDir::Hidden).size(), 601);
    EXPECT_TRUE(QDir(disk).entryList({QStringLiteral("*.damaged-*")}).isEmpty());

    // With room again, exactly the pictures told are fetched again.
    ASSERT_TRUE(QFile::remove(disk + QStringLiteral("filler")));
    server().clearLog();
    const CliResult again = run(QStringLiteral("download"), downloadArgs(3, true));
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    // The ledger decides here, not the folder: these files are on disk, but unrecorded they count
    // as missing.
    EXPECT_EQ(pictureRequests(QString::fromLatin1(kLarge)).size(), unrecorded);
    const CliResult status = run(QStringLiteral("status"), {address()});
    EXPECT_TRUE(status.out.contains(QStringLiteral("0002\t账本乙\t3\t3\tcomplete")));
    EXPECT_TRUE(status.out.contains(QStringLiteral("0003\t账本大\t600\t600\tcomplete")))
        << status.out.join(u'\n').toStdString();
}

TEST_F(CliLedger, StatusNeverCreatesNorMovesTheLedger)
{
    const CliResult empty = cli(QStringLiteral("status"), {address()});
    EXPECT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_TRUE(empty.out.contains(QStringLiteral("0002\t账本乙\t3\t0\tnone")));
    // Asking for the status of a program folder without a ledger works and leaves none behind.
    EXPECT_FALSE(QFile::exists(ledgerPath()));

    // A sound ledger is read, not written (its schema and the albums seen included).
    ASSERT_EQ(download(2).exitCode, 0);
    const QByteArray sound = m_app.read(QStringLiteral("ledger.sqlite"));
    for (const QString& command : {QStringLiteral("status"), QStringLiteral("list")}) {
        const CliResult read = cli(command, {address()});
        EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    }
    EXPECT_EQ(statusLine(2), QStringLiteral("0002\t账本乙\t3\t3\tcomplete"));
    EXPECT_EQ(m_app.read(QStringLiteral("ledger.sqlite")), sound);
    // A reader may leave SQLite's companion files, but nothing in the log.
    EXPECT_EQ(QFileInfo(ledgerPath() + QStringLiteral("-wal")).size(), 0);

    const QByteArray garbage = QByteArray("not a database, just some bytes").repeated(200);
    m_app.write(QStringLiteral("ledger.sqlite"), garbage);
    // The same garbage that a download sets aside: the reading commands report it with 4 and leave
    // the file where it is, byte for byte.
    const CliResult corrupt = cli(QStringLiteral("status"), {address()});
    EXPECT_EQ(corrupt.exitCode, 4);
    EXPECT_TRUE(corrupt.err.contains(QStringLiteral("已损坏"))) << corrupt.err.toStdString();
    const CliResult watched = cli(QStringLiteral("watch"), {QStringLiteral("list")});
    EXPECT_EQ(watched.exitCode, 4) << watched.err.toStdString();
    EXPECT_EQ(m_app.read(QStringLiteral("ledger.sqlite")), garbage);
    EXPECT_TRUE(setAside().isEmpty());
}

} // namespace
} // namespace corvina
