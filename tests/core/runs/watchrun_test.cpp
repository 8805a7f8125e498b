// The watch run through the core against the stand-in: it asks nothing
// (a recording front end fails the test on any question or login window),
// counts the albums whose photo lists cannot be read apart from the new
// ones, and leaves the user's address history alone.

#include "ledger/seenalbums.h"
#include "ledger/watchlist.h"
#include "net/cookiejar.h"
#include "runs/watchrun.h"
#include "settings/settingsstore.h"
#include "state/services.h"
#include "support/recordingui.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"
#include "support/standinsuite.h"

#include <QDir>
#include <QFile>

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
        state = std::make_unique<Services>(app, cookies, &ui);
        state->settings().loadAndRewrite();
        state->setReady();
        ASSERT_TRUE(state->ledger().open().isEmpty());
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
        watched.site = state->siteIndex();
        watched.saveFolder = pics;
        QString why;
        EXPECT_TRUE(WatchList(state->ledger()).add(watched, why)) << why.toStdString();
        WatchRunInput input;
        input.members = {*WatchList(state->ledger()).member(address)};
        input.fetch = fetch;
        RunControl control;
        control.start();
        const WatchRunOutcome outcome = RunWatch(*state, input, control, ui);
        EXPECT_EQ(outcome.findings.size(), 1u);
        return outcome.findings.empty() ? WatchFinding{} : outcome.findings.front();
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
    std::unique_ptr<Services> state;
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
        WatchList(state->ledger()).member(server().url(QStringLiteral("photo.localhost"), QLatin1Char('/') + member));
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
    const QStringList before = state->settings().history(kAddressHistory);
    const QString member = QStringLiteral("ledgerwatchhistory");
    heal(member);
    EXPECT_EQ(run(member, false).newAlbums, 3);
    EXPECT_EQ(run(member, true).fetchedPictures, 608);
    EXPECT_TRUE(ui.events(QStringLiteral("remember")).isEmpty());
    EXPECT_EQ(state->settings().history(kAddressHistory), before);
}

} // namespace
} // namespace corvina
