#include "net/cookiejar.h"
#include "runs/listrun.h"
#include "settings/programsettings.h"
#include "settings/secretstore.h"
#include "settings/settingsfile.h"
#include "state/services.h"
#include "support/qstringprinter.h"
#include "support/realpart.h"
#include "support/recordingui.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/simulatedclock.h"
#include "support/standinserver.h"
#include "support/standinsuite.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace corvina {
namespace {

using test::RecordingUi;
using test::Sandbox;
using test::StandinServer;

const QString kAddressError = QStringLiteral("|请输入相册网址或首页网址");

// The events of the busy state, in order. What the window locks while the
// run is Running follows from the phase (RunPresenter).
QStringList BusyEvents()
{
    return {"run list running", "status1 正在获取相册列表，请稍等...", "status2 "};
}

// The completion texts and the idle state for a run that found n albums.
QStringList DoneEvents(int n)
{
    return {"grid refresh", QStringLiteral("listed %1").arg(n),
            QStringLiteral("status1 获取相册列表完成，共%1个").arg(n), "run list idle"};
}

class ListRun : public test::StandinSuite<> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server().ok());
        server().setLatency(0);
        test::WriteServiceIni(m_box.path(), server());
        m_services.settings().loadAndRewrite();
        m_services.setReady();
    }

    QString photo(const QString& path) const { return server().url(QStringLiteral("photo.localhost"), path); }
    QString blog(const QString& member) const
    {
        return server().url(member + QStringLiteral(".blog.localhost"), QStringLiteral("/album/"));
    }

    // Presses the button with the address typed and waits for the run.
    void run(const QString& address)
    {
        m_ui.setAddress(address);
        m_controller->onListButton(m_ui.listInput());
        m_controller->wait();
        EXPECT_FALSE(m_controller->isRunning());
        EXPECT_EQ(m_controller->phase(), RunControl::Phase::Idle);
    }

    // The address history as stored in the program folder's soft.dat.
    QStringList storedHistory() const
    {
        SettingsFile file;
        LoadSettings(file, m_services.settings().path());
        return HistoryEntries(file, kAddressHistory);
    }

    // Events without albums added.
    QStringList controlEvents() const
    {
        QStringList out;
        for (const QString& e : m_ui.events())
            if (!e.startsWith(QStringLiteral("added ")))
                out << e;
        return out;
    }

    Sandbox m_box;
    RecordingUi m_ui;
    CookieJar m_cookies;
    Services m_services{test::WithQuickRetries(m_box.path()), m_cookies, &m_ui};
    std::unique_ptr<ListRunController> m_controller = std::make_unique<ListRunController>(m_services);

    // What the last run returned.
    ListRunResult result() const { return m_controller->lastResult(); }
};

TEST_F(ListRun, MainHostRunFromButtonToHistory)
{
    const QString address = photo(QStringLiteral("/demo"));
    run(QStringLiteral("  ") + address + QStringLiteral("\t "));

    QStringList expected{"grid reset", "thumbs clear"};
    expected << BusyEvents();
    for (int i = 0; i < 15; ++i)
        expected << QStringLiteral("added %1").arg(i);
    expected << DoneEvents(15) << QStringLiteral("remember ") + address;
    EXPECT_EQ(m_ui.events(), expected);

    EXPECT_EQ(result().albums->size(), 15);
    // Each row carries what the grid shows, as stored (title cut and unique).
    const std::vector<AlbumRow> rows = m_ui.addedRows();
    ASSERT_EQ(rows.size(), 15u);
    for (int i = 0; i < 15; ++i) {
        const auto stored = result().albums->at(i);
        ASSERT_TRUE(stored);
        const AlbumRow& row = rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(row.albumIndex, static_cast<std::uint32_t>(i));
        EXPECT_EQ(row.title, stored->title);
        EXPECT_LE(row.title.size(), kShownTitleUnits);
        EXPECT_EQ(row.countText, AlbumCountText(stored->count));
        EXPECT_EQ(row.accessText, AlbumAccessText(stored->access));
        EXPECT_EQ(row.coverUrl, stored->coverUrl);
    }
    EXPECT_EQ(result().owner.folder, QStringLiteral("demo/"));
    EXPECT_EQ(result().owner.memberName, QStringLiteral("demo"));
    EXPECT_EQ(result().owner.albumKind, -1); // no sub-kind combo shown
    EXPECT_EQ(result().owner.site, 2);
    EXPECT_EQ(storedHistory(), QStringList{address});
    EXPECT_TRUE(m_ui.messages().isEmpty());
}

