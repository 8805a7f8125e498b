// corvina-cli through real squid: with nothing set in the program the
// system's proxy (here the environment, read through libproxy) carries
// every page and picture; --proxy chooses another way for one run; a proxy
// that is gone or wants a login stops the run with its own message.

#include "settings/secretstore.h"
#include "support/clirunner.h"
#include "support/qstringprinter.h"
#include "support/realpart.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::CliResult;
using test::RealPart;
using test::Sandbox;

// The stand-in's names the demo member's pages and pictures use (squid
// does not resolve *.localhost itself).
QString StandinHosts()
{
    QStringList hosts{QStringLiteral("photo.localhost"), QStringLiteral("bst.localhost"),
                      QStringLiteral("login.localhost"), QStringLiteral("img.bimg.localhost")};
    for (int i = 0; i <= 20; ++i)
        hosts << QStringLiteral("img%1.ph.localhost").arg(i) << QStringLiteral("img%1.bimg.localhost").arg(i);
    return hosts.join(QLatin1Char(','));
}

RealPart& Squid(bool login)
{
    static RealPart open(QStringLiteral("squid"), {QStringLiteral("--hosts"), StandinHosts()});
    static RealPart guarded(QStringLiteral("squid"), {QStringLiteral("--hosts"), StandinHosts(),
                                                      QStringLiteral("--auth"), QStringLiteral("bo:pa55")});
    return login ? guarded : open;
}

QString ProxyAddress(const RealPart& squid, const QString& login = {})
{
    return QStringLiteral("http://") + login + QStringLiteral("127.0.0.1:") + QString::number(squid.port());
}

// The picture names a run saved below folder.
QStringList SavedPictures(const QString& folder)
{
    QStringList names;
    QDir dir(folder);
    for (const QString& album : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& file : QDir(dir.filePath(album)).entryList({QStringLiteral("*.jpg")}, QDir::Files))
            names << album + QLatin1Char('/') + file;
    return names;
}

class CliProxy : public test::CliTest {
protected:
    // The stand-in's log without its own control requests.
    static QList<QJsonObject> Requests()
    {
        QList<QJsonObject> entries;
        for (const QByteArray& line : server().requestLog().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (!entry.isEmpty() && entry.value(QStringLiteral("host")).toString() != u"control.localhost")
                entries << entry;
        }
        return entries;
    }

protected:
    void SetUp() override
    {
        test::CliTest::SetUp();
        if (!Squid(false).ok())
            GTEST_SKIP() << Squid(false).skipReason().toStdString();
    }
    CliResult run(const QStringList& args) const
    {
        return test::RunCli(QStringList{QStringLiteral("--app-folder"), m_app.path()} + args, m_app.path());
    }
    CliResult download(const QStringList& extra) const
    {
        return run(QStringList{QStringLiteral("download"), photo(QStringLiteral("/demo")), QStringLiteral("--albums"),
                               QStringLiteral("1"), QStringLiteral("--save"), m_save.path()} +
                   extra);
    }
    Sandbox m_save;
};

