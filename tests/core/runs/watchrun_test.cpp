// The watch run through the core against the stand-in: it asks nothing
// (a recording front end fails the test on any question or login window),
// counts the albums whose photo lists cannot be read apart from the new
// ones, and leaves the user's address history alone.

#include "ledger/ownerledger.h"
#include "ledger/watchlist.h"
#include "ledger/watchruns.h"
#include "net/cookiejar.h"
#include "runs/watchrun.h"
#include "settings/settingsstore.h"
#include "state/services.h"
#include "support/recordingui.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"
#include "support/standinsuite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace corvina {
namespace {

using test::RecordingUi;
using test::Sandbox;

class WatchRunTest : public test::StandinSuite<> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server().ok());
        app = test::MakeServiceAppFolder(box.path(), server());
        pics = box.path() + QStringLiteral("pics/");
        services = std::make_unique<Services>(app, cookies, &ui);
        services->settings().loadAndRewrite();
        services->setReady();
        ASSERT_TRUE(services->ledger().open().isEmpty());
        // An unattended run shows no box and no login window.
        ui.setHook([](const QString& event) {
            if (event.startsWith(QStringLiteral("box ")) || event.startsWith(QStringLiteral("login ")))
                ADD_FAILURE() << "the watch run asked: " << event.toStdString();
        });
    }
    void TearDown() override { ui.setHook({}); }

    // Watches the member (a "ledgerodd" one has four albums that cannot be
    // read besides the three plain ones) and runs one watch run over it.
    WatchFinding run(const QString& member, bool fetch)
    {
        const QString address = server().url(QStringLiteral("photo.localhost"), QLatin1Char('/') + member);
        WatchedMember watched;
        watched.address = address;
        watched.site = services->siteIndex();
        watched.saveFolder = pics;
        QString why;
        EXPECT_TRUE(WatchList(services->ledger()).add(watched, why)) << why.toStdString();
        WatchRunInput input;
        input.members = {*WatchList(services->ledger()).member(address)};
        input.fetch = fetch;
        RunControl control;
        control.start();
        last = RunWatch(*services, input, control, ui);
        EXPECT_EQ(last.findings.size(), 1u);
        return last.findings.empty() ? WatchFinding{} : last.findings.front();
    }
    // The record the last run left.
    WatchRunRecord lastRecord() const
    {
        EXPECT_NE(last.record, 0);
        return WatchRunLog(services->ledger()).record(last.record).value_or(WatchRunRecord{});
    }
    void heal(const QString& member)
    {
        ASSERT_EQ(server().sendControl(QStringLiteral("ledger-heal?member=%1&album=700000001&picture=3").arg(member)),
                  QByteArray("ok"));
    }
    int files(const QString& member, const QString& album) const
    {
        // The album's marker is a hidden file on Windows.
        return static_cast<int>(
            QDir(pics + member + QLatin1Char('/') + album).entryList(QDir::Files | QDir::Hidden).size());
    }

    Sandbox box;
    QString app;
    QString pics;
    RecordingUi ui;
    CookieJar cookies; // this test's front end's jar
    std::unique_ptr<Services> services;
    WatchRunOutcome last;
};

