// Files on disk against what corvina-cli writes: album folders unique the way
// a case-insensitive disk compares names (on a real exFAT where the machine
// can mount one), and the user's own edits and deletions of saved pictures
// through status, download --missing, --repair and watch run.

#include "support/clirunner.h"
#include "support/filesystemfaults.h"
#include "support/fusedisk.h"
#include "support/qstringprinter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

namespace corvina {
namespace {

using test::CliResult;
using test::FuseDisk;
using test::Sandbox;

class CliUserFiles : public test::CliTest {
protected:
    void SetUp() override
    {
        test::CliTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_member = QString::fromLatin1(info->name()).toLower();
    }

    CliResult cli(const QString& command, const QStringList& args) const
    {
        return test::RunCli(QStringList{QStringLiteral("--app-folder"), m_app.path(), command} + args, m_app.path());
    }
    // The stand-in's "ledgercase" albums: Trip (2 pictures), trip (2), TRIP (1).
    QString caseAddress() const { return photo(QStringLiteral("/ledgercase") + m_member); }
    QString caseOwner(const QString& save) const { return save + QStringLiteral("ledgercase") + m_member + u'/'; }

    // Every picture below folder, as "album folder/name".
    static QStringList Pictures(const QString& folder)
    {
        QStringList found;
        QDirIterator it(folder, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            found << path.mid(folder.size());
        }
        found.sort();
        return found;
    }

