// The login window against the stand-in service: its controls and layout,
// the browser's cookies reaching the program's jar and a worker's next
// request, the jar's cookies reaching the browser, the modeless keeper and
// the modal run a worker waits for.

#include "gui/loginproxy.h"
#include "login/browsercookiebridge.h"
#include "login/loginwindow.h"
#include "login/loginwindowkeeper.h"
#include "login/webenginesetup.h"
#include "net/cookiejar.h"
#include "net/httpclient.h"
#include "net/network.h"
#include "settings/networksettings.h"
#include "support/realpart.h"
#include "support/sandbox.h"
#include "support/standinserver.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace corvina;
using namespace corvina::gui;
using namespace corvina::test;

namespace {

// Drives a real browser window against a local service and checks that cookies travel both ways
// between the browser's store and the program's jar. One server and one jar serve the whole run;
// the jar is emptied and reopened before a test or data row, while the windows are locals of the
// tests. Pages are read by running script in them and spinning the event loop until the answer
// comes, and what the program itself would receive is fetched on a separate thread with the same
// jar. The last test turns this round: a worker blocks while the window runs modally, and a timer
// closes it.
constexpr int kLoadTimeoutMs = 20000;
// Name and value are spelled out again as raw bytes in the check of the saved jar file, so a
// change here has to be made there too.
const QString kSessionName = QStringLiteral("NTES_SESS");
const QString kSessionValue = QStringLiteral("corvina-demo-session-7f3a");

// Waits for the next page load of the window's browser.
bool waitForLoad(QSignalSpy& spy)
{
    if (spy.isEmpty() && !spy.wait(kLoadTimeoutMs))
        return false;
    return spy.takeFirst().value(0).toBool();
}

// Turns the browser's asynchronous script call into a blocking one. The answer is delivered
// through the event loop, which qWaitFor keeps running; a bare loop on the flag would never see
// it. After the time limit the result is an invalid QVariant, which reads as an empty string or
// false in the callers' comparisons.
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

QString pageText(QWebEngineView* view)
{
    // A document may have no body yet, so the script then gives an empty text instead of raising
    // an error.
    return runScript(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

// The jar's login cookie on the main photo host, if any.
std::optional<Cookie> sessionCookie(const CookieJar& jar)
{
    // The domain is compared exactly. A cookie stored for login.localhost, or for a domain written
    // with a leading dot, does not count as the session on the photo host.
    for (const Cookie& cookie : jar.cookies()) {
        if (cookie.name == kSessionName && cookie.domain == QStringLiteral("photo.localhost"))
            return cookie;
    }
    return std::nullopt;
}

// A page as a worker thread fetches it, through the program's HTTP client
// with the jar.
QString fetchOnWorker(CookieJar& jar, const QString& url)
{
    QString text;
    std::thread([&] {
        HttpRequest request(url, QString(), std::chrono::milliseconds{10000});
        request.cookies = &jar;
        HttpResponse response;
        if (Fetch(request, response))
            text = GetText(response, kTextInflate);
    }).join();
    return text;
}

// With CORVINA_SCREENSHOT_DIR set (under a virtual X server), keeps a
// picture of the window for people to look at.
void saveScreenshot(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("CORVINA_SCREENSHOT_DIR");
    // Leaves before the one-second wait, so a run without the variable loses no time.
    if (folder.isEmpty())
        return;
    QTest::qWait(1000); // let the page paint
    window.grab().save(folder + u'/' + name);
}

} // namespace

class LoginWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void controlsTextsAndKeyboardPath();
    void resizingKeepsTheRule_data();
    void resizingKeepsTheRule();
    void withoutStartAddressTakesTheClipboardAndOpensNothing();
    void enterOpensTheTypedAddressAsABrowserReadsIt_data();
    void enterOpensTheTypedAddressAsABrowserReadsIt();
    void loginInTheBrowserReachesTheJarAndAWorkersRequest();
    void jarCookiesReachTheBrowser_data();
    void jarCookiesReachTheBrowser();
    void pageCookiesKeepTheirFieldsAndRemovalsReachTheJar();
    void menuKeepsAtMostOneModelessWindow();
    void modalRunBlocksTheWorkerUntilClosed();
    void theWindowGoesTheWayTheNetworkSettingSays();

private:
    QString url(const QString& host, const QString& path) const { return m_server->url(host, path); }

    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<Sandbox> m_box;
    QString m_jarFile;
    CookieJar m_cookies; // the program's jar, as a front end makes it
};

void LoginWindowTest::initTestCase()
{
    m_server = std::make_unique<StandinServer>();
    // A failure or skip in initTestCase keeps Qt Test from running the test functions, so these
    // need no check of their own for the server.
    QVERIFY2(m_server->ok(), "the stand-in service did not start");

    // A first page load tells whether Chromium can run here at all.
    QWebEngineView probe;
    // The spy has to exist before load() is called, or an early signal would be missed. The limit
    // of 60 seconds is three times the usual one, since this first load also has to start
    // Chromium's own processes.
    QSignalSpy loaded(&probe, &QWebEngineView::loadFinished);
    probe.load(QUrl(url(QStringLiteral("photo.localhost"), QStringLiteral("/login/status"))));
    if (!loaded.wait(60000) || !loaded.first().value(0).toBool())
        QSKIP("Qt WebEngine cannot start or load a page in this environment; login window tests skipped");

    // Made after the probe, so a skipped run creates no sandbox. The cleanup touches just the jar,
    // a plain member that exists in that case too.
    m_box = std::make_unique<Sandbox>();
    m_jarFile = m_box->file(QStringLiteral("cookies.txt"));
}

void LoginWindowTest::init()
{
    // The file is deleted between emptying and reopening the jar, so no cookie lines of an earlier
    // test are there when it opens. The check also requires that opening works while the file does
    // not exist.
    m_cookies.clear();
    QFile::remove(m_jarFile);
    QVERIFY(m_cookies.open(m_jarFile));
}

void LoginWindowTest::cleanupTestCase()
{
    m_cookies.clear();
}

void LoginWindowTest::controlsTextsAndKeyboardPath()
{
    LoginWindow window(m_cookies);
    QCOMPARE(window.windowTitle(), QStringLiteral("登录成功后手动关闭对话框"));
    auto* label = window.findChild<QLabel*>();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("网址："));
    QCOMPARE(label->buddy(), window.addressEdit());
    // The controls are found by object name and compared with the accessors, so both ways must
    // lead to the same widget.
    QCOMPARE(window.findChild<QLineEdit*>(QStringLiteral("c1001")), window.addressEdit());
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("c1026")), window.openButton());
    QCOMPARE(window.findChild<QWebEngineView*>(QStringLiteral("c1025")), window.browser());
    QCOMPARE(window.openButton()->text(), QStringLiteral("打开"));
    QVERIFY(window.openButton()->isDefault());
    // The casts give the braced list one element type, without which the loop would not compile. A
    // missing accessible name is reported with the control's object name.
    for (QWidget* control : {static_cast<QWidget*>(window.addressEdit()), static_cast<QWidget*>(window.openButton()),
                             static_cast<QWidget*>(window.browser())})
        QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Focus arrives with the activation of the window, which may come after its exposure, hence
    // the retry.
    QTRY_VERIFY(window.addressEdit()->hasFocus());
    QTest::keyClick(&window, Qt::Key_Tab);
    QVERIFY(window.openButton()->hasFocus());
    QTest::keyClick(window.openButton(), Qt::Key_Tab);
    // The web view may hand keyboard focus to an inner widget that draws the page, so the view
    // itself or a descendant of it is accepted.
    QTRY_VERIFY(window.browser()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == window.browser());
    // Esc closes; closing only hides the window.
    QTest::keyClick(window.addressEdit(), Qt::Key_Escape);
    QVERIFY(window.isHidden());
    QCOMPARE(window.result(), int(QDialog::Rejected));
}