TEST_F(WatchRunTest, UnreadableAlbumsAreSkippedWithoutAQuestionAndNotNewAgain)
{
    const QString member = QStringLiteral("ledgeroddwatchcore");
    heal(member);
    const WatchFinding first = run(member, true);
    ASSERT_TRUE(first.read) << first.reason.toStdString();
    // The three readable albums are new and fetched; the four others are
    // unreadable, each with its reason, and not new.
    EXPECT_EQ(first.newAlbums, 3);
    EXPECT_EQ(first.newPictures, 608);
    EXPECT_EQ(first.fetchedPictures, 608);
    EXPECT_EQ(first.unreadable, 4);
    EXPECT_EQ(first.unreadableWhy.split(QLatin1Char('\n')),
              QStringList({QStringLiteral("坏列表：服务器回答 HTTP 404"), QStringLiteral("空列表：图片列表为空"),
                           QStringLiteral("好友相册：需要登录"), QStringLiteral("私密相册：需要登录")}));
    EXPECT_EQ(files(member, QStringLiteral("账本大")), 601); // with its marker
    EXPECT_FALSE(QFileInfo::exists(pics + member + QStringLiteral("/私密相册")));

    // Nothing changed on the service: nothing is new, the same four are
    // unreadable, and a second run asks none of their photo lists again.
    server().clearLog();
    const WatchFinding again = run(member, true);
    EXPECT_EQ(again.newAlbums, 0);
    EXPECT_EQ(again.newPictures, 0);
    EXPECT_EQ(again.fetchedPictures, 0);
    EXPECT_EQ(again.unreadable, 4);
    const QByteArray log = server().requestLog();
    EXPECT_FALSE(log.contains("/pl/")) << log.toStdString();
    EXPECT_FALSE(log.contains("fromblog")) << log.toStdString();

    // The watch list keeps the count and the reasons for the window.
    const std::optional<WatchedMember> kept =
        WatchList(services->ledger())
            .member(server().url(QStringLiteral("photo.localhost"), QLatin1Char('/') + member));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->unreadable, 4);
    EXPECT_TRUE(kept->unreadableWhy.contains(QStringLiteral("私密相册：需要登录")));

    // An unreadable album the service lists more pictures of is asked for again.
    ASSERT_EQ(server().sendControl(QStringLiteral("ledger-grow?member=%1&album=700000021&count=1").arg(member)),
              QByteArray("ok"));
    server().clearLog();
    const WatchFinding grown = run(member, true);
    EXPECT_EQ(grown.newAlbums, 0);
    EXPECT_EQ(grown.newPictures, 0); // still unreadable, so not counted as new pictures either
    EXPECT_EQ(grown.unreadable, 4);
    EXPECT_TRUE(server().requestLog().contains("/pl/700000021.js"));

    // A downloaded album that grows while its photo list cannot be read is
    // unreadable too, and asked for once, not at every run.
    for (const char* change :
         {"ledger-break?member=%1&album=700000002&kind=404", "ledger-grow?member=%1&album=700000002&count=1"})
        ASSERT_EQ(server().sendControl(QString::fromLatin1(change).arg(member)), QByteArray("ok"));
    server().clearLog();
    const WatchFinding broken = run(member, true);
    EXPECT_EQ(broken.newPictures, 0);
    EXPECT_EQ(broken.unreadable, 5);
    EXPECT_TRUE(broken.unreadableWhy.contains(QStringLiteral("账本乙：服务器回答 HTTP 404")));
    EXPECT_TRUE(server().requestLog().contains("/pl/700000002.js"));
    server().clearLog();
    EXPECT_EQ(run(member, true).unreadable, 5);
    EXPECT_FALSE(server().requestLog().contains("/pl/")) << server().requestLog().toStdString();
}

TEST_F(WatchRunTest, PrivateAlbumsTheCookieJarOpensAreFetchedWithoutAQuestion)
{
    const QString member = QStringLiteral("ledgeroddwatchlogin");
    heal(member);
    box.write(QStringLiteral("cookies.txt"),
              "# Netscape HTTP Cookie File\n"
              "photo.localhost\tFALSE\t/\tFALSE\t0\tNTES_SESS\tcorvina-demo-session-7f3a\n");
    ASSERT_EQ(cookies.importNetscapeFile(box.file(QStringLiteral("cookies.txt"))), 1);
    const WatchFinding found = run(member, true);
    EXPECT_EQ(found.newAlbums, 5);
    EXPECT_EQ(found.unreadable, 2);
    EXPECT_EQ(files(member, QStringLiteral("好友相册")), 3);
    EXPECT_EQ(files(member, QStringLiteral("私密相册")), 3);
}

