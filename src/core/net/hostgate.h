#pragma once

// The waits a service has asked for, per host. When a host answers "too many
// requests" or "unavailable" with a wait, it is held until the wait is over:
// no exchange starts a new request to it before then, while other hosts go
// on. Any thread; the holds live for the process.

#include <QHash>
#include <QString>

#include <chrono>
#include <mutex>

namespace corvina::net {

class HostGate final {
public:
    using Clock = std::chrono::steady_clock;

    // The process-wide gate; never destroyed (worker threads may outlive main).
    static HostGate& instance();

    // Holds host until the given time; an earlier time never shortens a
    // hold already in place.
    void hold(const QString& host, Clock::time_point until);
    // When the host's hold ends: a time not after now when there is none.
    Clock::time_point heldUntil(const QString& host) const;
    // Drops every hold (tests).
    void clear();

private:
    mutable std::mutex m_mutex;
    QHash<QString, Clock::time_point> m_holds; // guarded by m_mutex
};

// What the gate keys an address by: its host and port ("img1.ph.localhost:8080"),
// lower case; empty when the address has no host.
QString GateKey(const QString& address);

} // namespace corvina::net