void LoginWindowTest::resizingKeepsTheRule_data()
{
    // Requested sizes, not final ones: a row may ask for less than the window's minimum, and the
    // test then expects the minimum in that direction.
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(1200, 900);
    QTest::newRow("smaller") << QSize(500, 300);
    QTest::newRow("wide and flat") << QSize(1500, 200);
}

void LoginWindowTest::resizingKeepsTheRule()
{
    QFETCH(QSize, size);
    QWidget owner;
    // The owner is shown at a known place first, since the window is to be centred over it. The
    // tolerance of two pixels covers one pixel of rounding per axis when an odd size is halved.
    owner.setGeometry(100, 80, 1100, 800);
    owner.show();
    LoginWindow window(m_cookies, &owner);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Centred over its owner.
    QVERIFY2((window.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("window centre %1,%2")
                            .arg(window.frameGeometry().center().x())
                            .arg(window.frameGeometry().center().y())));

    // The rule, measured against the layout before the resize: the browser keeps its top left
    // corner and stretches to the right and bottom edges, the button keeps its size and sticks to
    // the right edge, and the address field takes up the width between.
    const QSize buttonSize = window.openButton()->size();
    const QRect browserBefore = window.browser()->geometry();
    const QRect addressBefore = window.addressEdit()->geometry();
    window.resize(size);
    // A window system may apply the size later than the call, hence the retry. The geometry below
    // is then compared with the size really reached.
    QTRY_COMPARE(window.size(), size.expandedTo(window.minimumSize()));
    const QSize now = window.size();

    const QRect browser = window.browser()->geometry();
    QCOMPARE(browser.topLeft(), browserBefore.topLeft());
    // QRect::right() is the last pixel inside, one less than the edge. In a window 1200 wide a
    // browser that reaches the edge has right() at 1199, and adding 1 gives 1200; bottom() works
    // the same way.
    QCOMPARE(browser.right() + 1, now.width());
    QCOMPARE(browser.bottom() + 1, now.height());
    const QRect button = window.openButton()->geometry();
    QCOMPARE(button.size(), buttonSize);
    QCOMPARE(button.right() + 1, now.width());
    const QRect address = window.addressEdit()->geometry();
    QCOMPARE(address.left(), addressBefore.left());
    QCOMPARE(address.top(), addressBefore.top());
    QCOMPARE(address.height(), addressBefore.height());
    // One past the address field's last pixel is where the gap begins. With right() at 899 and the
    // button's left at 910 the gap would be 910 - 900 = 10.
    QCOMPARE(button.left() - (address.right() + 1), LoginWindow::kButtonGap);
}

