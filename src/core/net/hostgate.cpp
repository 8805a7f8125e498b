/*
 * Keeps a state per host behind one mutex: the end of its hold, its recent answers and, once
 * refused at a high rate, a pace. answered feeds the count from which refused derives the pace,
 * and reserveStart spaces later starts by it. Nothing here sleeps; callers get time points.
 */
#include "net/hostgate.h"

#include <QUrl>

#include <algorithm>

namespace corvina::net {

namespace {

using Clock = HostGate::Clock;

// A pace is this share of the rate the host answered at before it refused.
constexpr double kPaceShare = 0.9;

void dropOldAnswers(std::deque<Clock::time_point>& answers, Clock::time_point now)
{
    while (!answers.empty() && answers.front() <= now - std::chrono::seconds(1))
        answers.pop_front();
}

} // namespace

void HostGate::prune(Clock::time_point now)
{
    // Only now and then: the table stays as small as the hosts in use.
    if (m_hosts.size() < 64)
        return;
    for (auto it = m_hosts.begin(); it != m_hosts.end();) {
        HostState& s = it.value();
        dropOldAnswers(s.answers, now);
        const bool idle = s.heldUntil <= now && s.answers.empty() && now - s.lastRefusal > kPaceLapse;
        it = idle ? m_hosts.erase(it) : std::next(it);
    }
}

void HostGate::hold(const QString& host, Clock::time_point until)
{
    std::lock_guard lock(m_mutex);
    // Comes before the lookup: a state just created can count as idle and would be erased while s
    // refers to it.
    prune(m_clock.now());
    HostState& s = m_hosts[host];
    s.heldUntil = std::max(s.heldUntil, until);
}

void HostGate::refused(const QString& host, Clock::time_point until, bool tooMany)
{
    const auto now = m_clock.now();
    std::lock_guard lock(m_mutex);
    prune(now);
    HostState& s = m_hosts[host];
    // The refusals of requests already in flight when the first came
    // belong to the same hold and say nothing new about the rate.
    if (tooMany && s.heldUntil <= now) {
        dropOldAnswers(s.answers, now);
        if (s.answers.size() >= static_cast<std::size_t>(kPacedRate)) {
            // Twenty answers in the last second give 18 starts per second; with nine, an earlier
            // pace stays as it is.
            s.pace = kPaceShare * static_cast<double>(s.answers.size());
            s.lastRefusal = now;
        }
    }
    // Raised only after the test above, which needs the old hold to tell a first refusal from a
    // later one.
    s.heldUntil = std::max(s.heldUntil, until);
}

void HostGate::answered(const QString& host)
{
    const auto now = m_clock.now();
    std::lock_guard lock(m_mutex);
    HostState& s = m_hosts[host];
    dropOldAnswers(s.answers, now);
    s.answers.push_back(now);
}

Clock::time_point HostGate::heldUntil(const QString& host) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_hosts.constFind(host);
    return it == m_hosts.constEnd() ? Clock::time_point{} : it->heldUntil;
}

Clock::time_point HostGate::reserveStart(const QString& host)
{
    const auto now = m_clock.now();
    std::lock_guard lock(m_mutex);
    const auto it = m_hosts.find(host);
    // Without a pace the result is now even during a hold, so callers must ask heldUntil as well.
    if (it == m_hosts.end() || it->pace <= 0)
        return now;
    HostState& s = *it;
    if (now - s.lastRefusal > kPaceLapse) {
        s.pace = 0;
        return now;
    }
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / s.pace));
    // At a pace of 18 the interval is about 56 ms: three callers during a hold ending at T, with
    // no later start reserved, get T, T + 56 ms and T + 111 ms.
    s.lastStart = std::max({now, s.heldUntil, s.lastStart + interval});
    return s.lastStart;
}

double HostGate::pace(const QString& host) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_hosts.constFind(host);
    return it == m_hosts.constEnd() ? 0 : it->pace;
}

void HostGate::clear()
{
    std::lock_guard lock(m_mutex);
    m_hosts.clear();
}

QString GateKey(const QString& address)
{
    const QUrl url(address);
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return {};
    // -1 means the address spells out no port; the key is then the bare host, whatever the scheme.
    const int port = url.port(-1);
    return port < 0 ? host : host + QLatin1Char(':') + QString::number(port);
}

} // namespace corvina::net
