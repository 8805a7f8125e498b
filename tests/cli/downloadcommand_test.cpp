// corvina-cli download, run as the built program against the stand-in.

#include "download/picturefixes.h"
#include "settings/extensionsettings.h"
#include "settings/programsettings.h"
#include "settings/settingsstore.h"
#include "startup/startfolders.h"
#include "support/clirunner.h"
#include "support/serviceini.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace corvina {
namespace {

using test::CliResult;
using test::Sandbox;

// A folder that does not exist gives an empty list, just as an empty one does; the tests that
// expect nothing saved rely on this.
QStringList Files(const QString& folder)
{
    // The album's marker is a hidden file on Windows.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Sorted by code unit, the order in which the expected lists are written: "pic.zmk" comes
    // before the Chinese names, and 一 (U+4E00) before 二 (U+4E8C).
    names.sort();
    return names;
}

class CliDownload : public test::CliTest {
protected:
    // corvina-cli --app-folder <program folder> download args, run in the program folder.
    CliResult download(const QStringList& args) const
    {
        return test::RunCli(
            QStringList{QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("download")} + args, m_app.path());
    }
    static QString demo() { return photo(QStringLiteral("/demo")); }

    // Separate from the program folder m_app, so what a run saves is not mixed with settings and
    // cookies. Its path() ends in a slash: the tests append "demo/..." directly.
    Sandbox m_save;
};

TEST_F(CliDownload, ChosenRowsArePrintedAndDownloaded)
{
    // Row 3 is named twice, by the range and alone, but must be fetched once: the lines below
    // count two albums, not three.
    const CliResult run = download(
        {demo(), QStringLiteral("--albums"), QStringLiteral("3-4,3"), QStringLiteral("--save"), m_save.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The six lines checked below are all different, so a shorter output cannot be right; first()
    // and last() also need a list that is not empty.
    ASSERT_GE(run.out.size(), 6);
    EXPECT_EQ(run.out.first(), QStringLiteral("正在获取相册列表，请稍等..."));
    EXPECT_TRUE(run.out.contains(QStringLiteral("获取相册列表完成，共15个")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("正在下载第1/2个图集")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("正在下载第2/2个图集")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("已下载2/2......")));
    EXPECT_EQ(run.out.last(), QStringLiteral("下载完毕"));
    // Rows 3 and 4 have the same title. The second album gets a folder with " (1)" added, so the
    // pictures of the two stay apart.
    EXPECT_EQ(Files(m_save.path() + QStringLiteral("demo/同名相册")),
              QStringList({QStringLiteral("pic.zmk"), QStringLiteral("一.jpg"), QStringLiteral("二.jpg")}));
    EXPECT_EQ(Files(m_save.path() + QStringLiteral("demo/同名相册 (1)")),
              QStringList({QStringLiteral("pic.zmk"), QStringLiteral("三.jpg"), QStringLiteral("四.jpg")}));
}

TEST_F(CliDownload, FailedPicturesGiveExitStatusThreeAndNoMarker)
{
    // Row 13 (大小窗口) holds a picture whose connection is reset and one
    // answered 404 with an HTML page.
    const CliResult run =
        download({demo(), QStringLiteral("--albums"), QStringLiteral("13"), QStringLiteral("--save"), m_save.path()});
    // Status 3 tells a run that went through but lost pictures from a usage error (2) and from a
    // run that had to show a message box (1).
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("corvina-cli: 2 pictures failed"))) << run.err.toStdString();
    // Exactly one line may carry the failure count; a second one would mean that it was reported
    // twice.
    EXPECT_TRUE(run.out.filter(QStringLiteral("其中2张下载失败")).size() == 1) << run.out.join(u'\n').toStdString();
    const QStringList files = Files(m_save.path() + QStringLiteral("demo/大小窗口"));
    EXPECT_FALSE(files.contains(QStringLiteral("pic.zmk")));
    // The album's other pictures are kept. This also shows that the folder exists, without which
    // the marker check above would pass for nothing.
    EXPECT_FALSE(files.isEmpty());
}

TEST_F(CliDownload, SettingsAndDefaultSaveFolderOfTheProgramFolder)
{
    // List-only mode in the program folder's settings; no save folder in
    // the history, so the program folder is the save folder.
#ifdef Q_OS_WIN
    // The sandbox lies under %TEMP%, a temporary folder by Windows' rule,
    // whose program would save under the Pictures folder: a program folder
    // beside the test program is none.
    QTemporaryDir own(QCoreApplication::applicationDirPath() + QStringLiteral("/corvina-app-XXXXXX"));
    ASSERT_TRUE(own.isValid());
    const QString app = own.path() + QLatin1Char('/');
    ASSERT_FALSE(InTemporaryFolder(app, QDir::tempPath()));
    test::WriteServiceIni(app, server());
#else
    const QString app = m_app.path();
#endif
    SettingsStore settings(app + QStringLiteral("soft.dat"));
    settings.setOptions(kCurrentSite, Option::ListOnly);
    ASSERT_TRUE(settings.save());
    const CliResult run = test::RunCli({QStringLiteral("--app-folder"), app, QStringLiteral("download"), demo(),
                                        QStringLiteral("--albums"), QStringLiteral("3")},
                                       app);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Files(app + QStringLiteral("demo/同名相册")), QStringList{QStringLiteral("同名相册.lst")});
}