void LoginWindowTest::withoutStartAddressTakesTheClipboardAndOpensNothing()
{
    // Set before the window is built, and setStartAddress is not called, so the clipboard is the
    // one source for the field. The text after the blank shows that the clipboard is taken over
    // whole, not cut down to an address.
    QApplication::clipboard()->setText(QStringLiteral("http://photo.localhost/demo 剪贴板"));
    LoginWindow window(m_cookies);
    QSignalSpy started(window.browser(), &QWebEngineView::loadStarted);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.addressEdit()->text(), QStringLiteral("http://photo.localhost/demo 剪贴板"));
    // That nothing loads can only be seen by letting time pass: a load started from the event loop
    // gets 300 ms to show itself.
    QTest::qWait(300);
    QCOMPARE(started.count(), 0);
    QVERIFY(window.browser()->url().isEmpty());
}

void LoginWindowTest::enterOpensTheTypedAddressAsABrowserReadsIt_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");
    // The port differs from run to run, so the typed text carries %1 and the test fills it in. The
    // expected path is separate because the full address is rebuilt from the server, with the
    // scheme added and the blanks gone.
    QTest::newRow("without scheme") << QStringLiteral("photo.localhost:%1/login/status") << "/login/status";
    QTest::newRow("full, with blanks around")
        << QStringLiteral("  http://photo.localhost:%1/demo/list/  ") << "/demo/list/";
}

void LoginWindowTest::enterOpensTheTypedAddressAsABrowserReadsIt()
{
    QFETCH(QString, typed);
    QFETCH(QString, path);
    LoginWindow window(m_cookies);
    window.setStartAddress(QString());
    QSignalSpy loaded(window.browser(), &QWebEngineView::loadFinished);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.addressEdit()->setText(typed.arg(m_server->port()));
    window.addressEdit()->setFocus();
    // The key goes to the field, not to the button, so this covers the way from typing to loading.
    // In a dialog Enter could also accept and close it, which the last check rules out.
    QTest::keyClick(window.addressEdit(), Qt::Key_Return);
    QVERIFY(waitForLoad(loaded));
    QCOMPARE(window.browser()->url(), QUrl(url(QStringLiteral("photo.localhost"), path)));
    QVERIFY2(window.isVisible(), "Enter opens the address, it does not close the window");
}