TEST_F(ListRun, FailingDataCallSettlesAfterOnePause)
{
    // The album "数据调用失败" of demo is hidden and its data call is reset
    // every time; at the default retry rules the run gives it up quickly
    // (one retry, then the album is dropped) and lists the others.
    Sandbox box;
    test::WriteServiceIni(box.path(), server());
    ProgramSettings defaults;
    ASSERT_TRUE(defaults.save(box.path()));
    test::SimulatedClock clock;
    Services services(box.path(), m_cookies, &m_ui, &clock);
    services.settings().loadAndRewrite();
    services.setReady();
    ASSERT_EQ(services.retryRules().passingRetries, 3);
    ListRunController controller(services);
    server().clearLog();
    m_ui.setAddress(photo(QStringLiteral("/demo")));
    controller.onListButton(m_ui.listInput());
    controller.wait();
    EXPECT_EQ(controller.lastResult().albums->size(), 15);
    // The one pause before the retry (1 s and up to a quarter more) is all
    // the run waited.
    EXPECT_GE(clock.elapsed(), std::chrono::milliseconds(1000));
    EXPECT_LE(clock.elapsed(), std::chrono::milliseconds(1250));

    int calls = 0;
    for (const QByteArray& line : server().requestLog().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        const QString target = entry.value(QStringLiteral("target")).toString();
        if (target.contains(QStringLiteral("getAlbumData")) && target.contains(QStringLiteral("number%3A113&")))
            ++calls;
    }
    // Two requests (libcurl may ask once more on a reused connection).
    EXPECT_GE(calls, 2);
    EXPECT_LE(calls, 3);
}

TEST_F(ListRun, HistoryRulesThroughRuns)
{
    const QString demo = photo(QStringLiteral("/demo"));
    const QString hostonly = photo(QStringLiteral("/hostonly"));
    run(demo);
    run(hostonly);
    // The same address in other letter case is not added again.
    run(QString(demo).replace(QStringLiteral("photo.localhost"), QStringLiteral("PHOTO.localhost")));
    EXPECT_EQ(result().albums->size(), 15);
    // A run that finds no album stores nothing.
    run(photo(QStringLiteral("/empty")));
    run(photo(QStringLiteral("/nohost")));
    EXPECT_EQ(storedHistory(), (QStringList{hostonly, demo}));
    EXPECT_EQ(m_ui.events(QStringLiteral("remember ")),
              (QStringList{QStringLiteral("remember ") + demo, QStringLiteral("remember ") + hostonly}));
}

TEST_F(ListRun, AddressErrors)
{
    // Empty: the message and nothing else; the controls never change.
    for (const char* typed : {"", "   "}) {
        m_ui.clearEvents();
        run(QString::fromUtf8(typed));
        EXPECT_EQ(m_ui.events(), (QStringList{"grid reset", "thumbs clear", QStringLiteral("box ") + kAddressError}));
    }
    // No "http://" (exact case): the message inside a completed run of 0 albums.
    for (const QString& typed :
         {photo(QStringLiteral("/demo")).replace(QStringLiteral("http://"), QStringLiteral("HTTP://")),
          QStringLiteral("photo.localhost/demo")}) {
        SCOPED_TRACE(typed.toStdString());
        m_ui.clearEvents();
        run(typed);
        QStringList expected{"grid reset", "thumbs clear"};
        expected << BusyEvents() << QStringLiteral("box ") + kAddressError << DoneEvents(0);
        EXPECT_EQ(controlEvents(), expected);
        EXPECT_EQ(result().albums->size(), 0);
        EXPECT_EQ(m_ui.listedAlbums(), 0); // the download button stays off
    }
    EXPECT_TRUE(storedHistory().isEmpty());
}

