// The private-album path through the real main window and the real login
// window, against the stand-in service: "下载" on a private album, the login
// question, the modal login window at the album's page, a login in its
// page, and the album's pictures afterwards; and the login menu's one
// modeless window.

#include "download/outputfiles.h"
#include "gui/albumarea.h"
#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/albumgridview.h"
#include "gui/controls.h"
#include "gui/desktop.h"
#include "gui/historycombobox.h"
#include "gui/mainwindow.h"
#include "gui/menu/mainmenu.h"
#include "gui/menu/menucommands.h"
#include "login/browserdesktop.h"
#include "login/loginwindow.h"
#include "login/webenginesetup.h"
#include "net/cookiejar.h"
#include "support/gui/recordingdesktop.h"
#include "support/gui/windowactions.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>

using namespace corvina;
using namespace corvina::gui;

namespace {

constexpr int kLoadTimeoutMs = 20000;
// Longest time a modal login window may stay open before the test closes
// it itself: a broken login must fail the test, not hang it.
constexpr int kModalWatchdogMs = 90000;
const QString kSessionName = QStringLiteral("NTES_SESS");
const QString kPrivateAlbum = QStringLiteral("私密相册");
const QString kLoginQuestion = QStringLiteral("为非公开相册,是否进行验证？\n\n验证成功后请手动关闭验证框");

// The desktop of the window with the real login window: message boxes are
// answered from the test and recorded; the login requests go to the
// program's own BrowserDesktop (the modal window for a worker's blocking
// request, the one modeless window of the login menu) and are recorded.
class LoginTestDesktop final : public test::RecordingDesktop {
public:
    explicit LoginTestDesktop(CookieJar& cookies) : m_browser(cookies) {}

    QStringList modalAddresses;
    QStringList menuAddresses;

    bool canLogin() const override { return m_browser.canLogin(); }
    int openLogin(QWidget* parent, const QString& url) override
    {
        modalAddresses << url;
        return m_browser.openLogin(parent, url);
    }
    void openLoginWindow(QWidget* parent, const QString& url) override
    {
        menuAddresses << url;
        m_browser.openLoginWindow(parent, url);
    }

private:
    BrowserDesktop m_browser;
};

QVariant runScript(QWebEngineView* view, const QString& script)
{
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kLoadTimeoutMs))
        qWarning("page script did not answer: %s", qPrintable(script));
    return result;
}

bool pageShows(QWebEngineView* view, const QString& text)
{
    return QTest::qWaitFor(
        [&] {
            return runScript(view, QStringLiteral("document.body ? document.body.innerText : ''"))
                .toString()
                .contains(text);
        },
        kLoadTimeoutMs);
}

bool jarHasSession(const CookieJar& jar)
{
    for (const Cookie& cookie : jar.cookies()) {
        if (cookie.name == kSessionName && cookie.domain == QStringLiteral("photo.localhost"))
            return true;
    }
    return false;
}

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    const QDir root(folder);
    for (const QString& owner : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir ownerDir(root.filePath(owner));
        for (const QString& album : ownerDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString& file : QDir(ownerDir.filePath(album)).entryList(QDir::Files))
                files << album + u'/' + file;
        }
    }
    return files;
}

// What the test saw of the modal login window while it was open.
struct ModalVisit {
    bool seen = false;
    QString address;
    bool albumPageShown = false;
    bool loginFormShown = false;
    bool cookieInJar = false;
    bool downloadWaited = false;
    bool nothingDownloadedYet = false;
};

} // namespace

class LoginFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void privateAlbumDownloadsAfterTheLoginQuestion_data();
    void privateAlbumDownloadsAfterTheLoginQuestion();
    void loginMenuTwiceLeavesOneWindow();

private:
    MainWindow& open();
    void listDemoAndPick(MainWindow& w, const QString& title);
    void visitModalWindow(MainWindow& w, bool logIn, ModalVisit& visit);
    QString url(const QString& host, const QString& path) const { return m_server->url(host, path); }

    std::unique_ptr<test::StandinServer> m_server;
    std::unique_ptr<test::Sandbox> m_box;
    QString m_app;
    QString m_pics;
    LoginTestDesktop* m_desktop = nullptr;
    CookieJar m_cookies; // the front end's jar; outlives every window of the tests
    std::unique_ptr<MainWindow> m_window;
};

void LoginFlowTest::initTestCase()
{
    m_server = std::make_unique<test::StandinServer>();
    QVERIFY2(m_server->ok(), "the stand-in service did not start");

    // A first page load tells whether Chromium can run here at all.
    QWebEngineView probe;
    QSignalSpy loaded(&probe, &QWebEngineView::loadFinished);
    probe.load(QUrl(url(QStringLiteral("photo.localhost"), QStringLiteral("/login/status"))));
    if (!loaded.wait(60000) || !loaded.first().value(0).toBool())
        QSKIP("Qt WebEngine cannot start or load a page in this environment; login flow tests skipped");
    // The documents folder of the start rule lies below the test's home.
    QStandardPaths::setTestModeEnabled(true);
}