void LoginWindowTest::loginInTheBrowserReachesTheJarAndAWorkersRequest()
{
    const QString status = url(QStringLiteral("photo.localhost"), QStringLiteral("/login/status"));
    // Taken before the login, this shows that the later answer of the same address changes because
    // of the cookie and nothing else in the jar.
    QCOMPARE(fetchOnWorker(m_cookies, status).contains(QStringLiteral("未登录")), true);

    LoginWindow window(m_cookies);
    // The login happens on login.localhost while the cookie is expected for photo.localhost, so
    // the jar must take the domain from the cookie, not from the page's address.
    window.setStartAddress(url(QStringLiteral("login.localhost"), QStringLiteral("/")));
    QSignalSpy loaded(window.browser(), &QWebEngineView::loadFinished);
    window.show();
    QVERIFY(waitForLoad(loaded));
    QVERIFY(pageText(window.browser()).contains(QStringLiteral("请登录")));
    saveScreenshot(window, QStringLiteral("loginwindow.png"));

    // The closing "true" is the script's value, so the call answers with something simple whatever
    // the click returns.
    runScript(window.browser(), QStringLiteral("document.getElementById('user').value = 'demo';"
                                               "document.getElementById('pass').value = 'demo';"
                                               "document.getElementById('submit').click(); true"));
    // Polls the jar rather than waiting for a page load, because the cookie's arrival there is
    // what counts. The macro leaves the test on a timeout, so the optional read below holds a
    // value.
    QTRY_VERIFY_WITH_TIMEOUT(sessionCookie(m_cookies).has_value(), kLoadTimeoutMs);
    const Cookie cookie = *sessionCookie(m_cookies);
    QCOMPARE(cookie.value, kSessionValue);
    QCOMPARE(cookie.path, QStringLiteral("/"));
    // An expiry of 0 marks a cookie without a lifetime, one that ends with the browser session;
    // the same 0 stands in the saved line.
    QCOMPARE(cookie.expiresUnix, 0);
    QVERIFY(!cookie.secure);
    QVERIFY(!cookie.httpOnly);

    // The next request of a worker carries it, while the window is still open.
    QVERIFY(fetchOnWorker(m_cookies, status).contains(QStringLiteral("已登录")));
    const QString privateList =
        fetchOnWorker(m_cookies, url(QStringLiteral("photo.localhost"), QStringLiteral("/photo/demo/pl/105.js")));
    QCOMPARE(privateList.count(QStringLiteral("{id:")), 3);

    // Saved (owner-only) shortly after the change, at the latest when the window closes.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_jarFile), 5000);
    window.reject();
    QVERIFY(window.isHidden());
    QFile file(m_jarFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The tab-separated fields are domain, whether subdomains match, path, secure, expiry, name
    // and value. The first FALSE marks a cookie for this host alone, the second one that may go
    // over plain HTTP.
    QVERIFY(file.readAll().contains("photo.localhost\tFALSE\t/\tFALSE\t0\tNTES_SESS\tcorvina-demo-session-7f3a"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(m_jarFile).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions; 0600 is read and write for the
    // owner and nothing for group or others.
    QCOMPARE(info.st_mode & 0777, 0600u);
}

void LoginWindowTest::jarCookiesReachTheBrowser_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("httpOnly");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QString() << false << QStringLiteral("未登录");
    QTest::newRow("host cookie") << QStringLiteral("photo.localhost") << false << QStringLiteral("已登录");
    // Page script cannot see an http-only cookie, so the logged-in text in this row has to come
    // from a request that carried it.
    QTest::newRow("host cookie, http only") << QStringLiteral("photo.localhost") << true << QStringLiteral("已登录");
    QTest::newRow("other host") << QStringLiteral("login.localhost") << false << QStringLiteral("未登录");
}

void LoginWindowTest::jarCookiesReachTheBrowser()
{
    QFETCH(QString, domain);
    QFETCH(bool, httpOnly);
    QFETCH(QString, expected);
    if (!domain.isEmpty()) {
        // The expiry lies an hour ahead, so the cookie cannot lapse during the test.
        QVERIFY(m_cookies.addCookie(Cookie{domain, QStringLiteral("/"), kSessionName, kSessionValue,
                                           QDateTime::currentSecsSinceEpoch() + 3600, false, httpOnly}));
    }
    // A full copy for the comparison at the end. It would reveal a cookie that came back from the
    // browser as a duplicate or with a changed field.
    const QList<Cookie> before = m_cookies.cookies();

    LoginWindow window(m_cookies);
    window.setStartAddress(url(QStringLiteral("photo.localhost"), QStringLiteral("/login/status")));
    QSignalSpy loaded(window.browser(), &QWebEngineView::loadFinished);
    window.show();
    // The expected text must be there on the first load, with no reload, so the cookies have to be
    // in the browser before its first request goes out.
    QVERIFY(waitForLoad(loaded));
    QCOMPARE(runScript(window.browser(), QStringLiteral("document.getElementById('status').textContent")).toString(),
             expected);
    window.reject();
    // Handing the jar's cookies over changes nothing in the jar.
    QCOMPARE(m_cookies.cookies(), before);
}

void LoginWindowTest::pageCookiesKeepTheirFieldsAndRemovalsReachTheJar()
{
    QVERIFY(m_cookies.addCookie(
        Cookie{QStringLiteral("photo.localhost"), QStringLiteral("/"), QStringLiteral("old"), QStringLiteral("1")}));
    LoginWindow window(m_cookies);
    window.setStartAddress(url(QStringLiteral("photo.localhost"), QStringLiteral("/login/status")));
    QSignalSpy loaded(window.browser(), &QWebEngineView::loadFinished);
    window.show();
    QVERIFY(waitForLoad(loaded));

    // Read before the script runs, so the stored expiry is now + 7200 or slightly later; the check
    // allows five seconds either way.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // A max-age of 0 deletes a cookie. The path has to be the stored one, since name, domain and
    // path together identify a cookie. The page at /login/status may set a cookie for /demo but
    // cannot read it back, so the jar is searched instead.
    runScript(window.browser(), QStringLiteral("document.cookie = 'kept=v1; max-age=7200; path=/demo';"
                                               "document.cookie = 'old=; max-age=0; path=/'; true"));
    auto find = [this](const QString& name) -> std::optional<Cookie> {
        for (const Cookie& cookie : m_cookies.cookies()) {
            if (cookie.name == name)
                return cookie;
        }
        return std::nullopt;
    };
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("kept")).has_value(), 5000);
    const Cookie kept = *find(QStringLiteral("kept"));
    QCOMPARE(kept.domain, QStringLiteral("photo.localhost"));
    QCOMPARE(kept.path, QStringLiteral("/demo"));
    QCOMPARE(kept.value, QStringLiteral("v1"));
    QVERIFY2(qAbs(kept.expiresUnix - (now + 7200)) <= 5, qPrintable(QString::number(kept.expiresUnix - now)));
    QTRY_VERIFY_WITH_TIMEOUT(!find(QStringLiteral("old")).has_value(), 5000);

    // A new value replaces the old one rather than adding a second cookie.
    runScript(window.browser(), QStringLiteral("document.cookie = 'kept=v2; max-age=7200; path=/demo'; true"));
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("kept"))->value, QStringLiteral("v2"), 5000);
    // One is left of the two names: "old" was removed, and the second "kept" has the same name,
    // domain and path as the first and so took its place.
    QCOMPARE(m_cookies.count(), 1);
}

