/*
 * Sends a watch run's notice to the desktop as a blocking D-Bus call and turns the service's
 * signals back into opened() and closed(). show() files the id from the reply under the run's
 * record, and both slots look ids up there, so signals about notifications this object did not
 * show are ignored. The first click or close takes the entry out. waitForOpen() waits for the
 * outcome of the latest successful show().
 */
#include "notify/desktopnotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QEventLoop>
#include <QTimer>

namespace corvina::notify {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notification itself invokes.
const QString kDefaultAction = QStringLiteral("default");
// A service that does not answer in this time is taken for none.
constexpr int kCallTimeoutMs = 5000;

} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

bool DesktopNotifier::show(const WatchNotice& notice, QString& why)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        why = QStringLiteral("没有 D-Bus 会话总线（") + bus.lastError().message() + QStringLiteral("）");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));
    // 1 normal, 2 critical: a problem stays until the person sees it.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(notice.problem ? 2 : 1));
    const QStringList actions{kDefaultAction, QStringLiteral("查看记录")};
    // The order and D-Bus types of these arguments are the Notify call's signature, hence uint{0}
    // and int{-1}: id 0 replaces no earlier notification, and -1 leaves the display time to the
    // service.
    call << QStringLiteral("Corvina") << uint{0} << QString::fromLatin1(kDesktopEntry) << notice.summary
         << notice.lines.join(QLatin1Char('\n')) << actions << hints << int{-1};
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid()) {
        why = QStringLiteral("桌面的通知服务没有回答（") + reply.error().message() + QStringLiteral("）");
        return false;
    }
    // Reached only with a valid reply, so a failed show() leaves the previous notification as the
    // last one.
    m_last = reply.value();
    m_shown.insert(m_last, notice.record);
    return true;
}

qint64 DesktopNotifier::waitForOpen(std::chrono::milliseconds timeout)
{
    if (m_last == 0)
        return 0;
    QEventLoop loop;
    qint64 record = 0;
    const uint waitedFor = m_last;
    const QMetaObject::Connection open = connect(this, &DesktopNotifier::opened, &loop, [&](qint64 r) {
        record = r;
        loop.quit();
    });
    const QMetaObject::Connection close = connect(this, &DesktopNotifier::closed, &loop, &QEventLoop::quit);
    // With the loop as context, the timer cannot fire into it after an early return.
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    // An entry already gone has had its signal, and waiting for another would only use up the
    // timeout.
    if (m_shown.contains(waitedFor))
        loop.exec();
    disconnect(open);
    disconnect(close);
    return record;
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action)
{
    if (!m_shown.contains(id) || action != kDefaultAction)
        return;
    // Taken out before the signal, so the close that follows a click finds no entry and closed()
    // is not emitted after opened().
    const qint64 record = m_shown.take(id);
    Q_EMIT opened(record);
}

void DesktopNotifier::onClosed(uint id, uint /*reason*/)
{
    if (m_shown.remove(id) > 0 && id == m_last)
        Q_EMIT closed();
}

} // namespace corvina::notify
