#pragma once

// The desktop notification of a watch run's end (runs/watchnotice.h): on
// Linux a call of the desktop's notification service
// (org.freedesktop.Notifications on the session bus) with the program's
// icon and desktop entry and an action that opens the window on the run's
// record. The Windows build has no D-Bus: show() says so, and the window
// shows the notice from its tray icon. One object per front end, on the
// thread that runs its event loop.

#include "runs/watchnotice.h"

#include <QHash>
#include <QObject>

#include <chrono>

namespace corvina::notify {

// The desktop entry and icon name the notification carries.
inline constexpr char kDesktopEntry[] = "org.corvina.Corvina";

class DesktopNotifier final : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // Shows the notice; false with why when no notification service took it.
    bool show(const WatchNotice& notice, QString& why);
    // Runs an event loop until the person opened or closed the last
    // notification shown, or timeout passed; the record it opened, else 0.
    qint64 waitForOpen(std::chrono::milliseconds timeout);

Q_SIGNALS:
    // The person chose the notification of the run with this record.
    void opened(qint64 record);
    // The notification of the last show() went away without that.
    void closed();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    QHash<uint, qint64> m_shown; // notification id -> the run's record
    uint m_last = 0;
};

} // namespace corvina::notify
