/*
 * Builds each login window afresh, deleting its predecessor first, so a pointer returned by open()
 * is valid only until the next call.
 */
#include "login/loginwindowkeeper.h"

#include "login/loginwindow.h"

namespace corvina::gui {

LoginWindowKeeper::LoginWindowKeeper(CookieJar& jar, QWidget* owner) : QObject(owner), m_jar(jar), m_owner(owner) {}

LoginWindowKeeper::~LoginWindowKeeper()
{
    // The owner may have destroyed the window already; the QPointer is then null and delete does
    // nothing.
    delete m_window;
}

LoginWindow* LoginWindowKeeper::open(const QString& startAddress)
{
    delete m_window;
    m_window = new LoginWindow(m_jar, m_owner);
    m_window->setStartAddress(startAddress);
    m_window->show();
    return m_window;
}

} // namespace corvina::gui
