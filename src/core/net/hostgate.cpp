#include "net/hostgate.h"

#include <QUrl>

namespace corvina::net {

HostGate& HostGate::instance()
{
    static auto* gate = new HostGate; // outlives worker threads at exit
    return *gate;
}

void HostGate::hold(const QString& host, Clock::time_point until)
{
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    // Holds that have passed are dropped here, so the table stays as small
    // as the number of hosts held at once.
    for (auto it = m_holds.begin(); it != m_holds.end();)
        it = it.value() <= now ? m_holds.erase(it) : std::next(it);
    auto& held = m_holds[host];
    if (until > held)
        held = until;
}

HostGate::Clock::time_point HostGate::heldUntil(const QString& host) const
{
    std::lock_guard lock(m_mutex);
    return m_holds.value(host, Clock::time_point{});
}

void HostGate::clear()
{
    std::lock_guard lock(m_mutex);
    m_holds.clear();
}

QString GateKey(const QString& address)
{
    const QUrl url(address);
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return {};
    const int port = url.port(-1);
    return port < 0 ? host : host + QLatin1Char(':') + QString::number(port);
}

} // namespace corvina::net