TEST_F(CliDownload, PrivateAlbumAnsweredNoThenYesWithCookies)
{
    // Row 7 is the album that always asks (its list address is its id).
    const CliResult no =
        download({demo(), QStringLiteral("--albums"), QStringLiteral("7"), QStringLiteral("--save"), m_save.path()});
    // Neither --yes nor --no was given, and the question counts as answered with no.
    EXPECT_EQ(no.exitCode, 1);
    EXPECT_TRUE(no.err.contains(QStringLiteral("为非公开相册,是否进行验证？"))) << no.err.toStdString();
    // The album's list address appears only in the run that answers yes; here the run must end
    // before it gets that far.
    EXPECT_FALSE(no.err.contains(QStringLiteral("/demo/list/#aid=107")));
    EXPECT_FALSE(QFileInfo::exists(m_save.path() + QStringLiteral("demo/加密相册")));

    // Written after the first run, which must do without cookies. The fields are parted by tabs,
    // and an expiry of 0 marks a session cookie.
    m_save.write(QStringLiteral("cookies.txt"),
                 "# Netscape HTTP Cookie File\n"
                 "photo.localhost\tFALSE\t/\tFALSE\t0\tNTES_SESS\tcorvina-demo-session-7f3a\n");
    const CliResult yes =
        download({demo(), QStringLiteral("--albums"), QStringLiteral("7"), QStringLiteral("--save"), m_save.path(),
                  QStringLiteral("--yes"), QStringLiteral("--cookies"), m_save.file(QStringLiteral("cookies.txt"))});
    EXPECT_EQ(yes.exitCode, 1); // the question is a message box
    EXPECT_TRUE(yes.err.contains(QStringLiteral("/demo/list/#aid=107&m=1&p=1"))) << yes.err.toStdString();
    // Both pictures and the marker are there in spite of exit status 1, so the status alone does
    // not say that the album failed.
    EXPECT_EQ(Files(m_save.path() + QStringLiteral("demo/加密相册")),
              QStringList({QStringLiteral("pic.zmk"), QStringLiteral("加密1.jpg"), QStringLiteral("加密2.jpg")}));
}

// Hidden part files of pictures being written, anywhere below folder.
QStringList PartFiles(const QString& folder)
{
    QStringList found;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (path.contains(QStringLiteral(".part-")))
            found << path;
    }
    return found;
}