TEST_F(CliProxy, TheSystemProxyCarriesEveryPageAndPictureAndNoneGoesDirect)
{
    qputenv("http_proxy", ProxyAddress(Squid(false)).toUtf8());
    const auto unset = qScopeGuard([] { qunsetenv("http_proxy"); });
    server().clearLog();
    const CliResult through = download({});
    ASSERT_EQ(through.exitCode, 0) << through.err.toStdString();
    const QStringList saved = SavedPictures(m_save.path() + QStringLiteral("demo"));
    ASSERT_FALSE(saved.isEmpty());
    const QString log = Squid(false).accessLogWith(QStringLiteral(".jpg"));
    EXPECT_TRUE(log.contains(QStringLiteral("GET ") + photo(QStringLiteral("/demo")))) << log.toStdString();
    // Every picture the stand-in served went through squid.
    int pictures = 0;
    for (const QJsonObject& entry : Requests()) {
        const QString host = entry.value(QStringLiteral("host")).toString();
        if (host.startsWith(QStringLiteral("img"))) {
            ++pictures;
            const QString target = entry.value(QStringLiteral("target")).toString();
            EXPECT_TRUE(log.contains(QStringLiteral("http://") + host)) << host.toStdString();
            EXPECT_TRUE(log.contains(target)) << target.toStdString();
        }
    }
    EXPECT_EQ(pictures, saved.size());

    // --proxy none: direct, the environment notwithstanding.
    QDir(m_save.path()).removeRecursively();
    QDir().mkpath(m_save.path());
    const qsizetype before = Squid(false).accessLog().size();
    const CliResult direct = download({QStringLiteral("--proxy"), QStringLiteral("none")});
    EXPECT_EQ(direct.exitCode, 0) << direct.err.toStdString();
    EXPECT_EQ(SavedPictures(m_save.path() + QStringLiteral("demo")), saved);
    EXPECT_EQ(Squid(false).accessLog().size(), before);
}

TEST_F(CliProxy, AProxyThatIsGoneOrWantsALoginStopsTheRunWithItsMessage)
{
    const QString gone = [] {
        RealPart listener(QStringLiteral("silent"));
        return QStringLiteral("127.0.0.1:%1").arg(listener.port());
    }();
    struct Case {
        QString proxy;
        QString message;
    };
    QList<Case> cases{{QStringLiteral("http://") + gone, QStringLiteral("无法连接代理服务器 ") + gone}};
    if (Squid(true).ok()) {
        cases << Case{ProxyAddress(Squid(true)), QStringLiteral("代理服务器需要登录")}
              << Case{ProxyAddress(Squid(true), QStringLiteral("bo:wrong@")), QStringLiteral("代理服务器拒绝了登录")};
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proxy.toStdString());
        server().clearLog();
        const CliResult r =
            run({QStringLiteral("list"), photo(QStringLiteral("/demo")), QStringLiteral("--proxy"), c.proxy});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, QStringLiteral("corvina-cli: ") + c.message + QLatin1Char('\n'));
        EXPECT_FALSE(r.err.contains(QStringLiteral("wrong")));
        EXPECT_EQ(r.out.value(r.out.size() - 1), QStringLiteral("获取相册列表未完成，已取得0个"));
        EXPECT_TRUE(Requests().isEmpty()); // nothing went around the proxy
    }
    if (Squid(true).ok()) {
        const CliResult r = run({QStringLiteral("list"), photo(QStringLiteral("/demo")), QStringLiteral("--proxy"),
                                 ProxyAddress(Squid(true), QStringLiteral("bo:pa55@"))});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.value(r.out.size() - 1), QStringLiteral("获取相册列表完成，共15个"));
    }

    // A picture the proxy stops ends the run at once, not one failure per
    // picture: the list came direct, the pictures go through a proxy that
    // is gone (the bypass list sends the pages around it).
    QFile ini(m_app.file(QStringLiteral("corvina.ini")));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(QStringLiteral("\n[network]\nProxy=http://%1\nBypass=photo.localhost\n").arg(gone).toUtf8());
    ini.close();
    const CliResult stopped = download({});
    EXPECT_EQ(stopped.exitCode, 1) << stopped.err.toStdString();
    EXPECT_TRUE(stopped.err.contains(QStringLiteral("无法连接代理服务器 ") + gone)) << stopped.err.toStdString();
    EXPECT_FALSE(stopped.out.join(u'\n').contains(QStringLiteral("下载失败"))) << stopped.out.join(u'\n').toStdString();
    EXPECT_TRUE(SavedPictures(m_save.path() + QStringLiteral("demo")).isEmpty());
}

// Every file below folder that holds text.
QStringList FilesHolding(const QString& folder, const QByteArray& text)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << file.fileName();
    }
    return found;
}

