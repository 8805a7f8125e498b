#pragma once

// Keeps the one modeless login window of the main window: each login menu
// command replaces the previous window by a new one at that command's
// address. Closing the window only hides it; it lives until the next
// command or until the keeper goes.

#include <QObject>
#include <QPointer>

class QWidget;

namespace corvina {
class CookieJar;
}

namespace corvina::gui {

class LoginWindow;

class LoginWindowKeeper final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginWindowKeeper)
public:
    // owner: the main window, the new windows' parent.
    LoginWindowKeeper(CookieJar& jar, QWidget* owner);
    ~LoginWindowKeeper() override;

    // Destroys the previous window, opens a new one at startAddress (empty:
    // the clipboard's text in the address line) and shows it.
    LoginWindow* open(const QString& startAddress);
    // The window of the last command, null before the first.
    LoginWindow* current() const { return m_window; }

private:
    CookieJar& m_jar;
    QWidget* m_owner;
    QPointer<LoginWindow> m_window;
};

} // namespace corvina::gui
