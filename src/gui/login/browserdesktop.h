#pragma once

// The desktop with the embedded browser: the login requests of the window
// open the login window, whose cookies go into the program's cookie jar.
// Modal for a worker's blocking request (the worker waits until the window
// is closed), modeless for the login menu (one window at a time).

#include "gui/desktop.h"

#include <QPointer>

namespace corvina::gui {

class LoginWindowKeeper;

class BrowserDesktop final : public Desktop {
public:
    BrowserDesktop();
    ~BrowserDesktop() override;

    bool canLogin() const override { return true; }
    int openLogin(QWidget* parent, const QString& url) override;
    void openLoginWindow(QWidget* parent, const QString& url) override;

private:
    LoginWindowKeeper* m_keeper = nullptr; // a child of the first owner
    QPointer<QWidget> m_owner;
};

} // namespace corvina::gui
