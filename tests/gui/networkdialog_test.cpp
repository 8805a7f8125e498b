// The "网络" page: what it shows of the settings and gives back, its
// refusal of a proxy without an address, every control reachable by
// keyboard and named for a screen reader, and "测试连接" against the
// stand-in, direct and through a proxy that is gone.

#include "gui/dialogs/networkdialog.h"
#include "gui/screenshot.h"
#include "support/standinserver.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace corvina;
using namespace corvina::gui;

namespace {

// Matches either the exact accessible name or the start of the visible text once the mnemonic
// ampersand is removed, so "&Save..." would be found as "Save". text() returns a copy, so the
// button's caption stays unchanged. With no match the result is null, which the caller has to
// check.
QPushButton* button(QDialog& dialog, const QString& accessibleName)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->accessibleName() == accessibleName || b->text().remove(QLatin1Char('&')).startsWith(accessibleName))
            return b;
    return nullptr;
}

// The outcome line is found by its accessible name, so renaming it in the dialog breaks this
// lookup, which then returns null.
QLabel* resultLabel(QDialog& dialog)
{
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (l->accessibleName() == u"测试结果")
            return l;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as separate test functions. Each builds its own dialogs, so none
// depends on what another left behind.
class NetworkDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsAndGivesBackTheSettings();
    void aManualProxyNeedsAnAddress();
    void everyControlIsNamedAndReachedByTab();
    void testConnectionSaysWhatHappened();
    void proxyLoginIsAskedWithNamedFields();
};

void NetworkDialogTest::showsAndGivesBackTheSettings()
{
    NetworkSettings given = *ParseProxySetting(QStringLiteral("socks5h://proxy.example:1080"));
    given.bypass = QStringLiteral("localhost, .lan");
    given.caFile = QStringLiteral("/etc/company-ca.pem");
    NetworkDialog dialog(given, QStringLiteral("http://127.0.0.1:1/"));
    const std::optional<NetworkSettings> back = dialog.settings();
    QVERIFY(back);
    // Comparing the whole struct covers the bypass list and CA file as well as the proxy. The two
    // checks after it look at the widgets themselves: the URL must have been split so that 1080
    // lands in the spin box and the socks5h scheme shows as "SOCKS5".
    QCOMPARE(*back, given);
    QCOMPARE(dialog.findChild<QSpinBox*>()->value(), 1080);
    QCOMPARE(dialog.findChild<QComboBox*>()->currentText(), QStringLiteral("SOCKS5"));

    // The other two ways, and the manual fields only with the third.
    for (const ProxyMode mode : {ProxyMode::System, ProxyMode::None}) {
        NetworkSettings s;
        s.mode = mode;
        NetworkDialog other(s, QString());
        QCOMPARE(other.settings()->mode, mode);
        // The port box stands in for the manual fields. isEnabled() is also false when a parent is
        // disabled, so the dialog may disable the box itself or a container around it.
        QVERIFY(!other.findChild<QSpinBox*>()->isEnabled());
    }
    dialog.show();
    test::saveScreenshot(&dialog, QStringLiteral("network-dialog"));
}

void NetworkDialogTest::aManualProxyNeedsAnAddress()
{
    NetworkSettings s;
    s.mode = ProxyMode::Manual;
    s.proxyUrl = QStringLiteral("http://proxy.example:3128");
    NetworkDialog dialog(s, QString());
    dialog.show();
    // A spin box holds a line edit of its own, so findChildren returns more than the address
    // field. Taking the first relies on creation order, and the name check that follows pins it
    // down.
    auto* host = dialog.findChildren<QLineEdit*>().first();
    QCOMPARE(host->accessibleName(), QStringLiteral("代理地址"));
    host->clear();
    QVERIFY(!dialog.settings());
    dialog.accept();
    // A plain QDialog::accept() would hide the window, so still being visible shows that the
    // dialog refused. This only means something because it was shown beforehand.
    QVERIFY(dialog.isVisible());
    QCOMPARE(resultLabel(dialog)->text(), QStringLiteral("代理服务器的地址无效"));
}