void LoginWindowTest::menuKeepsAtMostOneModelessWindow()
{
    QWidget owner;
    owner.resize(900, 700);
    owner.show();
    LoginWindowKeeper keeper(m_cookies, &owner);
    QVERIFY(!keeper.current());

    // QPointer turns null when its object is destroyed, which lets the test tell a hidden window
    // from a deleted one.
    QPointer<LoginWindow> first = keeper.open(url(QStringLiteral("login.localhost"), QStringLiteral("/")));
    QVERIFY(first && first->isVisible());
    QVERIFY(!first->isModal());
    first->close();
    QVERIFY2(first, "closing only hides it");
    QVERIFY(first->isHidden());

    QPointer<LoginWindow> second = keeper.open(url(QStringLiteral("photo.localhost"), QStringLiteral("/login/status")));
    // No event loop runs between the second open and this check, so the first window must be gone
    // when open returns, not merely marked for later deletion.
    QVERIFY(!first);
    QVERIFY(second && second->isVisible());
    QCOMPARE(keeper.current(), second.data());
    QCOMPARE(owner.findChildren<LoginWindow*>().size(), 1);
    QCOMPARE(second->addressEdit()->text(), url(QStringLiteral("photo.localhost"), QStringLiteral("/login/status")));
}

void LoginWindowTest::modalRunBlocksTheWorkerUntilClosed()
{
    QWidget mainWindow;
    mainWindow.resize(900, 700);
    mainWindow.show();
    const QString album = url(QStringLiteral("photo.localhost"), QStringLiteral("/demo/list/#aid=105&m=1&p=1"));

    // As the window answers a worker's blocking login request: a blocking
    // queued call onto the user interface thread, which runs the window
    // modally and returns when it is closed.
    std::atomic<bool> returned{false};
    // Starts at -1, a value different from QDialog::Rejected, which is 0, so the last comparison
    // cannot pass on an answer that never came.
    std::atomic<int> result{-1};
    std::thread worker([&] {
        int answer = -1;
        // This kind of call makes the caller sleep until the receiver's thread has run the
        // function, and it would deadlock if both were the same thread. That is why a real worker
        // thread makes it.
        QMetaObject::invokeMethod(
            &mainWindow, [&] { answer = LoginWindow::runModal(m_cookies, album, &mainWindow); },
            Qt::BlockingQueuedConnection);
        // The result is stored before the flag is raised, so whoever sees the flag also finds the
        // answer.
        result = answer;
        returned = true;
    });

    // The modal run spins its own event loop inside this test's waits, so
    // the window is inspected and closed from a timer while it runs.
    QString address;
    bool albumPageShown = false;
    bool workerWaited = false;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* window = qobject_cast<LoginWindow*>(QApplication::activeModalWidget());
        // The cast gives null when no modal window is up yet and also when it is of another class;
        // the next tick, 50 ms later, tries again.
        if (!window)
            return;
        // Stopped before the waits below, which run the event loop: a further tick would enter
        // this handler again while it is still at work.
        poll.stop();
        address = window->addressEdit()->text();
        albumPageShown = QTest::qWaitFor(
            [&] { return pageText(window->browser()).contains(QStringLiteral("该相册需要登录后查看")); },
            kLoadTimeoutMs);
        QTest::qWait(200); // the user interface keeps running while the worker waits
        // Read before the window is closed, as closing is what lets the worker go on.
        workerWaited = !returned;
        window->close();
    });
    poll.start();
    // Twice the load limit, 40 seconds, because the timer's handler may use up to 20 of them
    // waiting for the page's text. The retry loop also runs the event loop in which the worker's
    // queued call is carried out.
    QTRY_VERIFY_WITH_TIMEOUT(returned.load(), 2 * kLoadTimeoutMs);
    worker.join();
    QCOMPARE(address, album);
    QVERIFY(albumPageShown);
    QVERIFY(workerWaited);
    QCOMPARE(result.load(), int(QDialog::Rejected));
}