// An entry of the site combo without a name (an empty name of the
// configuration) stands for no site: the message, and the album list and
// grid of the last run stay.
TEST_F(ListRun, AnUnnamedSiteStartsNoRun)
{
    run(photo(QStringLiteral("/demo")));
    const int albums = result().albums->size();
    ASSERT_GT(albums, 0);
    m_ui.clearEvents();
    ListRunInput input = m_ui.listInput();
    input.siteUnnamed = true;
    EXPECT_FALSE(m_controller->onListButton(input));
    EXPECT_FALSE(m_controller->isRunning());
    EXPECT_EQ(m_ui.events(), QStringList{QStringLiteral("box |请选择网站")});
    EXPECT_EQ(result().albums->size(), albums);
}

TEST_F(ListRun, PagesWithoutMemberOrAlbums)
{
    run(photo(QStringLiteral("/nohost")));
    EXPECT_EQ(m_ui.messages(), QStringList{QStringLiteral("|输入网址有误，应该输入相册网址或首页网址")});
    EXPECT_EQ(m_ui.textOf(StatusLine::Phase), QStringLiteral("获取相册列表完成，共0个"));
    EXPECT_TRUE(result().owner.folder.isEmpty());

    m_ui.clearEvents();
    run(photo(QStringLiteral("/empty")));
    EXPECT_TRUE(m_ui.messages().isEmpty());
    EXPECT_EQ(m_ui.listedAlbums(), 0); // "相册列表(共0个)", the download button stays off
    EXPECT_EQ(result().owner.folder, QStringLiteral("empty/"));
    EXPECT_TRUE(storedHistory().isEmpty());
}

// A page answered with an error status is told by its status before its
// body is read: the body below names a member, which parsing would find.
// The list did not finish, and does not say it did.
TEST_F(ListRun, ErrorStatusPagesAreToldByTheirStatusNotParsed)
{
    for (const int status : {403, 404, 410}) {
        SCOPED_TRACE(status);
        m_ui.clearEvents();
        run(server().url(QStringLiteral("fx.localhost"),
                         QStringLiteral("/fx/text?status=%1&t=photo163HostName:'demo'").arg(status)));
        EXPECT_TRUE(m_ui.messages().isEmpty()) << m_ui.messages().join('|').toStdString();
        EXPECT_EQ(m_ui.textOf(StatusLine::Progress), QStringLiteral("无法读取页面：HTTP %1").arg(status));
        EXPECT_EQ(m_ui.textOf(StatusLine::Phase), QStringLiteral("获取相册列表未完成，已取得0个"));
        EXPECT_TRUE(result().owner.folder.isEmpty());
        EXPECT_EQ(result().pageFailure.errorStatus, status);
    }
    EXPECT_TRUE(storedHistory().isEmpty());
}

