// corvina-cli login: the login in a real Chromium (headless, its DevTools on
// the pipe) against the stand-in's login page, and the ways it fails.

#include "support/clirunner.h"
#include "support/qstringprinter.h"
#include "support/serviceini.h"

#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUrl>

#include <vector>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::CliResult;
using test::RunCli;
using test::Sandbox;

// The service under the names a browser keeps cookies for.
QString SvcIni(quint16 port, const QString& loginPage)
{
    return QStringLiteral("[网易相册]\n"
                          "主站=photo.svc.localhost:%1\n"
                          "个人站后缀=.blog.svc.localhost:%1\n"
                          "图片站A=ph.svc.localhost:%1\n"
                          "图片站B=bimg.svc.localhost:%1\n"
                          "静态站=bst.svc.localhost:%1\n"
                          "登录页=%2\n")
        .arg(port)
        .arg(loginPage);
}

QString BrowserArguments()
{
    // Chromium refuses to run as root inside its sandbox.
    QString args = QStringLiteral("--headless=new --password-store=basic");
#ifndef Q_OS_WIN
    if (geteuid() == 0)
        args += QStringLiteral(" --no-sandbox");
#endif
    return args;
}

class CliLogin : public test::CliTest {
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        qputenv("CORVINA_BROWSER_ARGS", BrowserArguments().toUtf8());
        qputenv("CORVINA_BROWSER_ANSWER_SECONDS", "3");
    }
    void TearDown() override
    {
        qunsetenv("CORVINA_BROWSER_ARGS");
        qunsetenv("CORVINA_BROWSER_ANSWER_SECONDS");
    }

    // The login page of the INI; a person would fill the form, this one
    // logs in by its address and closes its own window afterwards.
    void useLoginPage(const QString& loginPage)
    {
        m_app.write(QStringLiteral("下载器扩展设置.ini"), SvcIni(server().port(), loginPage).toUtf8());
    }
    QString loginUrl(const QString& query) const
    {
        return QStringLiteral("http://login.svc.localhost:%1/login?%2").arg(server().port()).arg(query);
    }
    CliResult cli(const QStringList& args) const
    {
        return RunCli(QStringList{QStringLiteral("--app-folder"), m_app.path()} + args, m_app.path());
    }
    static bool haveChromium() { return !QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty(); }
};