#ifndef Q_OS_WIN // POSIX signals: Windows has no way to send SIGINT or SIGTERM to another process
// Files the process pid is writing below folder: hidden part files, and
// on Linux the unnamed files it holds open there (/proc shows those as
// "<folder>/#<inode> (deleted)").
QStringList FilesBeingWritten(qint64 pid, const QString& folder)
{
    QStringList found = PartFiles(folder);
    const QString canonical = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), link, sizeof link);
        const QString target = n > 0 ? QFile::decodeName(QByteArray(link, n)) : QString();
        if (target.startsWith(canonical) && target.contains(QStringLiteral("/#")) &&
            target.endsWith(QStringLiteral(" (deleted)")))
            found << target;
    }
    return found;
}

// The pictures below folder that are not whole: every picture of the bench
// album is a JPEG that ends with its end marker.
QStringList HalfPictures(const QString& folder)
{
    QStringList half;
    for (QDirIterator it(folder, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly) || !file.readAll().endsWith("\xff\xd9"))
            half << file.fileName();
    }
    return half;
}

TEST_F(CliDownload, StopSignalEndsTheRunWithoutPartFilesAndSavesCookies)
{
    // Every picture trickles in, so pictures are half-written when the signal comes.
    server().setPictureTrickle(2048, 100);
    const auto untrickle = qScopeGuard([] { server().setPictureTrickle(0, 0); });
    m_save.write(QStringLiteral("cookies.txt"), "# Netscape HTTP Cookie File\n"
                                                "photo.localhost\tFALSE\t/\tFALSE\t0\tkept\tafter-the-signal\n");

    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        Sandbox save;
        QFile::remove(m_app.file(QStringLiteral("cookies.txt")));
        const std::unique_ptr<QProcess> cli =
            test::StartCli({QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("download"),
                            photo(QStringLiteral("/bench")), QStringLiteral("--save"), save.path(),
                            QStringLiteral("--cookies"), m_save.file(QStringLiteral("cookies.txt"))},
                           m_app.path());
        ASSERT_TRUE(cli);
        ASSERT_TRUE(test::WaitWhileTakingOutput(
            *cli, [&] { return !FilesBeingWritten(cli->processId(), save.path()).isEmpty(); },
            std::chrono::seconds(30)));

        ::kill(static_cast<pid_t>(cli->processId()), signal);
        ASSERT_TRUE(cli->waitForFinished(30000));
        EXPECT_EQ(cli->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli->exitCode(), 128 + signal) << cli->readAllStandardError().toStdString();
        // The last status line is the stop's, as the window's after its stop button.
        const QList<QByteArray> lines = cli->readAllStandardOutput().trimmed().split('\n');
        EXPECT_EQ(QString::fromUtf8(lines.last()), QStringLiteral("已停止"));
        EXPECT_TRUE(PartFiles(save.path()).isEmpty()) << PartFiles(save.path()).join(u' ').toStdString();
        // Half-written pictures are dropped, never left under their names.
        EXPECT_TRUE(HalfPictures(save.path()).isEmpty()) << HalfPictures(save.path()).join(u' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(save.path() + QStringLiteral("bench/基准相册/pic.zmk")));
        EXPECT_TRUE(m_app.read(QStringLiteral("cookies.txt")).contains("after-the-signal"));
    }
}
#endif

// A busy picture host of the test's own: the extension INI names host A
// "<tag>.ph.localhost", so refusals there touch no other test.
class CliBusyHost : public CliDownload {
protected:
    void SetUp() override
    {
        // First the base class, which sets up the program folder: the INI has to be there before
        // its line for host A can be changed.
        CliDownload::SetUp();
        const QString ini = QString::fromUtf16(kExtensionIniName);
        QByteArray text = m_app.read(ini);
        text.replace("图片站A=ph.localhost", "图片站A=" + m_host.toUtf8());
        m_app.write(ini, text);
    }
    // Status "0" lifts the refusal. Done here so that it also happens when an ASSERT has ended the
    // test early.
    void TearDown() override { server().refuse(m_host, QStringLiteral("0")); }