    // The stand-in's "ledger" member of this test: 账本乙 (row 2) has three
    // pictures 账本乙-1.jpg ... of 8037, 8074 and 8111 bytes.
    QString ledgerAddress() const { return photo(QStringLiteral("/ledger") + m_member); }
    QString small(const QString& name) const
    {
        return m_save.path() + QStringLiteral("ledger") + m_member + QStringLiteral("/账本乙/") + name;
    }
    CliResult downloadSmall(const QStringList& more = {}) const
    {
        return cli(QStringLiteral("download"),
                   QStringList{ledgerAddress(), QStringLiteral("--albums"), QStringLiteral("2"),
                               QStringLiteral("--save"), m_save.path()} +
                       more);
    }
    QString statusOfSmall(const QStringList& more = {}) const
    {
        const CliResult run = cli(QStringLiteral("status"), QStringList{ledgerAddress()} + more);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        for (const QString& line : run.out)
            if (line.startsWith(QStringLiteral("0002\t")))
                return line;
        return {};
    }
    // Pictures of 账本乙 requested since the log was cleared.
    QList<int> smallRequests() const
    {
        QList<int> numbers;
        const QRegularExpression path(QStringLiteral("^/photo/ledger%1/700000002/(\\d+)\\.jpg$").arg(m_member));
        for (const QByteArray& line : server().requestLog().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            const auto match = path.match(entry.value(QStringLiteral("target")).toString());
            if (match.hasMatch() && entry.value(QStringLiteral("host")).toString().startsWith(QLatin1String("img")))
                numbers << match.captured(1).toInt();
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }
    static void Append(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(bytes);
    }
    static void FlipByte(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(100));
        char c = 0;
        ASSERT_TRUE(file.getChar(&c));
        ASSERT_TRUE(file.seek(100));
        ASSERT_TRUE(file.putChar(static_cast<char>(c ^ 0x5a)));
    }
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString m_member;
    Sandbox m_save;
};

const QStringList kCaseFolders{QStringLiteral("TRIP (2)/TRIP-1.jpg"), QStringLiteral("Trip/Trip-1.jpg"),
                               QStringLiteral("Trip/Trip-2.jpg"), QStringLiteral("trip (1)/trip-1.jpg"),
                               QStringLiteral("trip (1)/trip-2.jpg")};

TEST_F(CliUserFiles, AlbumsWhoseTitlesDifferInCaseGetFoldersOfTheirOwn)
{
    const auto check = [&](const QString& save) {
        const CliResult run = cli(QStringLiteral("download"), {caseAddress(), QStringLiteral("--save"), save});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(Pictures(caseOwner(save)), kCaseFolders);
        // The grid's titles stay as the service gives them.
        const CliResult status = cli(QStringLiteral("status"), {caseAddress(), QStringLiteral("--save"), save});
        EXPECT_EQ(status.out, QStringList({QStringLiteral("0001\tTrip\t2\t2\tcomplete"),
                                           QStringLiteral("0002\ttrip\t2\t2\tcomplete"),
                                           QStringLiteral("0003\tTRIP\t1\t1\tcomplete")}))
            << status.out.join(u'\n').toStdString();
    };
    {
        SCOPED_TRACE("a case-sensitive disk");
        const Sandbox save;
        check(save.path());
    }
    {
        SCOPED_TRACE("exFAT, which compares names without case");
        const FuseDisk disk(FuseDisk::Kind::Exfat);
        if (!disk.mounted())
            GTEST_SKIP() << "no exFAT: " << disk.skipReason().toStdString();
        check(disk.mountPoint());
    }
}

TEST_F(CliUserFiles, AFolderOnDiskUnderAnotherCaseIsAnAlbumsOnlyWhenTheLedgerSaysSo)
{
    const Sandbox save;
    // The user's own folder, spelt as the second album.
    ASSERT_TRUE(QDir().mkpath(caseOwner(save.path()) + QStringLiteral("trip")));
    QFile mine(caseOwner(save.path()) + QStringLiteral("trip/mine.jpg"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("the user's");
    mine.close();

    ASSERT_EQ(cli(QStringLiteral("download"), {caseAddress(), QStringLiteral("--albums"), QStringLiteral("1"),
                                               QStringLiteral("--save"), save.path()})
                  .exitCode,
              0);
    // "Trip" is not "trip": on a case-insensitive disk they would be one.
    EXPECT_EQ(Pictures(caseOwner(save.path())),
              QStringList({QStringLiteral("Trip (1)/Trip-1.jpg"), QStringLiteral("Trip (1)/Trip-2.jpg"),
                           QStringLiteral("trip/mine.jpg")}));

    // Later runs keep the folder the ledger knows, whatever else is listed;
    // a folder spelt as the album is taken for the album's (a download made
    // before the ledger), and the user's file in it stays.
    ASSERT_EQ(cli(QStringLiteral("download"), {caseAddress(), QStringLiteral("--save"), save.path()}).exitCode, 0);
    EXPECT_EQ(Pictures(caseOwner(save.path())),
              QStringList({QStringLiteral("TRIP (2)/TRIP-1.jpg"), QStringLiteral("Trip (1)/Trip-1.jpg"),
                           QStringLiteral("Trip (1)/Trip-2.jpg"), QStringLiteral("trip/mine.jpg"),
                           QStringLiteral("trip/trip-1.jpg"), QStringLiteral("trip/trip-2.jpg")}));
}

// Edited (another size), flipped (one byte, same size) and replaced (a
// symbolic link to a file outside the save folder): each is the user's.
TEST_F(CliUserFiles, ChangedFilesAreLeftAloneUntilARepair)
{
    ASSERT_EQ(downloadSmall().exitCode, 0);
    const QString edited = small(QStringLiteral("账本乙-1.jpg"));
    const QString flipped = small(QStringLiteral("账本乙-2.jpg"));
    const QString linked = small(QStringLiteral("账本乙-3.jpg"));
    Append(edited, "the user's edit");
    FlipByte(flipped);
    const QByteArray editedBytes = Read(edited);
    const QByteArray flippedBytes = Read(flipped);
    const Sandbox outside;
    outside.write(QStringLiteral("mine.jpg"), "the user's own picture");
    ASSERT_TRUE(QFile::remove(linked));
#ifndef Q_OS_WIN
    ASSERT_TRUE(QFile::link(outside.file(QStringLiteral("mine.jpg")), linked));
#else
    // No symbolic links for a plain user: the user's own picture in its place.
    ASSERT_TRUE(QFile::copy(outside.file(QStringLiteral("mine.jpg")), linked));
#endif

    // The size tells the edit (and the link is no saved file); the flipped
    // byte needs a look at the bytes, which the ledger then keeps.
    EXPECT_EQ(statusOfSmall(), QStringLiteral("0002\t账本乙\t3\t1\tcomplete,changed 2"));
    const CliResult verify = cli(QStringLiteral("status"), {ledgerAddress(), QStringLiteral("--verify")});
    EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
    EXPECT_TRUE(verify.err.contains(QStringLiteral("已核对1张"))) << verify.err.toStdString();
    EXPECT_TRUE(verify.err.contains(QStringLiteral("其中1张已修改"))) << verify.err.toStdString();
    EXPECT_TRUE(verify.out.contains(QStringLiteral("0002\t账本乙\t3\t0\tcomplete,changed 3")))
        << verify.out.join(u'\n').toStdString();
    EXPECT_EQ(statusOfSmall(), QStringLiteral("0002\t账本乙\t3\t0\tcomplete,changed 3"));

    // Neither a fetch of what is missing nor a full download overwrites them,
    // and the link does not hold the album up.
    for (const QStringList& how : {QStringList{QStringLiteral("--missing")}, QStringList{}}) {
        SCOPED_TRACE(how.join(u' ').toStdString());
        server().clearLog();
        const CliResult run = downloadSmall(how);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("已修改的3张未覆盖"))) << run.out.join(u'\n').toStdString();
        EXPECT_EQ(smallRequests(), QList<int>{});
        EXPECT_EQ(Read(edited), editedBytes);
        EXPECT_EQ(Read(flipped), flippedBytes);
#ifndef Q_OS_WIN
        EXPECT_TRUE(QFileInfo(linked).isSymLink());
#else
        EXPECT_EQ(Read(linked), QByteArray("the user's own picture"));
#endif
        EXPECT_EQ(Read(outside.file(QStringLiteral("mine.jpg"))), QByteArray("the user's own picture"));
    }

    // A repair fetches them again and keeps each changed file beside.
    server().clearLog();
    const CliResult repair = downloadSmall({QStringLiteral("--repair")});
    EXPECT_EQ(repair.exitCode, 0) << repair.err.toStdString();
    EXPECT_TRUE(repair.out.contains(QStringLiteral("重新下载已修改的3张"))) << repair.out.join(u'\n').toStdString();
    EXPECT_EQ(smallRequests(), QList<int>({1, 2, 3}));
    EXPECT_EQ(Read(small(QStringLiteral("账本乙-1 (修改前).jpg"))), editedBytes);
    EXPECT_EQ(Read(small(QStringLiteral("账本乙-2 (修改前).jpg"))), flippedBytes);
#ifndef Q_OS_WIN
    EXPECT_TRUE(QFileInfo(small(QStringLiteral("账本乙-3 (修改前).jpg"))).isSymLink());
#else
    EXPECT_EQ(Read(small(QStringLiteral("账本乙-3 (修改前).jpg"))), QByteArray("the user's own picture"));
#endif
    EXPECT_EQ(QFileInfo(edited).size(), 8037);
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(Read(outside.file(QStringLiteral("mine.jpg"))), QByteArray("the user's own picture"));
    EXPECT_EQ(statusOfSmall({QStringLiteral("--verify")}), QStringLiteral("0002\t账本乙\t3\t3\tcomplete"));

    // Told otherwise, the changed file is not kept.
    Append(edited, "again");
    ASSERT_EQ(downloadSmall({QStringLiteral("--repair"), QStringLiteral("--discard-changed")}).exitCode, 0);
    EXPECT_EQ(QFileInfo(edited).size(), 8037);
    EXPECT_FALSE(QFileInfo::exists(small(QStringLiteral("账本乙-1 (修改前 2).jpg"))));
}

// Deleted by hand: the watch leaves it deleted as the album grows; a fetch
// of what is missing takes it again and says so.
TEST_F(CliUserFiles, ADeletedFileStaysDeletedForTheWatch)
{
    ASSERT_EQ(downloadSmall().exitCode, 0);
    ASSERT_TRUE(QFile::remove(small(QStringLiteral("账本乙-2.jpg"))));
    Append(small(QStringLiteral("账本乙-3.jpg")), "edited");
    EXPECT_EQ(statusOfSmall(), QStringLiteral("0002\t账本乙\t3\t1\tcomplete,changed 1,deleted 1"));

    const auto watch = [&](const QStringList& args) {
        return test::RunCli(QStringList{QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("watch")} + args,
                            m_app.path());
    };
    ASSERT_EQ(watch({QStringLiteral("add"), ledgerAddress(), QStringLiteral("--save"), m_save.path()}).exitCode, 0);
    ASSERT_EQ(server().sendControl(QStringLiteral("ledger-grow?member=ledger%1&album=700000002&count=1").arg(m_member)),
              QByteArray("ok"));
    server().clearLog();
    const CliResult run = watch({QStringLiteral("run")});
    EXPECT_TRUE(run.err.contains(QStringLiteral("已修改的1张未覆盖，已删除的1张未重新下载"))) << run.err.toStdString();
    EXPECT_EQ(smallRequests(), QList<int>{4});
    EXPECT_FALSE(QFileInfo::exists(small(QStringLiteral("账本乙-2.jpg"))));
    EXPECT_EQ(statusOfSmall(), QStringLiteral("0002\t账本乙\t4\t2\tcomplete,changed 1,deleted 1"));

    server().clearLog();
    const CliResult missing = downloadSmall({QStringLiteral("--missing")});
    EXPECT_EQ(missing.exitCode, 0) << missing.err.toStdString();
    EXPECT_TRUE(missing.out.contains(QStringLiteral("已存在2张，已修改的1张未覆盖，重新下载已删除的1张")))
        << missing.out.join(u'\n').toStdString();
    EXPECT_EQ(smallRequests(), QList<int>{2});
    EXPECT_EQ(statusOfSmall(), QStringLiteral("0002\t账本乙\t4\t3\tcomplete,changed 1"));
}

// A scan asks nothing: the albums it cannot read (a private one, a photo
// list that answers 404) are named and skipped, and the rest is taken in.
TEST_F(CliUserFiles, ScanAsksNoQuestionAndNamesWhatItCouldNotRead)
{
    const QString address = photo(QStringLiteral("/ledgerodd") + m_member);
    const CliResult scan = cli(QStringLiteral("scan"), {address, QStringLiteral("--save"), m_save.path()});
    EXPECT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    EXPECT_FALSE(scan.err.contains(QStringLiteral("是否进行验证"))) << scan.err.toStdString();
    QStringList unreadable;
    for (const QString& line : scan.out)
        if (line.startsWith(QStringLiteral("unreadable: ")))
            unreadable << line.section(QStringLiteral("："), 0, 0);
    EXPECT_EQ(unreadable, QStringList({QStringLiteral("unreadable: 坏列表"), QStringLiteral("unreadable: 空列表"),
                                       QStringLiteral("unreadable: 好友相册"), QStringLiteral("unreadable: 私密相册")}))
        << scan.out.join(u'\n').toStdString();
    EXPECT_TRUE(scan.out.last().startsWith(QStringLiteral("listed 608,"))) << scan.out.join(u'\n').toStdString();
}

// A write that fails names its cause, and one that cannot succeed on a
// later try is not tried again (each picture asked for once).
TEST_F(CliUserFiles, AFailedWriteNamesItsCauseAndIsNotRetriedInVain)
{
    const auto check = [&](const QString& save, const QString& reason) {
        server().clearLog();
        const CliResult run = cli(QStringLiteral("download"), {ledgerAddress(), QStringLiteral("--albums"),
                                                               QStringLiteral("2"), QStringLiteral("--save"), save});
        EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("已下载3/3......其中3张下载失败：") + reason))
            << run.out.join(u'\n').toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("已重试"))) << run.err.toStdString();
        EXPECT_EQ(smallRequests(), QList<int>({1, 2, 3}));
    };
    {
        SCOPED_TRACE("a full disk");
        Sandbox parent;
        const QString disk = parent.file(QStringLiteral("disk/"));
        ASSERT_TRUE(QDir().mkpath(disk));
        const test::SmallTmpfs tmpfs(disk, 1024 * 1024);
        if (tmpfs.active()) {
            ASSERT_TRUE(QDir().mkpath(disk + QStringLiteral("ledger") + m_member + QStringLiteral("/账本乙")));
            test::FillUp(disk + QStringLiteral("filler"));
            check(disk, QStringLiteral("写入文件失败：磁盘已满"));
        } else {
            std::cout << "[   NOTE   ] no full disk: a tmpfs needs root" << std::endl;
        }
    }
    {
        SCOPED_TRACE("FAT through fusefat, which takes plain ASCII names only");
        const FuseDisk disk(FuseDisk::Kind::Fat, 8);
        if (!disk.mounted())
            GTEST_SKIP() << "no FAT: " << disk.skipReason().toStdString();
        check(disk.mountPoint(), QStringLiteral("写入文件失败：文件名不被文件系统接受"));
    }
}

