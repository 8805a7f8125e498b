// The window's login through a real browser: the dialog starts Chromium
// (headless here, its DevTools on the pipe) at the stand-in's login page,
// waits until the browser window is closed and keeps the service's cookies
// in the program's jar; every control of the dialog is reachable by
// keyboard and screen reader.

#include "gui/realbrowserlogin.h"
#include "net/cookiejar.h"
#include "state/services.h"
#include "support/gui/recordingdesktop.h"
#include "support/realpart.h"
#include "support/sandbox.h"
#include "support/standinserver.h"

#include "screenshot.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace corvina;
using namespace corvina::gui;

namespace {

void WriteSvcIni(const QString& folder, quint16 port, const QString& loginPage)
{
    QFile f(folder + QStringLiteral("下载器扩展设置.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[网易相册]\n主站=photo.svc.localhost:%1\n个人站后缀=.blog.svc.localhost:%1\n"
                           "图片站A=ph.svc.localhost:%1\n图片站B=bimg.svc.localhost:%1\n静态站=bst.svc.localhost:%1\n"
                           "登录页=%2\n")
                .arg(port)
                .arg(loginPage)
                .toUtf8());
}

QDialog* OpenDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w);
            d && d->objectName() == QLatin1String("realBrowserLogin") && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

class RealBrowserLoginTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QString args = QStringLiteral("--headless=new --password-store=basic");
#ifndef Q_OS_WIN
        if (geteuid() == 0)
            args += QStringLiteral(" --no-sandbox");
#endif
        qputenv("CORVINA_BROWSER_ARGS", args.toUtf8());
    }
    void loginInTheBrowserFillsTheJarAndEndsTheDialog();
    void everyControlIsNamedAndTheBrowserWaitCanBeStopped();
    void importFromTheDefaultFirefoxProfile();
    void theBrowserGoesThroughTheProxyOfTheSettings();

private:
    test::StandinServer m_server;
};

void RealBrowserLoginTest::loginInTheBrowserFillsTheJarAndEndsTheDialog()
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        QSKIP("chromium is not installed (Debian package chromium)");
    test::Sandbox app;
    const QString login =
        QStringLiteral("http://login.svc.localhost:%1/login?user=demo&pass=demo&close=1").arg(m_server.port());
    WriteSvcIni(app.path(), m_server.port(), login);
    CookieJar jar;
    jar.open(app.file(QStringLiteral("cookies.txt")));
    test::RecordingDesktop desktop;
    desktop.answer = Answer::Ok;
    // Yes to the private-album question: the album's own page, here the login.
    Services services(app.path(), jar);
    const int result = RunRealBrowserLogin(desktop, services, QString(), nullptr, login);
    QCOMPARE(result, 1);
    QCOMPARE(jar.count(), 2);
    QVERIFY(!desktop.boxes.isEmpty());
    QVERIFY2(desktop.boxes.last().text.contains(QStringLiteral("取得 2 个 Cookie")),
             qPrintable(desktop.boxes.last().text));
    QVERIFY(QFile(app.file(QStringLiteral("cookies.txt"))).size() > 0);
}

// A manual proxy in the program settings is the browser's: real Chromium,
// started for the login, fetches the login page through real squid and the
// login still ends with the service's cookies in the jar. The stand-in's
// names under ".localhost.test": Chromium never sends "*.localhost" to a
// proxy, and only squid resolves these.
void RealBrowserLoginTest::theBrowserGoesThroughTheProxyOfTheSettings()
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        QSKIP("chromium is not installed (Debian package chromium)");
    test::RealPart squid(
        QStringLiteral("squid"),
        {QStringLiteral("--hosts"), QStringLiteral("login.svc.localhost.test,photo.svc.localhost.test")});
    if (!squid.ok())
        QSKIP(qPrintable(squid.skipReason()));
    test::Sandbox app;
    const QString login =
        QStringLiteral("http://login.svc.localhost.test:%1/login?user=demo&pass=demo&close=1").arg(m_server.port());
    WriteSvcIni(app.path(), m_server.port(), login);
    QFile ini(app.file(QStringLiteral("corvina.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[network]\nProxy=http://127.0.0.1:%1\n").arg(squid.port()).toUtf8());
    ini.close();
    CookieJar jar;
    jar.open(app.file(QStringLiteral("cookies.txt")));
    test::RecordingDesktop desktop;
    desktop.answer = Answer::Ok;
    Services services(app.path(), jar);
    QCOMPARE(RunRealBrowserLogin(desktop, services, QString(), nullptr, login), 1);
    QVERIFY(jar.count() > 0);
    const QString log = squid.accessLogWith(QStringLiteral("/login"));
    QVERIFY2(log.contains(QStringLiteral("GET ") + login), qPrintable(log));
}