// A proxy's password, whether given on the command line or written into
// the settings by hand, is used but never shown and never written into the
// program folder: a password in the settings moves to the secret store
// (here the user's own file: no desktop store), from where the next run
// takes it.
TEST_F(CliProxy, AProxyPasswordIsUsedButNeverShownOrWrittenInClear)
{
    if (!Squid(true).ok())
        GTEST_SKIP() << Squid(true).skipReason().toStdString();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // no desktop store: the user's own file
    qunsetenv("XDG_RUNTIME_DIR");
    Sandbox state;
    const QByteArray oldState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", oldState); });
    const QByteArray password = "pa55";

    const CliResult given =
        download({QStringLiteral("--proxy"), ProxyAddress(Squid(true), QStringLiteral("bo:pa55@"))});
    EXPECT_EQ(given.exitCode, 0) << given.err.toStdString();
    EXPECT_FALSE(given.out.join(u'\n').toUtf8().contains(password));
    EXPECT_FALSE(given.err.toUtf8().contains(password));
    EXPECT_FALSE(SavedPictures(m_save.path() + QStringLiteral("demo")).isEmpty());
    EXPECT_EQ(FilesHolding(m_app.path(), password), QStringList());

    QFile ini(m_app.file(QStringLiteral("corvina.ini")));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("\n[network]\nProxy=" + ProxyAddress(Squid(true), QStringLiteral("bo:pa55@")).toUtf8() + "\n");
    ini.close();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        // The first run finds the password in the settings, the second in the store.
        const CliResult r = this->run({QStringLiteral("list"), photo(QStringLiteral("/demo"))});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.value(r.out.size() - 1), QStringLiteral("获取相册列表完成，共15个"));
        EXPECT_FALSE(r.out.join(u'\n').toUtf8().contains(password));
        EXPECT_FALSE(r.err.toUtf8().contains(password));
        EXPECT_EQ(FilesHolding(m_app.path(), password), QStringList());
    }
    // The store's file holds it and is the user's alone.
    SecretStore store(state.file(QStringLiteral("corvina")), SecretStore::Desktop::Never);
    const auto saved = LookupProxyLogin(store, QStringLiteral("127.0.0.1:%1").arg(Squid(true).port()));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->password, QString::fromLatin1(password));
    EXPECT_EQ(QFile::permissions(store.filePath()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// corvina-cli under a private D-Bus session with dconf, as a desktop has
// it, after GNOME's proxy settings were set by the gsettings commands
// ("schema key value" each); the environment's proxies removed. Exit 77:
// the settings could not be set (the caller skips).
struct GnomeRun {
    int exitCode = -1;
    QString err;
};
GnomeRun RunUnderGnome(const QString& appFolder, const QStringList& settings, const QStringList& args)
{
    Sandbox home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral(".config"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    env.insert(QStringLiteral("DESKTOP_SESSION"), QStringLiteral("gnome"));
    QString script;
    for (const QString& setting : settings)
        script += QStringLiteral("gsettings set %1 && ").arg(setting);
    script += QStringLiteral("true || exit 77; exec \"$0\" \"$@\"");
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.setWorkingDirectory(appFolder);
    cli.start(QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")),
              QStringList{QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                          QStringLiteral(CORVINA_BINARY_DIR "/bin/corvina-cli"), QStringLiteral("--app-folder"),
                          appFolder} +
                  args);
    if (!cli.waitForFinished(60000))
        return {};
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardError())};
}

bool CanRunUnderGnome(QString* why)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) {
        *why = QStringLiteral("dbus-run-session or gsettings is missing (Debian: dbus, libglib2.0-bin, dconf-service)");
        return false;
    }
    return true;
}

