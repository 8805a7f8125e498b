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

void TaskbarProgress::show(int finished, int total)
{
    if (total <= 0) {
        clear();
        return;
    }
    const int permille = static_cast<int>(std::clamp<qint64>(qint64{finished} * 1000 / total, 0, 1000));
    // The dock redraws at each signal: only a change of a thousandth is told.
    if (m_visible && permille == m_permille)
        return;
    m_permille = permille;
    m_visible = true;
    send();
}

void TaskbarProgress::setFailed(bool failed)
{
    if (failed == m_failed)
        return;
    m_failed = failed;
    send();
}

void TaskbarProgress::clear()
{
    if (!m_visible && !m_failed)
        return;
    m_visible = false;
    m_failed = false;
    m_permille = -1;
    send();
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
    properties.insert(QStringLiteral("progress"), std::max(0, m_permille) / 1000.0);
    properties.insert(QStringLiteral("progress-visible"), m_visible);
    properties.insert(QStringLiteral("urgent"), m_failed);
    update << QStringLiteral("application://%1.desktop").arg(QString::fromLatin1(kDesktopEntry)) << properties;
    bus.send(update);
}

} // namespace corvina::notify