void LoginFlowTest::init()
{
    m_box = std::make_unique<test::Sandbox>();
    m_app = m_box->path() + QStringLiteral("app/");
    m_pics = m_box->path() + QStringLiteral("pics/");
    QDir().mkpath(m_app);
    QDir().mkpath(m_pics);
    test::WriteServiceIni(m_app, *m_server);
    // The sandbox lies in the temporary folder; the window must see its
    // program folder outside of it.
    const QString temp = m_box->path() + QStringLiteral("temp");
    QDir().mkpath(temp);
    qputenv("TMPDIR", temp.toUtf8());
    m_cookies.clear();
}

void LoginFlowTest::cleanup()
{
    qunsetenv("TMPDIR");
    m_window.reset();
    m_box.reset();
    m_cookies.clear();
}

MainWindow& LoginFlowTest::open()
{
    auto desktop = std::make_unique<LoginTestDesktop>(m_cookies);
    m_desktop = desktop.get();
    m_window = std::make_unique<MainWindow>(m_app, m_cookies, std::move(desktop));
    m_window->initialise();
    if (!QTest::qWaitFor([this] { return m_window->isReady() && m_window->isVisible(); }, 10000))
        qWarning("the start-up did not end");
    QTest::qWait(20); // the site selection handler after the ready state
    return *m_window;
}

void LoginFlowTest::listDemoAndPick(MainWindow& w, const QString& title)
{
    w.findChild<HistoryComboBox*>(QStringLiteral("c1001"))
        ->setEditText(url(QStringLiteral("photo.localhost"), QStringLiteral("/demo")));
    test::Press(w, ctl::kListButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning(), kLoadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(qobject_cast<QLabel*>(w.control(ctl::kStatus1))->text(),
                              QStringLiteral("获取相册列表完成，共15个"), kLoadTimeoutMs);
    const AlbumGridModel& model = w.albumArea().model();
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.data(model.index(r, 1)).toString() == title)
            row = r;
    }
    QVERIFY2(row >= 0, qPrintable(title));
    w.albumArea().view().selectRow(row);
    QCOMPARE(static_cast<int>(w.albumArea().view().selectedAlbums().size()), 1);
    w.findChild<HistoryComboBox*>(QStringLiteral("c1000"))->setEditText(m_pics);
}

// Arms a timer that finds the modal login window once it is open and acts
// as a person would in it: look at the album page, follow its login link,
// log in through the form (or not) and close the window. Everything runs
// inside the window's modal loop, so nothing here may fail early without
// closing the window; the visit records what it saw for the test to check.
void LoginFlowTest::visitModalWindow(MainWindow& w, bool logIn, ModalVisit& visit)
{
    auto* poll = new QTimer(&w);
    poll->setInterval(50);
    connect(poll, &QTimer::timeout, &w, [this, &w, poll, logIn, &visit] {
        auto* window = qobject_cast<LoginWindow*>(QApplication::activeModalWidget());
        if (!window)
            return;
        poll->stop();
        poll->deleteLater();
        visit.seen = true;
        QTimer::singleShot(kModalWatchdogMs, window, &QDialog::reject);

        visit.address = window->addressEdit()->text();
        visit.albumPageShown = pageShows(window->browser(), QStringLiteral("该相册需要登录后查看"));
        visit.downloadWaited = w.isDownloadRunning();
        visit.nothingDownloadedYet = filesBelow(m_pics).isEmpty();
        if (logIn && visit.albumPageShown) {
            // The album page links to the login form.
            runScript(window->browser(), QStringLiteral("document.querySelector('a').click(); true"));
            visit.loginFormShown = pageShows(window->browser(), QStringLiteral("请登录"));
            if (visit.loginFormShown) {
                runScript(window->browser(), QStringLiteral("document.getElementById('user').value = 'demo';"
                                                            "document.getElementById('pass').value = 'demo';"
                                                            "document.getElementById('submit').click(); true"));
                visit.cookieInJar = QTest::qWaitFor([this] { return jarHasSession(m_cookies); }, kLoadTimeoutMs);
                pageShows(window->browser(), QStringLiteral("登录成功"));
            }
        }
        window->close();
    });
    poll->start();
}