// A proxy that wants a login: the person is asked once in a run; a login
// refused is said as such, one taken is kept for the runs after.
TEST_F(ListRun, AProxyLoginIsAskedForOnceARunAndKept)
{
    test::RealPart squid(QStringLiteral("squid"), {QStringLiteral("--hosts"), QStringLiteral("photo.localhost"),
                                                   QStringLiteral("--auth"), QStringLiteral("cy:pw")});
    if (!squid.ok())
        GTEST_SKIP() << squid.skipReason().toStdString();
    const QString proxyName = QStringLiteral("127.0.0.1:%1").arg(squid.port());
    m_services.network().setSettings(*ParseProxySetting(QStringLiteral("http://") + proxyName));
    const QStringList askedOnce{QStringLiteral("proxy login ") + proxyName};

    // No answer (a front end without a person): the run stops with the proxy's word.
    run(photo(QStringLiteral("/demo")));
    EXPECT_EQ(m_ui.events(QStringLiteral("proxy login")), askedOnce);
    EXPECT_EQ(m_ui.textOf(StatusLine::Progress), QStringLiteral("代理服务器需要登录"));

    m_ui.clearEvents();
    m_ui.setProxyLogin(UserInterface::ProxyLogin{QStringLiteral("cy"), QStringLiteral("wrong")});
    run(photo(QStringLiteral("/demo")));
    EXPECT_EQ(m_ui.events(QStringLiteral("proxy login")), askedOnce);
    EXPECT_EQ(m_ui.textOf(StatusLine::Progress), QStringLiteral("代理服务器拒绝了登录"));
    EXPECT_EQ(result().albums->size(), 0);

    m_ui.clearEvents();
    m_ui.setProxyLogin(UserInterface::ProxyLogin{QStringLiteral("cy"), QStringLiteral("pw")});
    run(photo(QStringLiteral("/demo")));
    EXPECT_EQ(m_ui.events(QStringLiteral("proxy login")), askedOnce);
    EXPECT_EQ(m_ui.textOf(StatusLine::Phase), QStringLiteral("获取相册列表完成，共15个"));

    m_ui.clearEvents();
    run(photo(QStringLiteral("/demo")));
    EXPECT_TRUE(m_ui.events(QStringLiteral("proxy login")).isEmpty());
    EXPECT_EQ(result().albums->size(), 15);
}

// A login the person asked to remember goes to the secret store (here its
// file: no desktop store), never into the settings; a later program start
// takes it from there without asking. A saved login the proxy refuses is
// asked for once again.
TEST_F(ListRun, ARememberedProxyLoginIsTakenFromTheSecretStore)
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    test::RealPart squid(QStringLiteral("squid"), {QStringLiteral("--hosts"), QStringLiteral("photo.localhost"),
                                                   QStringLiteral("--auth"), QStringLiteral("cy:pw-kept")});
    if (!squid.ok())
        GTEST_SKIP() << squid.skipReason().toStdString();
    const QString proxyName = QStringLiteral("127.0.0.1:%1").arg(squid.port());
    const NetworkSettings proxy = *ParseProxySetting(QStringLiteral("http://") + proxyName);
    m_services.updateProgramSettings([&](ProgramSettings& s) { s.setNetwork(proxy); });
    m_services.network().setSettings(proxy);
    const QStringList askedOnce{QStringLiteral("proxy login ") + proxyName};

    m_ui.setProxyLogin(UserInterface::ProxyLogin{QStringLiteral("cy"), QStringLiteral("pw-kept"), true});
    run(photo(QStringLiteral("/demo")));
    EXPECT_EQ(m_ui.events(QStringLiteral("proxy login")), askedOnce);
    EXPECT_EQ(result().albums->size(), 15);
    const auto saved = LookupProxyLogin(SecretStore(), proxyName);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->password, QStringLiteral("pw-kept"));
    EXPECT_FALSE(m_box.read(QStringLiteral("corvina.ini")).contains("pw-kept"));
    EXPECT_FALSE(m_box.read(QStringLiteral("soft.dat")).contains("pw-kept"));

    // The next start of the program: settings anew, nobody to answer.
    m_ui.clearEvents();
    m_ui.setProxyLogin(std::nullopt);
    m_services.network().setSettings(proxy);
    run(photo(QStringLiteral("/demo")));
    EXPECT_TRUE(m_ui.events(QStringLiteral("proxy login")).isEmpty());
    EXPECT_EQ(result().albums->size(), 15);

    // The proxy's password changed: the saved one is refused, the person
    // asked once.
    ASSERT_TRUE(SaveProxyLogin(m_services.secrets(), proxyName, {QStringLiteral("cy"), QStringLiteral("old")}));
    m_ui.clearEvents();
    m_services.network().setSettings(proxy);
    run(photo(QStringLiteral("/demo")));
    EXPECT_EQ(m_ui.events(QStringLiteral("proxy login")), askedOnce);
    EXPECT_EQ(m_ui.textOf(StatusLine::Progress), QStringLiteral("代理服务器拒绝了登录"));
}