    // Arrival time and status of each request to the host, by target.
    QMap<QString, QList<QPair<double, QString>>> requests() const
    {
        QMap<QString, QList<QPair<double, QString>>> byTarget;
        // One JSON object per line. The empty piece after the last line break parses to an empty
        // object, whose host is empty, and is skipped below.
        for (const QByteArray& line : server().requestLog().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            // Compared by its ending, so hosts with a further prefix before m_host count as well.
            if (!entry.value(QStringLiteral("host")).toString().endsWith(m_host))
                continue;
            // The log holds the status as a string or as a number; both become text, so 200 and
            // "200" compare equal in the tests.
            const QJsonValue status = entry.value(QStringLiteral("status"));
            byTarget[entry.value(QStringLiteral("target")).toString()].append(
                {entry.value(QStringLiteral("t")).toDouble(),
                 status.isString() ? status.toString() : QString::number(status.toInt())});
        }
        return byTarget;
    }
    CliResult downloadRows(const QString& rows, const QString& save)
    {
        return download({demo(), QStringLiteral("--albums"), rows, QStringLiteral("--save"), save});
    }

    // The process id keeps test programs that run side by side from refusing each other's
    // requests.
    const QString m_host = QStringLiteral("busy%1.ph.localhost").arg(QCoreApplication::applicationPid());
};

TEST_F(CliBusyHost, EveryPictureRefusedOnceIsSavedAfterTheWait)
{
    for (const QString& status : {QStringLiteral("429"), QStringLiteral("503")}) {
        SCOPED_TRACE(status.toStdString());
        // A new folder per status, so the pictures of the first round cannot stand in for those of
        // the second.
        Sandbox save;
        server().clearLog();
        // Each picture is refused once and told to come back after 1 second, the wait that the
        // status line below has to name.
        server().refuse(m_host, status, QStringLiteral("1"));
        const CliResult run = downloadRows(QStringLiteral("3-4"), save.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("服务器繁忙，1秒后重试"))) << run.out.join(u'\n').toStdString();
        // Every picture saved, and nothing else: no refusal page, no part file.
        EXPECT_EQ(Files(save.path() + QStringLiteral("demo/同名相册")),
                  QStringList({QStringLiteral("pic.zmk"), QStringLiteral("一.jpg"), QStringLiteral("二.jpg")}));
        EXPECT_EQ(Files(save.path() + QStringLiteral("demo/同名相册 (1)")),
                  QStringList({QStringLiteral("pic.zmk"), QStringLiteral("三.jpg"), QStringLiteral("四.jpg")}));
        EXPECT_TRUE(PartFiles(save.path()).isEmpty());
        // The right name is not enough: a refusal page stored as "一.jpg" would pass the lists
        // above, so the content is checked too.
        for (const QString& file : {QStringLiteral("同名相册/一.jpg"), QStringLiteral("同名相册 (1)/四.jpg")})
            EXPECT_TRUE(IsPictureFile(save.path() + QStringLiteral("demo/") + file)) << file.toStdString();
        // Each picture asked twice: refused, then answered no sooner than the wait.
        const auto byTarget = requests();
        // Two pictures each in rows 3 and 4.
        EXPECT_EQ(byTarget.size(), 4);
        for (auto it = byTarget.begin(); it != byTarget.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            // ASSERT and not EXPECT, because the lines below index both entries.
            ASSERT_EQ(it.value().size(), 2);
            EXPECT_EQ(it.value()[0].second, status);
            EXPECT_EQ(it.value()[1].second, QStringLiteral("200"));
            // Arrival times are in seconds, so the second request must come at least the announced
            // second after the first.
            EXPECT_GE(it.value()[1].first - it.value()[0].first, 1.0);
        }
        server().refuse(m_host, QStringLiteral("0"));
    }
}

