// Login without the embedded browser: the login page opens in the user's
// browser, and a cookies.txt exported from it is imported into the
// program's cookie jar (and saved there), or the person is told why not.

#include "gui/cookieimportlogin.h"
#include "net/cookiejar.h"
#include "support/gui/recordingdesktop.h"
#include "support/sandbox.h"

#include <QTest>

using namespace corvina;
using namespace corvina::gui;

namespace {

const QString kLoginPage = QStringLiteral("http://reg.demo.localhost/login?url=album");

// Two live cookies (one HttpOnly), a comment, an expired one and a broken
// line: the live two are imported.
const QByteArray kExported = "# Netscape HTTP Cookie File\n"
                             ".demo.localhost\tTRUE\t/\tFALSE\t0\tNTES_SESS\tsecret\n"
                             "#HttpOnly_.demo.localhost\tTRUE\t/\tFALSE\t4102444800\tP_INFO\tu|1\n"
                             ".demo.localhost\tTRUE\t/\tFALSE\t1000\told\tgone\n"
                             "not a cookie line\n";

} // namespace

class CookieImportLoginTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { m_cookies.clear(); }
    void cleanup() { m_cookies.clear(); }
    void outcomes_data();
    void outcomes();
    void importedCookiesAreSavedInTheProgramFolder();

private:
    CookieJar m_cookies;
};

void CookieImportLoginTest::outcomes_data()
{
    QTest::addColumn<int>("answer");         // to the import question
    QTest::addColumn<QString>("pickName");   // file picked in the sandbox; empty: cancelled
    QTest::addColumn<QByteArray>("content"); // written to pickName first, unless null
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("cookies");
    QTest::addColumn<int>("picks");       // open-file dialogs shown
    QTest::addColumn<QString>("lastBox"); // start of the last message box

    QTest::newRow("imported") << int(Answer::Yes) << QStringLiteral("cookies.txt") << kExported << 1 << 2 << 1
                              << QStringLiteral("已导入 2 个 Cookie");
    QTest::newRow("declined") << int(Answer::No) << QStringLiteral("cookies.txt") << kExported << 0 << 0 << 0
                              << QStringLiteral("已在浏览器中打开登录页面");
    QTest::newRow("file dialog cancelled")
        << int(Answer::Yes) << QString() << QByteArray() << 0 << 0 << 1 << QStringLiteral("已在浏览器中打开登录页面");
    QTest::newRow("unreadable file") << int(Answer::Yes) << QStringLiteral("missing.txt") << QByteArray() << 0 << 0 << 1
                                     << QStringLiteral("无法读取文件");
    QTest::newRow("no usable cookie") << int(Answer::Yes) << QStringLiteral("empty.txt")
                                      << QByteArray("# Netscape HTTP Cookie File\n<html>login</html>\n") << 0 << 0 << 1
                                      << QStringLiteral("文件中没有可用的 Cookie");
}

void CookieImportLoginTest::outcomes()
{
    QFETCH(int, answer);
    QFETCH(QString, pickName);
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(int, cookies);
    QFETCH(int, picks);
    QFETCH(QString, lastBox);

    const test::Sandbox box;
    if (!content.isNull())
        box.write(pickName, content);
    test::RecordingDesktop desktop;
    desktop.answer = static_cast<Answer>(answer);
    desktop.openPick = pickName.isEmpty() ? QString() : box.file(pickName);

    QCOMPARE(LoginThroughBrowser(desktop, m_cookies, nullptr, kLoginPage), result);
    QCOMPARE(desktop.openedUrls, QStringList{kLoginPage});
    QCOMPARE(desktop.openTitles.size(), picks);
    QCOMPARE(m_cookies.count(), cookies);
    QVERIFY(!desktop.boxes.isEmpty());
    QVERIFY2(desktop.boxes.back().text.startsWith(lastBox), qPrintable(desktop.boxes.back().text));
    // The question points to the help page's description of the export.
    QVERIFY(desktop.boxes.front().text.contains(QStringLiteral("cookies.txt")));
    QVERIFY(desktop.boxes.front().text.contains(QStringLiteral("帮助")));
}

void CookieImportLoginTest::importedCookiesAreSavedInTheProgramFolder()
{
    const test::Sandbox box;
    const QString jarFile = box.file(QStringLiteral("cookies.txt"));
    QVERIFY(m_cookies.open(jarFile));
    box.write(QStringLiteral("export.txt"), kExported);
    test::RecordingDesktop desktop;
    desktop.answer = Answer::Yes;
    desktop.openPick = box.file(QStringLiteral("export.txt"));

    CookieImportDesktop real(m_cookies);
    QVERIFY(real.canLogin());
    QCOMPARE(LoginThroughBrowser(desktop, m_cookies, nullptr, kLoginPage), 1);

    const QByteArray saved = box.read(QStringLiteral("cookies.txt"));
    QVERIFY2(saved.contains("NTES_SESS\tsecret"), saved.constData());
    QVERIFY(saved.contains("#HttpOnly_.demo.localhost"));
    QVERIFY(!saved.contains("old\tgone"));
}

QTEST_MAIN(CookieImportLoginTest)
#include "cookieimportlogin_test.moc"
