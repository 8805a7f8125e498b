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
class CookieJar;
}

namespace corvina::gui {

class RealBrowserDesktop final : public Desktop {
public:
    // cookies: the window's jar; appFolder: the program folder (absolute,
    // ending in '/'), where the browser's profile and the INI's hosts are.
    // browser: as FindChromiumBrowser takes it (empty: the first installed).
    RealBrowserDesktop(CookieJar& cookies, const QString& appFolder, const QString& browser = {})
        : m_cookies(cookies), m_appFolder(appFolder), m_browser(browser)
    {
    }

    bool canLogin() const override { return true; }
    // Both run the dialog modally; 1 when a cookie of the service was stored.
    int openLogin(QWidget* parent, const QString& url) override;
    void openLoginWindow(QWidget* parent, const QString& url) override;

private:
    CookieJar& m_cookies;
    QString m_appFolder;
    QString m_browser;
};

// The dialog itself (for tests): startBrowser false leaves the browser
// unstarted until "在浏览器中登录" is pressed.
int RunRealBrowserLogin(Desktop& desktop, CookieJar& cookies, const QString& appFolder, const QString& browser,
                        QWidget* parent, const QString& url, bool startBrowser = true);

} // namespace corvina::gui