TEST_F(CliBusyHost, PicturesRefusedBeyondTheLimitFailWithTheReason)
{
    m_app.write(QString::fromUtf16(kProgramSettingsName), "[download]\nBusyRetries=1\n");
    server().clearLog();
    server().refuse(m_host, QStringLiteral("429"), QStringLiteral("1"), 10);
    const CliResult run = downloadRows(QStringLiteral("3"), m_save.path());
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    // Both passes' retries: the busy one of the first pass and the last pass.
    const QString reason = QStringLiteral("服务器繁忙（HTTP 429）（已重试2次）");
    EXPECT_TRUE(run.out.contains(QStringLiteral("已下载2/2......其中2张下载失败：") + reason))
        << run.out.join(u'\n').toStdString();
    // The path as the system writes it ("\" on Windows).
    const QString folder = QDir::toNativeSeparators(m_save.path() + QStringLiteral("demo/同名相册/"));
    EXPECT_TRUE(run.err.contains(QStringLiteral("corvina-cli: failed: %1一.jpg: %2").arg(folder, reason)))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("corvina-cli: 2 pictures failed")));
    EXPECT_EQ(Files(folder), QStringList());
    // Two requests in the first pass (one busy retry) and one in the last
    // pass, all refused.
    const auto byTarget = requests();
    ASSERT_EQ(byTarget.size(), 2);
    for (const auto& tries : byTarget)
        EXPECT_EQ(tries.size(), 3);
}

#ifndef Q_OS_WIN // POSIX signals: Windows has no way to send SIGINT or SIGTERM to another process
TEST_F(CliBusyHost, StopSignalEndsAWaitAtOnce)
{
    server().clearLog();
    server().refuse(m_host, QStringLiteral("503"), QStringLiteral("30"));
    const std::unique_ptr<QProcess> cli =
        test::StartCli({QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("download"), demo(),
                        QStringLiteral("--albums"), QStringLiteral("3"), QStringLiteral("--save"), m_save.path()},
                       m_app.path());
    ASSERT_TRUE(cli);
    // Inside the wait: it is told.
    QByteArray out;
    ASSERT_TRUE(test::waitFor(
        [&] {
            cli->waitForReadyRead(50);
            out += cli->readAllStandardOutput();
            return out.contains("服务器繁忙，");
        },
        std::chrono::seconds(30)));
    ::kill(static_cast<pid_t>(cli->processId()), SIGINT);
    ASSERT_TRUE(cli->waitForFinished(30000));
    EXPECT_EQ(cli->exitCode(), 128 + SIGINT);
    // Ended inside the 30 s wait: nothing was asked for again.
    for (const auto& tries : requests())
        EXPECT_EQ(tries.size(), 1);
    EXPECT_TRUE(Files(m_save.path() + QStringLiteral("demo/同名相册")).isEmpty());
}
#endif

TEST_F(CliDownload, UsageErrors)
{
    // Never created, so the case with --cookies below names a file that cannot be read.
    const QString missing = m_save.file(QStringLiteral("no-such-cookies.txt"));
    // In order: no address, two answers that exclude each other, row 0 (rows count from 1), a
    // range that runs backwards, an empty item, no number, a missing value, a missing file, an
    // unknown option and a second address.
    const QStringList cases[] = {
        {},
        {demo(), QStringLiteral("--yes"), QStringLiteral("--no")},
        {demo(), QStringLiteral("--albums"), QStringLiteral("0")},
        {demo(), QStringLiteral("--albums"), QStringLiteral("4-2")},
        {demo(), QStringLiteral("--albums"), QStringLiteral("1,,2")},
        {demo(), QStringLiteral("--albums"), QStringLiteral("x")},
        {demo(), QStringLiteral("--albums")},
        {demo(), QStringLiteral("--cookies"), missing},
        {demo(), QStringLiteral("--fast")},
        {demo(), demo()},
        // Syntax is fine, but the list has 15 rows: nothing is downloaded.
        {demo(), QStringLiteral("--albums"), QStringLiteral("2,16"), QStringLiteral("--save"), m_save.path()},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliResult run = download(args);
        EXPECT_EQ(run.exitCode, 2);
        // A bare exit status would not tell the user what was wrong, so each case must also print
        // something.
        EXPECT_FALSE(run.err.isEmpty());
    }
    // Only the last case names this folder. Its row 2 exists, but row 16 makes the whole choice
    // invalid, so row 2 must not be fetched either.
    EXPECT_TRUE(QDir(m_save.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace
} // namespace corvina
