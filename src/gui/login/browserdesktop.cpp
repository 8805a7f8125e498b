#include "login/browserdesktop.h"

#include "login/loginwindow.h"
#include "login/loginwindowkeeper.h"

namespace corvina::gui {

BrowserDesktop::BrowserDesktop(CookieJar& cookies) : m_cookies(cookies) {}
BrowserDesktop::~BrowserDesktop() = default;

int BrowserDesktop::openLogin(QWidget* parent, const QString& url)
{
    return LoginWindow::runModal(m_cookies, url, parent);
}

void BrowserDesktop::openLoginWindow(QWidget* parent, const QString& url)
{
    // The keeper lives as the owner's child, so it goes with the window.
    if (!m_keeper || m_owner != parent) {
        m_owner = parent;
        m_keeper = new LoginWindowKeeper(m_cookies, parent);
    }
    m_keeper->open(url);
}

} // namespace corvina::gui
