#pragma once

// The fixture of the tests that drive the real main window: one stand-in
// service for the whole test program, and for each test a sandbox holding
// a program folder whose extension INI points every service host at the
// stand-in, a pictures folder, the front end's cookie jar (emptied) and the
// window, opened on the test's desktop and destroyed before the sandbox.
// The sandbox lies in the temporary folder, so TMPDIR is pointed inside it
// during the test: the window must see its program folder outside the
// temporary folder unless a test says otherwise.
//
// A Qt Test class holds one and calls startServer() in initTestCase,
// setUp() in init and tearDown() in cleanup.

#include "gui/mainwindow.h"
#include "net/cookiejar.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace corvina::test {

class WindowFixture {
public:
    // False when the stand-in did not start. The documents folder of the
    // start rule lies below the test's home.
    bool startServer()
    {
        m_server = std::make_unique<StandinServer>();
        QStandardPaths::setTestModeEnabled(true);
        return m_server->ok();
    }

    void setUp()
    {
        m_box = std::make_unique<Sandbox>();
        m_app = MakeServiceAppFolder(m_box->path(), *m_server);
        m_pics = m_box->path() + QStringLiteral("pics/");
        QDir().mkpath(m_pics);
        qputenv("TMPDIR", (m_box->path() + QStringLiteral("temp")).toUtf8());
        m_cookies.clear();
        m_server->setLatency(0);
    }

    void tearDown()
    {
        qunsetenv("TMPDIR");
        m_window.reset();
        m_box.reset();
        m_cookies.clear();
    }

    // Makes and initialises the window on desktop without waiting for the
    // end of its start-up.
    gui::MainWindow& start(std::unique_ptr<gui::Desktop> desktop)
    {
        m_window = std::make_unique<gui::MainWindow>(m_app, m_cookies, std::move(desktop));
        m_window->initialise();
        return *m_window;
    }
    // The same, then waits until the start-up has ended and the window shows.
    gui::MainWindow& open(std::unique_ptr<gui::Desktop> desktop)
    {
        gui::MainWindow& w = start(std::move(desktop));
        if (!QTest::qWaitFor([&w] { return w.isReady() && w.isVisible(); }, 10000))
            qWarning("the start-up did not end");
        QTest::qWait(20); // the site selection handler after the ready state
        return w;
    }

    StandinServer& server() const { return *m_server; }
    // An address on the stand-in's main photo host ("/demo": the demo member).
    QString photo(const QString& path) const { return m_server->url(QStringLiteral("photo.localhost"), path); }
    const Sandbox& box() const { return *m_box; }
    // The program folder; ends with '/'.
    const QString& app() const { return m_app; }
    // An empty folder of the sandbox for the pictures; ends with '/'.
    const QString& pics() const { return m_pics; }
    CookieJar& cookies() { return m_cookies; }
    gui::MainWindow& window() const { return *m_window; }
    bool hasWindow() const { return m_window != nullptr; }
    void closeWindow() { m_window.reset(); }

private:
    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<Sandbox> m_box;
    QString m_app;
    QString m_pics;
    CookieJar m_cookies; // the front end's jar; outlives every window of the tests
    std::unique_ptr<gui::MainWindow> m_window;
};

} // namespace corvina::test