void NetworkDialogTest::everyControlIsNamedAndReachedByTab()
{
    NetworkSettings s;
    s.mode = ProxyMode::Manual;
    s.proxyUrl = QStringLiteral("http://proxy.example:3128");
    NetworkDialog dialog(s, QString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QList<QWidget*> controls;
    // The line edits inside spin boxes and combo boxes are skipped by looking at their parent,
    // since the outer widget is the one that takes focus and carries the name.
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if ((qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
             qobject_cast<QSpinBox*>(w)) &&
            w->isVisible() && w->parentWidget() && !qobject_cast<QSpinBox*>(w->parentWidget()) &&
            !qobject_cast<QComboBox*>(w->parentWidget()))
            controls << w;
    // Without a minimum count, the loop over the controls below would pass even if the filter
    // found nothing.
    QVERIFY(controls.size() >= 10);
    // Tab visits each of them (radio buttons of one group share a stop).
    QSet<QWidget*> reached;
    QWidget* first = dialog.focusWidget();
    QVERIFY(first);
    for (int i = 0; i < 40; ++i) {
        // The focused widget is recorded before Tab is pressed, so the starting one counts too.
        // Forty steps leave room to go round the whole chain.
        reached.insert(dialog.focusWidget());
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Tab);
    }
    for (QWidget* w : controls) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(w->metaObject()->className()));
        // Radio buttons are excused from the Tab check only; their names are still required.
        if (!qobject_cast<QRadioButton*>(w))
            QVERIFY2(reached.contains(w), qPrintable(a->text(QAccessible::Name)));
    }
}

void NetworkDialogTest::testConnectionSaysWhatHappened()
{
    test::StandinServer server;
    QVERIFY(server.ok());
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const int gone = closed.serverPort();
    // Listening on port 0 lets the system pick a free port. It has to be read before close(),
    // because serverPort() returns 0 once the server stops listening. Afterwards a connection to
    // it should be refused.
    closed.close();
    struct Case {
        NetworkSettings settings;
        QString starts;
    };
    NetworkSettings direct;
    direct.mode = ProxyMode::None;
    const Case cases[] = {
        {direct, QStringLiteral("连接成功（HTTP 200，")},
        {*ParseProxySetting(QStringLiteral("http://127.0.0.1:%1").arg(gone)),
         QStringLiteral("连接失败：无法连接代理服务器 127.0.0.1:%1").arg(gone)},
    };
    for (const Case& c : cases) {
        NetworkDialog dialog(c.settings, server.url(QStringLiteral("photo.localhost"), QStringLiteral("/")));
        dialog.show();
        QPushButton* test = button(dialog, QStringLiteral("测试连接"));
        QVERIFY(test);
        QTest::mouseClick(test, Qt::LeftButton);
        // The button being enabled again is the sign that the attempt has ended. This relies on
        // the click disabling it at once; otherwise the result would be read too early.
        QTRY_VERIFY_WITH_TIMEOUT(test->isEnabled(), 15000);
        QVERIFY2(dialog.testResult().startsWith(c.starts), qPrintable(dialog.testResult()));
    }
}

void NetworkDialogTest::proxyLoginIsAskedWithNamedFields()
{
    for (const bool accept : {true, false}) {
        // AskProxyLogin blocks until its dialog closes, so the steps that operate the dialog are
        // queued first and run from its modal event loop.
        QTimer::singleShot(0, this, [accept] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("代理服务器需要登录"));
            const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
            QCOMPARE(edits.size(), 2);
            QCOMPARE(edits[0]->accessibleName(), QStringLiteral("用户名"));
            QCOMPARE(edits[1]->accessibleName(), QStringLiteral("密码"));
            QCOMPARE(edits[1]->echoMode(), QLineEdit::Password);
            QTest::keyClicks(edits[0], QStringLiteral("ann"));
            QTest::keyClicks(edits[1], QStringLiteral("s3cret"));
            auto* remember = dialog->findChild<QCheckBox*>();
            QVERIFY(remember);
            QCOMPARE(remember->accessibleName(), QStringLiteral("记住密码"));
            QVERIFY(!remember->isChecked()); // nothing is kept unless asked for
            if (accept) {
                remember->setFocus();
                // Space toggles the box from the unchecked state just verified, which is what
                // makes login->remember true further down.
                QTest::keyClick(remember, Qt::Key_Space);
                test::saveScreenshot(dialog, QStringLiteral("proxy-login"));
                // Return in the password field must confirm the dialog, so the login can be
                // completed from the keyboard.
                QTest::keyClick(edits[1], Qt::Key_Return);
            } else {
                dialog->reject();
            }
        });
        const auto login = AskProxyLogin(nullptr, QStringLiteral("127.0.0.1:3128"));
        // Both rounds type the same name and password, so the rejected one shows that cancelling
        // yields an empty optional rather than the typed values.
        QCOMPARE(login.has_value(), accept);
        if (accept) {
            QCOMPARE(login->user, QStringLiteral("ann"));
            QCOMPARE(login->password, QStringLiteral("s3cret"));
            QVERIFY(login->remember);
        }
    }
}

// Supplies main() with a QApplication, which widgets need. The .moc include follows because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(NetworkDialogTest)
#include "networkdialog_test.moc"
