#pragma once

// Login without an embedded browser (the Windows build; Qt WebEngine does
// not exist for MinGW): the service's login page opens in the user's own
// browser, and the cookies of that login come back as a cookies.txt file
// (the Netscape format browser export add-ons write) that the person picks
// and the program imports into its cookie jar. The help page tells how to
// export one.

#include "gui/desktop.h"

#include <QString>

class QWidget;

namespace corvina {
class CookieJar;
}

namespace corvina::gui {

// The whole exchange on the UI thread, through the desktop (so tests answer
// it): opens url in the browser, asks whether to import a cookies.txt now,
// lets the person pick it, imports it into cookies, saves the jar and tells
// what came of it. 1 when cookies were imported, else 0 (the login dialog's
// result).
int LoginThroughBrowser(Desktop& desktop, CookieJar& cookies, QWidget* parent, const QString& url);

// The text shown after an import of path that added this many cookies
// (-1: the file could not be read).
QString CookieImportResultText(int added, const QString& path);

// The desktop of a window without the embedded browser: both login
// requests (a worker's blocking one and the login menu's) go through
// LoginThroughBrowser, into the program's jar.
class CookieImportDesktop final : public Desktop {
public:
    // cookies: the jar the window's runs use; it must outlive this object.
    explicit CookieImportDesktop(CookieJar& cookies) : m_cookies(cookies) {}

    bool canLogin() const override { return true; }
    int openLogin(QWidget* parent, const QString& url) override;
    void openLoginWindow(QWidget* parent, const QString& url) override;

private:
    CookieJar& m_cookies;
};

} // namespace corvina::gui