TEST_F(CliLogin, BrowserLoginKeepsOnlyTheServiceCookiesAndThePrivateAlbumDownloads)
{
    if (!haveChromium())
        GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    // The way to the login page passes another site, which sets a cookie of
    // its own: the jar must not get it.
    const QString login = loginUrl(QStringLiteral("user=demo&pass=demo&remember=1&close=1"));
    const QString elsewhere =
        QStringLiteral("http://elsewhere.localhost:%1/fx/setcookie?name=FOREIGN&value=x&max_age=600&to=%2")
            .arg(server().port())
            .arg(QString::fromLatin1(QUrl::toPercentEncoding(login)));
    useLoginPage(QStringLiteral("http://login.svc.localhost:%1/fx/redirect?to=%2")
                     .arg(server().port())
                     .arg(QString::fromLatin1(QUrl::toPercentEncoding(elsewhere))));
    const CliResult login1 = cli({QStringLiteral("login")});
    ASSERT_EQ(login1.exitCode, 0) << login1.err.toStdString();
    EXPECT_TRUE(login1.out.join(u'\n').contains(QStringLiteral("取得 2 个 Cookie")))
        << login1.out.join(u'\n').toStdString();

    const QString jar = QString::fromUtf8(m_app.read(QStringLiteral("cookies.txt")));
    EXPECT_TRUE(jar.contains(QStringLiteral(".svc.localhost\tTRUE\t/\tFALSE\t"))) << jar.toStdString();
    EXPECT_TRUE(jar.contains(QStringLiteral("photo.svc.localhost\tFALSE\t/\tFALSE\t"))) << jar.toStdString();
    EXPECT_FALSE(jar.contains(QStringLiteral("FOREIGN"))) << jar.toStdString();
    EXPECT_EQ(jar.count(u'\n'), 3) << jar.toStdString();
    EXPECT_EQ(QFile::permissions(m_app.file(QStringLiteral("cookies.txt"))) & 0x0077, 0);

    // --status names them without their values.
    const CliResult status = cli({QStringLiteral("login"), QStringLiteral("--status")});
    EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
    const QString printed = status.out.join(u'\n');
    EXPECT_TRUE(printed.contains(QStringLiteral("photo.svc.localhost\t/\tNTES_SESS\t20"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("corvina-demo-session"))) << printed.toStdString();

    Sandbox save;
    const CliResult download =
        cli({QStringLiteral("download"), QStringLiteral("http://photo.svc.localhost:%1/demo").arg(server().port()),
             QStringLiteral("--albums"), QStringLiteral("5"), QStringLiteral("--save"), save.path()});
    EXPECT_EQ(download.exitCode, 0) << download.err.toStdString();
    for (const char* name : {"私密1.jpg", "私密2.jpg", "私密3.jpg"})
        EXPECT_TRUE(QFile::exists(save.path() + QStringLiteral("demo/私密相册/") + QString::fromUtf8(name))) << name;
}

TEST_F(CliLogin, TheChromiumStoreOfABrowserThatLoggedInIsImported)
{
    if (!haveChromium())
        GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    // A browser that logged in and was closed (the program's own profile,
    // written with the basic password store: values "v10"). Remembered: a
    // session cookie ends with the browser's last window.
    useLoginPage(loginUrl(QStringLiteral("user=demo&pass=demo&remember=1&close=1")));
    ASSERT_EQ(cli({QStringLiteral("login")}).exitCode, 0);
    const QString profile = m_app.path() + QStringLiteral("browser-profile");

    Sandbox other;
    other.write(QStringLiteral("下载器扩展设置.ini"), SvcIni(server().port(), loginUrl({})).toUtf8());
    const CliResult r = RunCli({QStringLiteral("--app-folder"), other.path(), QStringLiteral("login"),
                                QStringLiteral("--from"), QStringLiteral("chromium:") + profile},
                               other.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.join(u'\n').contains(QStringLiteral("导入 2 个 Cookie"))) << r.out.join(u'\n').toStdString();
    const QString jar = QString::fromUtf8(other.read(QStringLiteral("cookies.txt")));
    EXPECT_TRUE(jar.contains(QStringLiteral("photo.svc.localhost\tFALSE\t/\tFALSE\t1"))) << jar.toStdString();
    EXPECT_TRUE(jar.contains(QStringLiteral("\tNTES_SESS\tcorvina-demo-session-7f3a\n"))) << jar.toStdString();
    // The user's profile was only read: the browser's files are as they were.
    EXPECT_FALSE(QFile::exists(profile + QStringLiteral("/Default/Cookies-wal")));

    Sandbox save;
    const CliResult download =
        RunCli({QStringLiteral("--app-folder"), other.path(), QStringLiteral("download"),
                QStringLiteral("http://photo.svc.localhost:%1/demo").arg(server().port()), QStringLiteral("--albums"),
                QStringLiteral("5"), QStringLiteral("--save"), save.path()},
               other.path());
    EXPECT_EQ(download.exitCode, 0) << download.err.toStdString();
    EXPECT_TRUE(QFile::exists(save.path() + QStringLiteral("demo/私密相册/私密1.jpg")));
}

#ifndef Q_OS_WIN
TEST_F(CliLogin, TheFirefoxStoreIsReadWhileFirefoxRunsAndAfterItEnded)
{
    const QString firefox = QStandardPaths::findExecutable(QStringLiteral("firefox-esr"));
    if (firefox.isEmpty())
        GTEST_SKIP() << "firefox-esr is not installed (Debian package firefox-esr)";
    useLoginPage(loginUrl({}));
    Sandbox home;
    Sandbox profile;
    // The session store every second (not every 15 s).
    profile.write(QStringLiteral("user.js"), "user_pref(\"browser.sessionstore.interval\", 1000);\n");
    QProcess browser;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    browser.setProcessEnvironment(env);
    browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    browser.setStandardOutputFile(QProcess::nullDevice());
    // A remembered login (persistent: cookies.sqlite and its -wal) and a
    // session cookie of the main host (the session store only).
    browser.start(
        firefox,
        {QStringLiteral("--headless"), QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile.path(),
         loginUrl(QStringLiteral("user=demo&pass=demo&remember=1")),
         QStringLiteral("http://photo.svc.localhost:%1/fx/setcookie?name=ONLYSESSION&value=s").arg(server().port())});
    ASSERT_TRUE(browser.waitForStarted());
    const QString from = QStringLiteral("firefox:") + profile.path();
    CliResult running;
    const bool both = test::waitFor(
        [&] {
            running = cli({QStringLiteral("login"), QStringLiteral("--from"), from});
            const QString jar = QString::fromUtf8(m_app.read(QStringLiteral("cookies.txt")));
            return running.exitCode == 0 && jar.contains(QStringLiteral("ONLYSESSION")) &&
                   jar.contains(QStringLiteral("\tNTES_SESS\t"));
        },
        std::chrono::seconds(40));
    EXPECT_TRUE(both) << running.err.toStdString() << m_app.read(QStringLiteral("cookies.txt")).toStdString();
    // The session cookie is kept as one (expiry 0); the persistent one in seconds.
    const QString jar = QString::fromUtf8(m_app.read(QStringLiteral("cookies.txt")));
    EXPECT_TRUE(jar.contains(QStringLiteral("photo.svc.localhost\tFALSE\t/\tFALSE\t0\tONLYSESSION\ts")))
        << jar.toStdString();
    EXPECT_TRUE(jar.contains(QStringLiteral(".svc.localhost\tTRUE\t/\tFALSE\t1"))) << jar.toStdString();

    browser.terminate();
    ASSERT_TRUE(browser.waitForFinished(30000));
    m_app.write(QStringLiteral("cookies.txt"), "");
    const CliResult after = cli({QStringLiteral("login"), QStringLiteral("--from"), from});
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_TRUE(m_app.read(QStringLiteral("cookies.txt")).contains("\tNTES_SESS\tcorvina-demo-session-7f3a"));

    // The imported login opens the private album.
    Sandbox save;
    const CliResult download =
        cli({QStringLiteral("download"), QStringLiteral("http://photo.svc.localhost:%1/demo").arg(server().port()),
             QStringLiteral("--albums"), QStringLiteral("5"), QStringLiteral("--save"), save.path()});
    EXPECT_EQ(download.exitCode, 0) << download.err.toStdString();
    EXPECT_TRUE(QFile::exists(save.path() + QStringLiteral("demo/私密相册/私密3.jpg")));
}
#endif

TEST_F(CliLogin, DamagedStoresAreSaidAndTheJarStaysAsItWas)
{
    const QByteArray before = "# Netscape HTTP Cookie File\n.svc.localhost\tTRUE\t/\tFALSE\t0\tOLD\tkept\n";
    Sandbox firefox;
    firefox.write(QStringLiteral("prefs.js"), "");
    firefox.write(QStringLiteral("cookies.sqlite"), QByteArray("SQLite format 3") + QByteArray(4096, '\x5a'));
    Sandbox chromium; // a profile folder whose parent has no Local State
    chromium.write(QStringLiteral("Preferences"), "{}");
    chromium.write(QStringLiteral("Cookies"), QByteArray(3000, '\x01'));
    Sandbox notAProfile;
    struct Case {
        QString from;
        QString said;
    };
    const Case cases[] = {
        {QStringLiteral("firefox:") + firefox.path(), QStringLiteral("已损坏")},
        {QStringLiteral("chromium:") + chromium.path(), QStringLiteral("已损坏")},
        {QStringLiteral("firefox:") + notAProfile.path(), QStringLiteral("不是 Firefox 的配置文件")},
        {QStringLiteral("opera"), QStringLiteral("不认识的浏览器")},
    };
    useLoginPage(loginUrl({}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from.toStdString());
        m_app.write(QStringLiteral("cookies.txt"), before);
        const CliResult r = cli({QStringLiteral("login"), QStringLiteral("--from"), c.from});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        EXPECT_EQ(m_app.read(QStringLiteral("cookies.txt")), before);
    }
}

TEST_F(CliLogin, WithoutAPipeTheLoginGoesOverALoopbackPort)
{
    if (!haveChromium())
        GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    qputenv("CORVINA_BROWSER_NO_PIPE", "1");
    const auto restore = qScopeGuard([] { qunsetenv("CORVINA_BROWSER_NO_PIPE"); });
    useLoginPage(loginUrl(QStringLiteral("user=demo&pass=demo&close=1")));
    const CliResult r = cli({QStringLiteral("login")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.join(u'\n').contains(QStringLiteral("取得 2 个 Cookie"))) << r.out.join(u'\n').toStdString();
    // The port's note in the profile goes with the browser.
    EXPECT_FALSE(QFile::exists(m_app.path() + QStringLiteral("browser-profile/DevToolsActivePort")));
}

TEST_F(CliLogin, SessionCookiesOfAWindowClosedAfterTheLoginAreKept)
{
    if (!haveChromium())
        GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    useLoginPage(loginUrl(QStringLiteral("user=demo&pass=demo&close=1")));
    const CliResult r = cli({QStringLiteral("login"), QStringLiteral("--browser"), QStringLiteral("chromium")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString jar = QString::fromUtf8(m_app.read(QStringLiteral("cookies.txt")));
    // Expiry 0: a session cookie, as the browser held it.
    EXPECT_TRUE(jar.contains(QStringLiteral("photo.svc.localhost\tFALSE\t/\tFALSE\t0\tNTES_SESS\t")))
        << jar.toStdString();
}

QString FakeBrowser()
{
#ifdef Q_OS_WIN
    return QStringLiteral(CORVINA_BINARY_DIR "/bin/fake_browser.exe");
#else
    return QStringLiteral(CORVINA_BINARY_DIR "/bin/fake_browser");
#endif
}

TEST_F(CliLogin, ThePipeOfThisPlatformCarriesTheLogin)
{
    // The stand-in browser takes the pipe where this platform gives it
    // (descriptors 3 and 4, or the handles named on its command line).
    qunsetenv("CORVINA_BROWSER_ARGS");
    useLoginPage(loginUrl({}));
    const CliResult r = cli({QStringLiteral("login"), QStringLiteral("--browser"), FakeBrowser()});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.join(u'\n').contains(QStringLiteral("取得 1 个 Cookie"))) << r.out.join(u'\n').toStdString();
    const QString jar = QString::fromUtf8(m_app.read(QStringLiteral("cookies.txt")));
    EXPECT_TRUE(jar.contains(QStringLiteral(".svc.localhost\tTRUE\t/\tFALSE\t0\tNTES_SESS\tcorvina-demo-session-7f3a")))
        << jar.toStdString();
    EXPECT_FALSE(jar.contains(QStringLiteral("OTHER"))) << jar.toStdString();

    // The session it handed over opens the private album.
    Sandbox save;
    const CliResult download =
        cli({QStringLiteral("download"), QStringLiteral("http://photo.svc.localhost:%1/demo").arg(server().port()),
             QStringLiteral("--albums"), QStringLiteral("5"), QStringLiteral("--save"), save.path()});
    EXPECT_EQ(download.exitCode, 0) << download.err.toStdString();
    EXPECT_TRUE(QFile::exists(save.path() + QStringLiteral("demo/私密相册/私密1.jpg")));
}

TEST_F(CliLogin, AFailedLoginSaysWhyAndLeavesTheJarAsItWas)
{
    const QByteArray before = "# Netscape HTTP Cookie File\n.svc.localhost\tTRUE\t/\tFALSE\t0\tOLD\tkept\n";
    Sandbox tools;
    // A "browser" that starts and never says a word on the pipe.
    tools.write(QStringLiteral("silent"), "#!/bin/sh\nexec sleep 60\n");
    QFile::setPermissions(tools.file(QStringLiteral("silent")), QFile::ReadOwner | QFile::ExeOwner);
    tools.write(QStringLiteral("ends"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(tools.file(QStringLiteral("ends")), QFile::ReadOwner | QFile::ExeOwner);
    struct Case {
        QString browser;
        QByteArray arguments; // CORVINA_BROWSER_ARGS
        QString said;
    };
    std::vector<Case> cases = {
        {QStringLiteral("/nonexistent/chrome"), {}, QStringLiteral("浏览器程序不存在或不能运行")},
        {FakeBrowser(), "--fake-silent", QStringLiteral("没有应答")},
        {FakeBrowser(), "--fake-exit", QStringLiteral("启动后立即结束")},
    };
#ifndef Q_OS_WIN // a program that is not a browser at all
    cases.push_back({tools.file(QStringLiteral("silent")), {}, QStringLiteral("没有应答")});
    cases.push_back({tools.file(QStringLiteral("ends")), {}, QStringLiteral("启动后立即结束")});
#endif
    useLoginPage(loginUrl(QStringLiteral("user=demo&pass=demo&close=1")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.browser.toStdString());
        m_app.write(QStringLiteral("cookies.txt"), before);
        qputenv("CORVINA_BROWSER_ARGS", c.arguments);
        const CliResult r = cli({QStringLiteral("login"), QStringLiteral("--browser"), c.browser});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        EXPECT_EQ(m_app.read(QStringLiteral("cookies.txt")), before);
    }
}

TEST_F(CliLogin, ALoginPageThatIsNotFollowedByALoginStoresNothing)
{
    if (!haveChromium())
        GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    // The wrong password: the form again, no cookie; the page is closed by
    // the stand-in's fixture after a moment.
    useLoginPage(QStringLiteral("http://login.svc.localhost:%1/welcome?close=1").arg(server().port()));
    const CliResult r = cli({QStringLiteral("login")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("没有取得网站的 Cookie"))) << r.err.toStdString();
    EXPECT_FALSE(m_app.read(QStringLiteral("cookies.txt")).contains("NTES_SESS"));
}

} // namespace
} // namespace corvina

namespace corvina {
namespace {

class CliLoginLapse : public test::CliTest {
protected:
    void jar(const QByteArray& lines) const
    {
        m_app.write(QStringLiteral("cookies.txt"), "# Netscape HTTP Cookie File\n" + lines);
    }
    CliResult downloadPrivate() const
    {
        // Album row 5: the private album, which needs the login cookie.
        return RunCli({QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("download"),
                       photo(QStringLiteral("/demo")), QStringLiteral("--albums"), QStringLiteral("5"),
                       QStringLiteral("--save"), m_save.path()},
                      m_app.path());
    }
    Sandbox m_save;
};

const QByteArray kLoggedIn = "photo.localhost\tFALSE\t/\tFALSE\t0\tNTES_SESS\tcorvina-demo-session-7f3a\n";

TEST_F(CliLoginLapse, AnAlbumReadBeforeThatNeedsTheLoginAgainEndsWithStatusFive)
{
    jar(kLoggedIn);
    ASSERT_EQ(downloadPrivate().exitCode, 0);
    // The service ended the session: the cookie is no longer there.
    jar({});
    const CliResult r = downloadPrivate();
    EXPECT_EQ(r.exitCode, 5) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("登录已失效"))) << r.err.toStdString();
    // What to do is said with it.
    EXPECT_TRUE(r.out.join(u'\n').contains(QStringLiteral("corvina-cli login"))) << r.out.join(u'\n').toStdString();
}

TEST_F(CliLoginLapse, AnExpiredStoredLoginEndsWithStatusFiveAndANeverLoggedInOneDoesNot)
{
    // Expired in 1970: the jar does not send it, the file still tells of it.
    jar("photo.localhost\tFALSE\t/\tFALSE\t1000\tNTES_SESS\tcorvina-demo-session-7f3a\n");
    const CliResult status =
        RunCli({QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("login"), QStringLiteral("--status")},
               m_app.path());
    EXPECT_EQ(status.exitCode, 5);
    EXPECT_TRUE(status.out.join(u'\n').contains(QStringLiteral("NTES_SESS\t已于 1970-01-01T00:16:40Z 过期")))
        << status.out.join(u'\n').toStdString();
    jar("photo.localhost\tFALSE\t/\tFALSE\t1000\tNTES_SESS\tcorvina-demo-session-7f3a\n");
    const CliResult expired = downloadPrivate();
    EXPECT_EQ(expired.exitCode, 5) << expired.err.toStdString();
    // Never logged in: a private album is only unreadable, not a lapse.
    Sandbox fresh;
    test::WriteServiceIni(fresh.path(), server());
    const CliResult never = RunCli({QStringLiteral("--app-folder"), fresh.path(), QStringLiteral("download"),
                                    photo(QStringLiteral("/demo")), QStringLiteral("--albums"), QStringLiteral("5"),
                                    QStringLiteral("--save"), m_save.path()},
                                   fresh.path());
    EXPECT_NE(never.exitCode, 5);
    EXPECT_FALSE(never.err.contains(QStringLiteral("登录已失效"))) << never.err.toStdString();
}

TEST_F(CliLoginLapse, AWatchRunAfterTheStoredLoginExpiredEndsWithStatusFive)
{
    auto run = [this](const QStringList& args) {
        return RunCli(QStringList{QStringLiteral("--app-folder"), m_app.path()} + args, m_app.path());
    };
    ASSERT_EQ(run({QStringLiteral("watch"), QStringLiteral("add"), photo(QStringLiteral("/demo")),
                   QStringLiteral("--save"), m_save.path()})
                  .exitCode,
              0);
    jar("photo.localhost\tFALSE\t/\tFALSE\t1000\tNTES_SESS\tcorvina-demo-session-7f3a\n");
    const CliResult r = run({QStringLiteral("watch"), QStringLiteral("run")});
    EXPECT_EQ(r.exitCode, 5) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("登录已失效"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("corvina-cli login"))) << r.err.toStdString();
}

} // namespace
} // namespace corvina
