#include "notify/desktopnotifier.h"

namespace corvina::notify {

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

bool DesktopNotifier::show(const WatchNotice& /*notice*/, QString& why)
{
    // Windows has no notification service on a bus: the window's tray icon
    // tells instead (corvina-cli starts the window for it).
    why = QStringLiteral("Windows 上的通知由窗口的托盘图标显示");
    return false;
}

qint64 DesktopNotifier::waitForOpen(std::chrono::milliseconds /*timeout*/)
{
    return 0;
}

void DesktopNotifier::onActionInvoked(uint /*id*/, const QString& /*action*/) {}

void DesktopNotifier::onClosed(uint /*id*/, uint /*reason*/) {}

} // namespace corvina::notify