// With nothing set in the program, a proxy set only in GNOME's settings is
// the system's proxy: libproxy reads it through its gsettings plugin.
TEST_F(CliProxy, GnomeSettingsAreTheSystemProxy)
{
    QString why;
    if (!CanRunUnderGnome(&why))
        GTEST_SKIP() << why.toStdString();
    const GnomeRun r = RunUnderGnome(m_app.path(),
                                     {QStringLiteral("org.gnome.system.proxy mode manual"),
                                      QStringLiteral("org.gnome.system.proxy ignore-hosts \"[]\""),
                                      QStringLiteral("org.gnome.system.proxy.http host 127.0.0.1"),
                                      QStringLiteral("org.gnome.system.proxy.http port %1").arg(Squid(false).port())},
                                     {QStringLiteral("list"), photo(QStringLiteral("/demo"))});
    if (r.exitCode == 77)
        GTEST_SKIP() << "GNOME's proxy settings could not be set: " << r.err.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString member = photo(QStringLiteral("/demo"));
    EXPECT_TRUE(Squid(false).accessLogWith(member).contains(QStringLiteral("GET ") + member));
}

// GNOME's automatic configuration: a PAC script the stand-in serves names
// squid for the stand-in's hosts; libproxy fetches and runs it (its webkit
// plugin), and a download goes through squid, every picture of it.
TEST_F(CliProxy, AnAutomaticConfigurationScriptChoosesTheProxy)
{
    QString why;
    if (!CanRunUnderGnome(&why))
        GTEST_SKIP() << why.toStdString();
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/libproxy/0.4.18/modules/pacrunner_webkit.so")) &&
        QDir(QStringLiteral("/usr/lib/x86_64-linux-gnu/libproxy")).exists())
        GTEST_SKIP() << "libproxy has no PAC runner here (Debian: libproxy1-plugin-webkit)";
    const int standinPort = QUrl(photo(QStringLiteral("/"))).port();
    const QString pac =
        QStringLiteral("http://127.0.0.1:%1/proxy.pac?proxy=127.0.0.1:%2").arg(standinPort).arg(Squid(false).port());
    server().clearLog();
    const GnomeRun r =
        RunUnderGnome(m_app.path(),
                      {QStringLiteral("org.gnome.system.proxy mode auto"),
                       QStringLiteral("org.gnome.system.proxy ignore-hosts \"[]\""),
                       QStringLiteral("org.gnome.system.proxy autoconfig-url '%1'").arg(pac)},
                      {QStringLiteral("download"), photo(QStringLiteral("/demo")), QStringLiteral("--albums"),
                       QStringLiteral("1"), QStringLiteral("--save"), m_save.path()});
    if (r.exitCode == 77)
        GTEST_SKIP() << "GNOME's proxy settings could not be set: " << r.err.toStdString();
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList saved = SavedPictures(m_save.path() + QStringLiteral("demo"));
    ASSERT_FALSE(saved.isEmpty());
    const QString log = Squid(false).accessLogWith(QStringLiteral(".jpg"));
    EXPECT_TRUE(log.contains(QStringLiteral("GET ") + photo(QStringLiteral("/demo")))) << log.toStdString();
    int pictures = 0;
    bool pacFetched = false;
    for (const QJsonObject& entry : Requests()) {
        const QString host = entry.value(QStringLiteral("host")).toString();
        const QString target = entry.value(QStringLiteral("target")).toString();
        pacFetched = pacFetched || target.startsWith(QStringLiteral("/proxy.pac"));
        if (host.startsWith(QStringLiteral("img"))) {
            ++pictures;
            const QString through = QStringLiteral("GET http://%1:%2%3").arg(host).arg(standinPort).arg(target);
            EXPECT_TRUE(log.contains(through)) << through.toStdString();
        }
    }
    EXPECT_TRUE(pacFetched);
    EXPECT_EQ(pictures, saved.size());
}

TEST_F(CliProxy, ABadProxyValueIsAUsageError)
{
    const CliResult r = run({QStringLiteral("list"), photo(QStringLiteral("/demo")), QStringLiteral("--proxy"),
                             QStringLiteral("ftp://x:1")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--proxy takes"))) << r.err.toStdString();
}

} // namespace
} // namespace corvina