TEST_F(WatchRunTest, ChecksAndRunsLeaveTheAddressHistoryAlone)
{
    const QStringList before = services->settings().history(kAddressHistory);
    const QString member = QStringLiteral("ledgerwatchhistory");
    heal(member);
    EXPECT_EQ(run(member, false).newAlbums, 3);
    EXPECT_EQ(run(member, true).fetchedPictures, 608);
    EXPECT_TRUE(ui.events(QStringLiteral("remember")).isEmpty());
    EXPECT_EQ(services->settings().history(kAddressHistory), before);
}

// The records of a fetch that went well, of one whose pictures met a 404
// and a 503 for ever, and of one whose login lapsed: each tells what came
// in and what failed by kind, and ends with the status the command line
// gives.
TEST_F(WatchRunTest, EachRunLeavesARecordOfWhatCameInAndWhatFailed)
{
    const QString member = QStringLiteral("ledgerwatchrecord");
    heal(member);
    run(member, true);
    const WatchRunRecord fetched = lastRecord();
    EXPECT_EQ(fetched.ending, WatchRunEnding::Done);
    EXPECT_EQ(fetched.status, kWatchClean);
    EXPECT_TRUE(fetched.fetch);
    EXPECT_EQ(fetched.pid, QCoreApplication::applicationPid());
    EXPECT_GT(fetched.started, 0);
    EXPECT_GE(fetched.ended, fetched.started);
    EXPECT_EQ(fetched.members, 1);
    EXPECT_EQ(fetched.membersRead, 1);
    EXPECT_EQ(fetched.newAlbums, 3);
    EXPECT_EQ(fetched.newPictures, 608);
    EXPECT_EQ(fetched.fetched, 608);
    EXPECT_EQ(fetched.failures, WatchFailures{});
    EXPECT_TRUE(fetched.details.contains(QStringLiteral("新增3个相册、608张图片，已下载608张")))
        << fetched.details.toStdString();

    // Two new pictures of 账本甲 (one answers 404 until healed, which this
    // member's copy never is) and three of 账本乙 that the image host
    // refuses as busy for ever.
    const QString busy = QStringLiteral("ledgerwatchbusy");
    ASSERT_EQ(server().sendControl(QStringLiteral("refuse?host=ph.localhost&status=503&retry_after=0&times=1000"
                                                  "&path=/photo/%1/700000002/")
                                       .arg(busy)),
              QByteArray("ok"));
    run(busy, true);
    const WatchRunRecord failed = lastRecord();
    EXPECT_EQ(failed.status, kWatchPicturesFailed);
    EXPECT_EQ(last.failedPictures, 4u);
    WatchFailures expected;
    expected.busy = 3;
    expected.notFound = 1;
    EXPECT_EQ(failed.failures, expected) << WatchFailuresText(failed.failures).toStdString();
    EXPECT_EQ(WatchFailuresText(failed.failures), QStringLiteral("服务器繁忙3，未找到1"));
    EXPECT_EQ(failed.fetched, 604);
    EXPECT_TRUE(failed.details.contains(QStringLiteral("下载失败的图片："))) << failed.details.toStdString();
    EXPECT_TRUE(failed.details.contains(QStringLiteral("账本乙-1.jpg：服务器繁忙（HTTP 503）")))
        << failed.details.toStdString();

    // Newest first.
    const std::vector<WatchRunRecord> records = WatchRunLog(services->ledger()).recent();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].id, failed.id);
    EXPECT_EQ(records[1].id, fetched.id);
    EXPECT_EQ(WatchRunLog(services->ledger()).recent(1).size(), 1u);
}