// The network's choice for the login page is the window's: a manual
// proxy carries the page through real squid (the page named so that only
// squid resolves it), "none" goes direct, where that name resolves to
// nothing. Chromium never sends "*.localhost" to a proxy.
void LoginWindowTest::theWindowGoesTheWayTheNetworkSettingSays()
{
    RealPart squid(QStringLiteral("squid"), {QStringLiteral("--hosts"), QStringLiteral("login.localhost.test")});
    if (!squid.ok())
        QSKIP(qPrintable(squid.skipReason()));
    const QString page = url(QStringLiteral("login.localhost.test"), QStringLiteral("/"));
    const auto restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy)); });

    net::Network network(*ParseProxySetting(QStringLiteral("http://127.0.0.1:%1").arg(squid.port())));
    UseNetworkForLogin(network, page);
    {
        LoginWindow window(m_cookies);
        window.setStartAddress(page);
        QSignalSpy loaded(window.browser(), &QWebEngineView::loadFinished);
        window.show();
        QVERIFY(waitForLoad(loaded));
        QVERIFY(pageText(window.browser()).contains(QStringLiteral("请登录")));
        QVERIFY2(squid.accessLogWith(page).contains(QStringLiteral("GET ") + page), qPrintable(squid.accessLog()));
        window.reject();
    }

    network.setSettings(*ParseProxySetting(QStringLiteral("none")));
    UseNetworkForLogin(network, page);
    LoginWindow window(m_cookies);
    window.setStartAddress(page + QStringLiteral("?again"));
    QSignalSpy loaded(window.browser(), &QWebEngineView::loadFinished);
    window.show();
    QVERIFY(!waitForLoad(loaded));
    // (The first window's last requests may still reach the log now.)
    QVERIFY(!squid.accessLogWith(QStringLiteral("?again")).contains(QStringLiteral("?again")));
}

int main(int argc, char** argv)
{
    // Qt WebEngine needs certain application attributes, such as shared OpenGL contexts, before
    // the application object exists. QTEST_MAIN would leave no place for this call, so main is
    // written out.
    prepareWebEngine();
    QApplication app(argc, argv);
    LoginWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "loginwindow_test.moc"
