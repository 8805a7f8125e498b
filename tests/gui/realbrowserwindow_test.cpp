// The window's login through a real browser (the Windows build's way): the
// login menu starts Chromium (headless here) at the login page, the window
// closes, the private album downloads; when the login later lapses the next
// download says so in the status line and offers the login again.

#include "gui/albumarea.h"
#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/albumgridview.h"
#include "gui/controls.h"
#include "gui/historycombobox.h"
#include "gui/mainwindow.h"
#include "gui/menu/mainmenu.h"
#include "gui/menu/menucommands.h"
#include "gui/realbrowserlogin.h"
#include "support/gui/recordingdesktop.h"
#include "support/gui/windowactions.h"
#include "support/gui/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace corvina;
using namespace corvina::gui;

namespace {

constexpr int kTimeoutMs = 30000;

// Boxes answered and recorded; the logins run the program's real-browser
// dialog, whose boxes come here too.
class BrowserTestDesktop final : public test::RecordingDesktop {
public:
    bool canLogin() const override { return true; }
    // The window's own services, as the program's real-browser desktop gets them.
    void attach(Services& services) override { m_services = &services; }
    int openLogin(QWidget* parent, const QString& url) override
    {
        return RunRealBrowserLogin(*this, *m_services, QString(), parent, url);
    }
    void openLoginWindow(QWidget* parent, const QString& url) override { openLogin(parent, url); }

private:
    Services* m_services = nullptr;
};

} // namespace

class RealBrowserWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.startServer());
        QString args = QStringLiteral("--headless=new --password-store=basic");
#ifndef Q_OS_WIN
        if (geteuid() == 0)
            args += QStringLiteral(" --no-sandbox");
#endif
        qputenv("CORVINA_BROWSER_ARGS", args.toUtf8());
    }
    void init()
    {
        m_fixture.setUp();
        // The browser writes its own temporary files there.
        QVERIFY(QDir().mkpath(qEnvironmentVariable("TMPDIR")));
    }
    void cleanup()
    {
        m_fixture.tearDown();
    }
    void loginMenuThenPrivateAlbumThenALapsedLogin();

private:
    QString svc(const QString& host, const QString& path) const
    {
        return QStringLiteral("http://%1.svc.localhost:%2%3").arg(host).arg(m_fixture.server().port()).arg(path);
    }
    void writeIni()
    {
        const QString p = QString::number(m_fixture.server().port());
        QFile f(m_fixture.app() + QStringLiteral("下载器扩展设置.ini"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[网易相册]\n主站=photo.svc.localhost:%1\n个人站后缀=.blog.svc.localhost:%1\n"
                               "图片站A=ph.svc.localhost:%1\n图片站B=bimg.svc.localhost:%1\n"
                               "静态站=bst.svc.localhost:%1\n登录页=%2\n")
                    .arg(p, svc(QStringLiteral("login"), QStringLiteral("/login?user=demo&pass=demo&close=1")))
                    .toUtf8());
    }
    void downloadPrivateAlbum(MainWindow& w)
    {
        w.findChild<HistoryComboBox*>(QStringLiteral("c1001"))->setEditText(svc(QStringLiteral("photo"), "/demo"));
        auto* phase = qobject_cast<QLabel*>(w.control(ctl::kStatus1));
        phase->clear();
        test::Press(w, ctl::kListButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning() && phase->text().startsWith(QStringLiteral("获取相册列表完成")),
                                 kTimeoutMs);
        const AlbumGridModel& model = w.albumArea().model();
        int row = -1;
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.data(model.index(r, 1)).toString() == QStringLiteral("私密相册"))
                row = r;
        QVERIFY(row >= 0);
        w.albumArea().view().selectRow(row);
        w.findChild<HistoryComboBox*>(QStringLiteral("c1000"))->setEditText(m_fixture.pics());
        // The end of this run: its phase line says so (a small album may
        // be done before a look at the running state).
        phase->clear();
        test::Press(w, ctl::kDownloadButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloadRunning() && phase->text() == QStringLiteral("下载完毕"), kTimeoutMs);
    }

    test::WindowFixture m_fixture;
};

void RealBrowserWindowTest::loginMenuThenPrivateAlbumThenALapsedLogin()
{
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty())
        QSKIP("chromium is not installed (Debian package chromium)");
    writeIni();
    auto owned = std::make_unique<BrowserTestDesktop>();
    BrowserTestDesktop* desktop = owned.get();
    desktop->answer = Answer::Ok;
    MainWindow& w = m_fixture.open(std::move(owned));

    // "<登录>" / "网易": the browser logs in and closes its window; the
    // dialog ends by itself.
    QAction* netEase = w.menu().action(cmd::kLoginNetEase);
    QVERIFY(netEase && netEase->isEnabled());
    // A login that fails leaves the dialog open for the person: closed here
    // after a while, so a fault fails the test instead of hanging it.
    QTimer::singleShot(kTimeoutMs, &w, [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String("realBrowserLogin") && top->isVisible())
                top->findChild<QPushButton*>(QStringLiteral("closeLogin"))->click();
    });
    netEase->trigger();
    QVERIFY(!desktop->boxes.isEmpty());
    QVERIFY2(desktop->boxes.last().text.contains(QStringLiteral("取得 2 个 Cookie")),
             qPrintable(desktop->boxes.last().text));

    downloadPrivateAlbum(w);
    for (const char* name : {"私密1.jpg", "私密2.jpg", "私密3.jpg"})
        QVERIFY2(QFile::exists(m_fixture.pics() + QStringLiteral("demo/私密相册/") + QString::fromUtf8(name)), name);

    // The service ended the session: the album read before needs the login.
    m_fixture.cookies().clear();
    desktop->boxes.clear();
    desktop->answer = Answer::No; // to the private-album question and to the offer
    downloadPrivateAlbum(w);
    QTRY_VERIFY_WITH_TIMEOUT(
        qobject_cast<QLabel*>(w.control(ctl::kStatus2))->text().contains(QStringLiteral("登录已失效")), kTimeoutMs);
    bool offered = false;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const auto& box : desktop->boxes)
                offered = offered || (box.caption == QStringLiteral("登录已失效") &&
                                      box.text.contains(QStringLiteral("现在登录吗")));
            return offered;
        }(),
        kTimeoutMs);
}

QTEST_MAIN(RealBrowserWindowTest)
#include "realbrowserwindow_test.moc"