TEST_F(WatchRunTest, AnAlbumTheLoginOpenedBeforeThatAsksForItAgainIsALapsedLogin)
{
    const QString member = QStringLiteral("ledgeroddwatchlapse");
    heal(member);
    box.write(QStringLiteral("cookies.txt"),
              "# Netscape HTTP Cookie File\n"
              "photo.localhost\tFALSE\t/\tFALSE\t0\tNTES_SESS\tcorvina-demo-session-7f3a\n");
    ASSERT_EQ(cookies.importNetscapeFile(box.file(QStringLiteral("cookies.txt"))), 1);
    run(member, true);
    // The private albums never read before are no failure of the run; the
    // broken and the empty photo list are counted, but they are no news
    // either: the run read its member and fetched all that is new.
    WatchFailures listsOnly;
    listsOnly.notFound = 1;
    listsOnly.other = 1;
    EXPECT_EQ(lastRecord().failures, listsOnly) << WatchFailuresText(lastRecord().failures).toStdString();
    EXPECT_EQ(lastRecord().status, kWatchClean);
    EXPECT_FALSE(last.loginLapsed);

    // The session ends, and the private album grows.
    cookies.clear();
    ASSERT_EQ(server().sendControl(QStringLiteral("ledger-grow?member=%1&album=700000024&count=1").arg(member)),
              QByteArray("ok"));
    run(member, true);
    EXPECT_TRUE(last.loginLapsed);
    const WatchRunRecord lapsed = lastRecord();
    EXPECT_EQ(lapsed.status, kWatchLoginLapsed);
    EXPECT_EQ(lapsed.failures.login, 1);
    EXPECT_TRUE(lapsed.details.contains(QStringLiteral("私密相册：需要登录"))) << lapsed.details.toStdString();
}

TEST_F(WatchRunTest, NoMemberReadIsItsOwnStatusAndAKilledRunIsToldAtTheNextStart)
{
    // A run whose program is gone (a process that has ended) and one whose
    // program still runs (this one) both left "running".
    // A program that reads its input to the end: its id is taken while it
    // runs, and it ends when the input is closed (sh is not on Windows).
    QProcess shell;
#ifdef Q_OS_WIN
    shell.start(QStringLiteral("cmd.exe"), {QStringLiteral("/q"), QStringLiteral("/k")});
#else
    shell.start(QStringLiteral("cat"), QStringList());
#endif
    ASSERT_TRUE(shell.waitForStarted());
    const qint64 gonePid = shell.processId();
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished());
    ASSERT_GT(gonePid, 0);
    const WatchRunLog log(services->ledger());
    WatchRunRecord killed;
    killed.started = 100;
    killed.fetch = true;
    killed.pid = gonePid;
    killed.members = 2;
    const qint64 killedId = log.begin(killed);
    killed.id = killedId;
    killed.membersRead = 1;
    killed.fetched = 7;
    log.update(killed);
    WatchRunRecord going = killed;
    going.pid = QCoreApplication::applicationPid();
    const qint64 goingId = log.begin(going);
    ASSERT_GT(killedId, 0);
    ASSERT_GT(goingId, 0);

    WatchedMember silent;
    silent.address = QStringLiteral("http://127.0.0.1:1/nobody"); // nothing answers there
    silent.site = services->siteIndex();
    silent.saveFolder = pics;
    QString why;
    ASSERT_TRUE(WatchList(services->ledger()).add(silent, why)) << why.toStdString();
    WatchRunInput input;
    input.members = WatchList(services->ledger()).members();
    input.fetch = true;
    RunControl control;
    control.start();
    last = RunWatch(*services, input, control, ui);
    EXPECT_EQ(last.status, kWatchNothingRead);
    const WatchRunRecord record = lastRecord();
    EXPECT_EQ(record.status, kWatchNothingRead);
    EXPECT_EQ(record.membersRead, 0);
    EXPECT_EQ(record.failures.network, 1) << WatchFailuresText(record.failures).toStdString();

    const std::optional<WatchRunRecord> wasKilled = log.record(killedId);
    ASSERT_TRUE(wasKilled);
    EXPECT_EQ(wasKilled->ending, WatchRunEnding::Killed);
    EXPECT_EQ(wasKilled->ended, 0);
    EXPECT_EQ(wasKilled->fetched, 7); // what it did before it was killed stays
    EXPECT_EQ(log.record(goingId)->ending, WatchRunEnding::Running);
}

} // namespace
} // namespace corvina