void RealBrowserLoginTest::everyControlIsNamedAndTheBrowserWaitCanBeStopped()
{
    test::Sandbox app;
    WriteSvcIni(app.path(), m_server.port(), QStringLiteral("http://login.svc.localhost:%1/").arg(m_server.port()));
    CookieJar jar;
    test::RecordingDesktop desktop;
    bool checked = false;
    QTimer::singleShot(300, this, [&] {
        QDialog* dialog = OpenDialog();
        QVERIFY(dialog);
        test::saveScreenshot(dialog, QStringLiteral("realbrowserlogin"));
        for (QWidget* w : dialog->findChildren<QWidget*>()) {
            if (!qobject_cast<QPushButton*>(w) && !qobject_cast<QComboBox*>(w))
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a);
            QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(w->objectName()));
            QVERIFY(w->focusPolicy() & Qt::TabFocus);
        }
        // No browser was started: "关闭" ends the dialog with nothing stored.
        dialog->findChild<QPushButton*>(QStringLiteral("closeLogin"))->click();
        checked = true;
    });
    Services services(app.path(), jar);
    const int result = RunRealBrowserLogin(desktop, services, QString(), nullptr, QString(), false);
    QVERIFY(checked);
    QCOMPARE(result, 0);
    QCOMPARE(jar.count(), 0);
}

void RealBrowserLoginTest::importFromTheDefaultFirefoxProfile()
{
    // A home with Firefox's profile list and one profile whose store holds
    // a login of the service and a cookie of another site.
    // Firefox keeps them in %APPDATA%\Mozilla\Firefox on Windows, in
    // ~/.mozilla/firefox elsewhere.
    test::Sandbox home;
#ifdef Q_OS_WIN
    const QString firefox = QStringLiteral("Mozilla/Firefox/");
    const char* homeVariable = "APPDATA";
#else
    const QString firefox = QStringLiteral(".mozilla/firefox/");
    const char* homeVariable = "HOME";
#endif
    const QString profile = home.path() + firefox + QStringLiteral("abcd.default-esr/");
    QVERIFY(QDir().mkpath(profile));
    home.write(firefox + QStringLiteral("profiles.ini"),
               "[Profile1]\nName=other\nIsRelative=1\nPath=nowhere\n\n"
               "[Profile0]\nName=default-esr\nIsRelative=1\nPath=abcd.default-esr\nDefault=1\n");
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(profile + QStringLiteral("cookies.sqlite")).constData(), &db), SQLITE_OK);
    QCOMPARE(
        sqlite3_exec(db,
                     "CREATE TABLE moz_cookies(id INTEGER PRIMARY KEY, name TEXT, value TEXT, host TEXT, path TEXT,"
                     " expiry INTEGER, isSecure INTEGER, isHttpOnly INTEGER);"
                     "INSERT INTO moz_cookies VALUES(1,'NTES_SESS','v','.svc.localhost','/',4102444800000,0,1);"
                     "INSERT INTO moz_cookies VALUES(2,'ad','x','.ads.example','/',4102444800000,0,0);",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    const QByteArray oldHome = qgetenv(homeVariable);
    qputenv(homeVariable, QDir::toNativeSeparators(QDir::cleanPath(home.path())).toUtf8());

    test::Sandbox app;
    WriteSvcIni(app.path(), m_server.port(), QStringLiteral("http://login.svc.localhost:%1/").arg(m_server.port()));
    CookieJar jar;
    jar.open(app.file(QStringLiteral("cookies.txt")));
    test::RecordingDesktop desktop;
    QTimer::singleShot(200, this, [] {
        QDialog* dialog = OpenDialog();
        QVERIFY(dialog);
        auto* from = dialog->findChild<QComboBox*>(QStringLiteral("importFrom"));
        from->setCurrentIndex(from->findData(QStringLiteral("firefox")));
        dialog->findChild<QPushButton*>(QStringLiteral("importBrowserLogin"))->click();
        // A failed import leaves the dialog open for the person.
        if (dialog->isVisible())
            dialog->findChild<QPushButton*>(QStringLiteral("closeLogin"))->click();
    });
    Services services(app.path(), jar);
    const int result = RunRealBrowserLogin(desktop, services, QString(), nullptr, QString(), false);
    qputenv(homeVariable, oldHome);
    QVERIFY(!desktop.boxes.isEmpty());
    QVERIFY2(result == 1, qPrintable(desktop.boxes.last().text));
    QCOMPARE(jar.count(), 1);
    QCOMPARE(jar.cookies().first().expiresUnix, qint64(4102444800));
    QVERIFY(!desktop.boxes.isEmpty());
    QVERIFY2(desktop.boxes.last().text.contains(QStringLiteral("已从 Firefox 导入 1 个 Cookie")),
             qPrintable(desktop.boxes.last().text));
}

QTEST_MAIN(RealBrowserLoginTest)
#include "realbrowserlogin_test.moc"