// A proxy address with a password in the program's settings file (written
// there by hand) is kept there without it: the login moves to the secret
// store when the program starts, and no later write puts it back.
TEST(ProxyPasswordInSettings, MovesToTheSecretStore)
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    Sandbox box;
    box.write(QStringLiteral("corvina.ini"), "[network]\nProxy=http://cy:s3cr%3At@proxy.example:3128\n");
    CookieJar cookies;
    Services services(box.path(), cookies);
    EXPECT_FALSE(box.read(QStringLiteral("corvina.ini")).contains("s3cr"))
        << box.read(QStringLiteral("corvina.ini")).toStdString();
    EXPECT_EQ(services.programSettings().network().proxyUrl, QStringLiteral("http://proxy.example:3128"));
    const auto saved = LookupProxyLogin(services.secrets(), QStringLiteral("proxy.example:3128"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->user, QStringLiteral("cy"));
    EXPECT_EQ(saved->password, QStringLiteral("s3cr:t"));

    NetworkSettings again = *ParseProxySetting(QStringLiteral("http://dd:other@proxy2.example:8080"));
    services.updateProgramSettings([&](ProgramSettings& s) { s.setNetwork(again); });
    EXPECT_FALSE(box.read(QStringLiteral("corvina.ini")).contains("other"));
    EXPECT_EQ(LookupProxyLogin(services.secrets(), QStringLiteral("proxy2.example:8080"))->password,
              QStringLiteral("other"));
    // On Windows the store is the user's own folder: nothing of the test stays there.
    services.secrets().forget(QStringLiteral("proxy proxy.example:3128"));
    services.secrets().forget(QStringLiteral("proxy proxy2.example:8080"));
    EXPECT_FALSE(LookupProxyLogin(services.secrets(), QStringLiteral("proxy.example:3128")));
}

TEST_F(ListRun, MemberHostAndAlbumKind)
{
    struct Case {
        bool member;
        bool subKindShown;
        int expectedKind;
    };
    for (const Case c : {Case{true, false, 1}, Case{true, true, 1}, Case{false, true, 2}, Case{false, false, -1}}) {
        SCOPED_TRACE(::testing::Message() << "member " << c.member << " shown " << c.subKindShown);
        m_ui.setSubKind(c.subKindShown, 2);
        run(c.member ? blog(QStringLiteral("blogdemo")) : photo(QStringLiteral("/hostonly")));
        EXPECT_EQ(result().owner.albumKind, c.expectedKind);
        EXPECT_EQ(result().owner.folder, c.member ? QStringLiteral("博客演示/") : QStringLiteral("hostonly/"));
        EXPECT_EQ(result().albums->size(), c.member ? 4 : 2);
    }
}

TEST_F(ListRun, ExtensionIniIsReadAtEveryRun)
{
    // With the per-member suffix pointing elsewhere the member address goes
    // to the main-host parser, which finds no member name on the page.
    test::WriteServiceIni(m_box.path(), 1);
    run(blog(QStringLiteral("blogdemo")));
    EXPECT_EQ(m_ui.messages().size(), 1);
    EXPECT_EQ(result().albums->size(), 0);

    test::WriteServiceIni(m_box.path(), server());
    run(blog(QStringLiteral("blogdemo")));
    EXPECT_EQ(m_ui.messages().size(), 1);
    EXPECT_EQ(result().albums->size(), 4);
}

