#pragma once

// The desktop with the embedded browser: the login requests of the window
// open the login window, whose cookies go into the program's cookie jar.
// Modal for a worker's blocking request (the worker waits until the window
// is closed), modeless for the login menu (one window at a time).

#include "gui/desktop.h"

#include <QPointer>

namespace corvina {
class CookieJar;
}

namespace corvina::gui {

class LoginWindowKeeper;

class BrowserDesktop final : public Desktop {
public:
    // cookies: the jar the window's runs use, which the login window fills;
    // it must outlive this object.
    explicit BrowserDesktop(CookieJar& cookies);
    ~BrowserDesktop() override;

    bool canLogin() const override { return true; }
    int openLogin(QWidget* parent, const QString& url) override;
    void openLoginWindow(QWidget* parent, const QString& url) override;

private:
    CookieJar& m_cookies;
    LoginWindowKeeper* m_keeper = nullptr; // a child of the first owner
    QPointer<QWidget> m_owner;
};

} // namespace corvina::gui