// Downloads started at once into a save folder that is not there yet: each
// finds the folder made, by itself or by another (mkdir -p).
TEST_F(CliUserFiles, DownloadsStartedAtOnceIntoANewFolderAllSucceed)
{
    for (const int runs : {2, 8}) {
        SCOPED_TRACE(testing::Message() << runs << " at once");
        const Sandbox parent;
        const QString save = parent.file(QStringLiteral("a/new/save folder/"));
        // Each run a program folder of its own: the save folder is what
        // they share here (eight programs writing one ledger at once are
        // the ledger's own test).
        std::vector<std::unique_ptr<Sandbox>> apps;
        std::vector<std::unique_ptr<QProcess>> started;
        for (int i = 0; i < runs; ++i) {
            apps.push_back(std::make_unique<Sandbox>());
            for (const QString& name : QDir(m_app.path()).entryList(QDir::Files))
                ASSERT_TRUE(QFile::copy(m_app.file(name), apps.back()->file(name)));
            started.push_back(test::StartCli({QStringLiteral("--app-folder"), apps.back()->path(),
                                              QStringLiteral("download"), ledgerAddress(), QStringLiteral("--albums"),
                                              QStringLiteral("2"), QStringLiteral("--save"), save},
                                             apps.back()->path()));
        }
        for (const std::unique_ptr<QProcess>& run : started) {
            ASSERT_TRUE(run);
            ASSERT_TRUE(test::WaitWhileTakingOutput(
                *run, [&] { return run->state() == QProcess::NotRunning; }, std::chrono::seconds(120)));
            const QString err = QString::fromUtf8(run->readAllStandardError());
            EXPECT_EQ(run->exitCode(), 0) << err.toStdString();
            EXPECT_FALSE(err.contains(QStringLiteral("请检测设置的保存路径是否有误"))) << err.toStdString();
        }
        EXPECT_EQ(QDir(save + QStringLiteral("ledger") + m_member + QStringLiteral("/账本乙"))
                      .entryList({QStringLiteral("*.jpg")}, QDir::Files)
                      .size(),
                  3);
    }
}

} // namespace
} // namespace corvina