TEST_F(ListRun, StopRequestEndsAfterTheAlbumHandedOver)
{
    // The button is pressed twice while the third album is being shown.
    m_ui.setHook([this](const QString& e) {
        if (e == QStringLiteral("added 2")) {
            EXPECT_FALSE(m_controller->onListButton(m_ui.listInput()));
            EXPECT_FALSE(m_controller->onListButton(m_ui.listInput()));
            EXPECT_EQ(m_controller->phase(), RunControl::Phase::StopRequested);
            EXPECT_EQ(m_ui.phaseOf(Run::List), RunPhase::Stopping);
        }
    });
    const QString address = photo(QStringLiteral("/demo"));
    run(address);
    EXPECT_EQ(result().albums->size(), 3);
    // The stopped run completes like any other, history included.
    EXPECT_EQ(m_ui.textOf(StatusLine::Phase), QStringLiteral("获取相册列表完成，共3个"));
    EXPECT_EQ(m_ui.phaseOf(Run::List), RunPhase::Idle);
    EXPECT_EQ(m_ui.listedAlbums(), 3); // the download button is on
    // Each press during the run reports it Stopping.
    EXPECT_EQ(m_ui.events(QStringLiteral("run list")),
              (QStringList{"run list running", "run list stopping", "run list stopping", "run list idle"}));
    EXPECT_EQ(storedHistory(), QStringList{address});

    // The member host stops the same way.
    m_ui.clearEvents();
    run(blog(QStringLiteral("blogdemo")));
    EXPECT_EQ(result().albums->size(), 3);
}

TEST_F(ListRun, ButtonBeforeStartUpAndThreadFailure)
{
    m_services.setReady(false);
    m_ui.setAddress(photo(QStringLiteral("/demo")));
    EXPECT_FALSE(m_controller->onListButton(m_ui.listInput()));
    EXPECT_TRUE(m_ui.events().isEmpty());
    EXPECT_EQ(m_controller->phase(), RunControl::Phase::Idle);

    m_services.setReady();
    m_controller->setFailThreadStartForTest(true);
    EXPECT_FALSE(m_controller->onListButton(m_ui.listInput()));
    EXPECT_EQ(m_ui.events(), (QStringList{"grid reset", "thumbs clear", "box |Create thread:GetListFunc failed."}));
    EXPECT_EQ(m_controller->phase(), RunControl::Phase::Idle);

    // The button works again afterwards.
    m_controller->setFailThreadStartForTest(false);
    EXPECT_TRUE(m_controller->onListButton(m_ui.listInput()));
    m_controller->wait();
    EXPECT_EQ(result().albums->size(), 15);
}

TEST_F(ListRun, SecondRunClearsBeforeReadingTheAddress)
{
    run(photo(QStringLiteral("/demo")));
    m_ui.clearEvents();
    // The run takes up the address with its busy state; by then the grid,
    // the thumbnails and the album list are empty.
    int albumsAtFirstUse = -1;
    m_ui.setHook([&](const QString& e) {
        if (e == BusyEvents().constFirst() && albumsAtFirstUse < 0)
            albumsAtFirstUse = result().albums->size();
    });
    run(photo(QStringLiteral("/hostonly")));
    const QStringList events = m_ui.events();
    ASSERT_GE(events.size(), 3);
    EXPECT_EQ(events.mid(0, 3), (QStringList{"grid reset", "thumbs clear", BusyEvents().constFirst()}));
    EXPECT_EQ(albumsAtFirstUse, 0);
    EXPECT_EQ(result().albums->titles(), (QStringList{"只有主机名甲", "只有主机名乙"}));
}

TEST_F(ListRun, DestroyingTheControllerStopsAndJoinsARun)
{
    server().setLatency(150);
    m_ui.setAddress(photo(QStringLiteral("/demo")));
    ASSERT_TRUE(m_controller->onListButton(m_ui.listInput()));
    ASSERT_TRUE(test::waitFor([this] { return !m_ui.addedIndices().empty(); }));
    const qsizetype requestsBefore = server().requestLog().count('\n');
    m_controller.reset();
    // The run ends at the parser's next checkpoint: the album being handed
    // over, then idle and history; a handful of requests at most.
    EXPECT_LE(server().requestLog().count('\n') - requestsBefore, 3);
    server().setLatency(0);
    EXPECT_LT(m_ui.addedIndices().size(), 15u);
    EXPECT_EQ(m_ui.phaseOf(Run::List), RunPhase::Idle);
}

} // namespace
} // namespace corvina
