#pragma once

// The login through a real browser, the window's side (the Windows build's
// login, a choice on Linux): one dialog, opened by "<登录>" and by Yes to the
// private-album question, that starts the browser at once (the core's
// BrowserLoginSession on a thread of its own) and waits until the person has
// closed the browser window; the same dialog takes the login a browser
// already has ("从浏览器导入登录") or a cookies.txt file.

#include "gui/desktop.h"

#include <QString>

namespace corvina {
class Services;
}

namespace corvina::gui {

class RealBrowserDesktop final : public Desktop {
public:
    // browser: as FindChromiumBrowser takes it (empty: the program
    // settings' choice, else the first installed).
    explicit RealBrowserDesktop(const QString& browser = {}) : m_browser(browser) {}

    bool canLogin() const override { return true; }
    // Both run the dialog modally; 1 when a cookie of the service was
    // stored. Before the window attached its services: 0 at once.
    int openLogin(QWidget* parent, const QString& url) override;
    void openLoginWindow(QWidget* parent, const QString& url) override;
    void attach(Services& services) override { m_services = &services; }

private:
    Services* m_services = nullptr;
    QString m_browser;
};

// The dialog itself (for tests): services give the program folder (the
// browser's profile), the jar, the program settings as they stand and the
// INI's hosts (read afresh for each login). startBrowser false leaves the
// browser unstarted until "在浏览器中登录" is pressed.
int RunRealBrowserLogin(Desktop& desktop, Services& services, const QString& browser, QWidget* parent,
                        const QString& url, bool startBrowser = true);

} // namespace corvina::gui
