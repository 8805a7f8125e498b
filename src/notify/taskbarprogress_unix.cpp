/*
 * Broadcasts the button's whole state as one D-Bus signal per send(), awaiting no reply, so a
 * listener needs no earlier update to make sense of the latest.
 */
#include "notify/taskbarprogress.h"

#include "notify/desktopnotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>

namespace corvina::notify {

namespace {

QDBusConnection Bus(const QString& address)
{
    if (address.isEmpty())
        return QDBusConnection::sessionBus();
    // Qt keeps connections by name: later calls get the one already opened, and the destructor
    // closes it by the same name.
    return QDBusConnection::connectToBus(address, QStringLiteral("corvina-taskbar"));
}

} // namespace

TaskbarProgress::TaskbarProgress(QString busAddress) : m_bus(std::move(busAddress)) {}

TaskbarProgress::~TaskbarProgress()
{
    if (!m_bus.isEmpty())
        QDBusConnection::disconnectFromBus(QStringLiteral("corvina-taskbar"));
}

void TaskbarProgress::attach(quintptr window)
{
    m_window = window;
}

void TaskbarProgress::send()
{
    QDBusConnection bus = Bus(m_bus);
    if (!bus.isConnected())
        return;
    QDBusMessage update =
        QDBusMessage::createSignal(QStringLiteral("/org/corvina/Corvina/LauncherEntry"),
                                   QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    // The launcher takes a fraction from 0 to 1: 250 thousandths become 0.25, and the -1 that
    // clear() leaves becomes 0.
    properties.insert(QStringLiteral("progress"), std::max(0, m_permille) / 1000.0);
    properties.insert(QStringLiteral("progress-visible"), m_visible);
    properties.insert(QStringLiteral("urgent"), m_failed);
    update << QStringLiteral("application://%1.desktop").arg(QString::fromLatin1(kDesktopEntry)) << properties;
    bus.send(update);
}

} // namespace corvina::notify