void LoginFlowTest::privateAlbumDownloadsAfterTheLoginQuestion_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("logIn");
    QTest::addColumn<QStringList>("pictures");
    const QString folder = kPrivateAlbum + u'/';
    QTest::newRow("yes, logged in") << int(Answer::Yes) << true
                                    << QStringList{folder + QStringLiteral("私密1.jpg"),
                                                   folder + QStringLiteral("私密2.jpg"),
                                                   folder + QStringLiteral("私密3.jpg")};
    QTest::newRow("yes, closed without login") << int(Answer::Yes) << false << QStringList{};
    QTest::newRow("no") << int(Answer::No) << false << QStringList{};
}

void LoginFlowTest::privateAlbumDownloadsAfterTheLoginQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, logIn);
    QFETCH(QStringList, pictures);

    MainWindow& w = open();
    listDemoAndPick(w, kPrivateAlbum);
    m_desktop->answer = static_cast<Answer>(answer);
    ModalVisit visit;
    visitModalWindow(w, logIn, visit);

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w.control(ctl::kDownloadButton), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.isDownloadRunning(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloadRunning(), 2 * kModalWatchdogMs);
    QTRY_COMPARE_WITH_TIMEOUT(qobject_cast<QLabel*>(w.control(ctl::kStatus1))->text(), QStringLiteral("下载完毕"),
                              5000);
    qInfo("download run with the login window: %lld ms", static_cast<long long>(clock.elapsed()));

    // The one question, with its caption.
    QCOMPARE(m_desktop->boxes.size(), 1);
    QCOMPARE(m_desktop->boxes.front().text, kLoginQuestion);
    QCOMPARE(m_desktop->boxes.front().caption, QStringLiteral("提示"));

    if (static_cast<Answer>(answer) == Answer::No) {
        QVERIFY(m_desktop->modalAddresses.isEmpty());
        QVERIFY(!visit.seen);
    } else {
        // The modal window opened once, at the album's page, and the run
        // waited for it.
        const QString albumPage = url(QStringLiteral("photo.localhost"), QStringLiteral("/demo/list/#aid=105&m=1&p=1"));
        QCOMPARE(m_desktop->modalAddresses, QStringList{albumPage});
        QVERIFY(visit.seen);
        QCOMPARE(visit.address, albumPage);
        QVERIFY(visit.albumPageShown);
        QVERIFY(visit.downloadWaited);
        QVERIFY(visit.nothingDownloadedYet);
        if (logIn) {
            QVERIFY(visit.loginFormShown);
            QVERIFY(visit.cookieInJar);
        }
    }
    QCOMPARE(jarHasSession(m_cookies), logIn);

    // The album's pictures, and its download marker once they are all in.
    QStringList files = filesBelow(m_pics);
    const QString marker = kPrivateAlbum + u'/' + QString::fromUtf16(kMarkerFileName);
    QCOMPARE(files.removeAll(marker), pictures.isEmpty() ? 0 : 1);
    files.sort();
    QCOMPARE(files, pictures);

    if (logIn) {
        // The login reached the program folder's cookie file without any
        // hand work.
        QFile jarFile(m_app + QString::fromUtf16(kCookieFileName));
        QVERIFY(jarFile.open(QIODevice::ReadOnly));
        QVERIFY(jarFile.readAll().contains(kSessionName.toLatin1()));
    }
}

void LoginFlowTest::loginMenuTwiceLeavesOneWindow()
{
    MainWindow& w = open();
    QAction* netEase = w.menu().action(cmd::kLoginNetEase);
    QVERIFY(netEase);
    QVERIFY(netEase->isEnabled());
    const QString loginPage = url(QStringLiteral("login.localhost"), QStringLiteral("/login"));

    netEase->trigger();
    QCOMPARE(w.findChildren<LoginWindow*>().size(), 1);
    QPointer<LoginWindow> first = w.findChild<LoginWindow*>();
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QVERIFY(pageShows(first->browser(), QStringLiteral("请登录")));

    netEase->trigger();
    QVERIFY2(!first, "the second command replaces the first window");
    const QList<LoginWindow*> windows = w.findChildren<LoginWindow*>();
    QCOMPARE(windows.size(), 1);
    LoginWindow* second = windows.front();
    QVERIFY(second->isVisible());
    QCOMPARE(second->addressEdit()->text(), loginPage);
    QVERIFY(pageShows(second->browser(), QStringLiteral("请登录")));
    QCOMPARE(m_desktop->menuAddresses, (QStringList{loginPage, loginPage}));

    // The main window stays usable beside it, and closing only hides it.
    QVERIFY(w.control(ctl::kListButton)->isEnabled());
    second->close();
    QVERIFY(second->isHidden());
    QCOMPARE(w.findChildren<LoginWindow*>().size(), 1);
}

int main(int argc, char** argv)
{
    prepareWebEngine();
    QApplication app(argc, argv);
    LoginFlowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "loginflow_test.moc"
