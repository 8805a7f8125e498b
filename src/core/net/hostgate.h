#pragma once

// The waits a service has asked for, per host. When a host answers "too many
// requests" or "unavailable" with a wait, it is held until the wait is over:
// no exchange starts a new request to it before then, while other hosts go
// on. A host that refused with "too many requests" after answering at least
// kPacedRate requests in the second before also gets a pace: after the
// hold, requests to it start no faster than nine tenths of that rate, so a
// rate-limited service is not run into its limit again and again. The pace
// lapses when the host has not refused for kPaceLapse. Any thread; the gate
// is a part of the program's Network (net/network.h) and reads its clock.

#include "net/waitclock.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <mutex>

namespace corvina::net {

class HostGate final {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kPaceLapse{30};
    static constexpr int kPacedRate = 10;

    explicit HostGate(const WaitClock& clock) : m_clock(clock) {}
    HostGate(const HostGate&) = delete;
    HostGate& operator=(const HostGate&) = delete;

    // Holds host until the given time; an earlier time never shortens a
    // hold already in place.
    void hold(const QString& host, Clock::time_point until);
    // A busy answer of host asking to wait until the given time: holds the
    // host, and when tooMany (429), the first refusal of a hold sets the
    // host's pace.
    void refused(const QString& host, Clock::time_point until, bool tooMany);
    // An answer of host that was no refusal (counted for the pace).
    void answered(const QString& host);
    // When the host's hold ends: a time not after now when there is none.
    Clock::time_point heldUntil(const QString& host) const;
    // The time the next request to host may start, reserved for the
    // caller: now for a host without a pace, else one interval after the
    // start reserved before.
    Clock::time_point reserveStart(const QString& host);
    // Starts per second allowed to host; 0 when it has no pace.
    double pace(const QString& host) const;
    // Drops every hold and pace (tests).
    void clear();

private:
    struct HostState {
        Clock::time_point heldUntil{};
        std::deque<Clock::time_point> answers; // of the last second
        double pace = 0;                       // starts per second; 0: none
        Clock::time_point lastRefusal{};
        Clock::time_point lastStart{};
    };
    // Drops states that hold, pace and count nothing any more.
    void prune(Clock::time_point now);

    const WaitClock& m_clock;
    mutable std::mutex m_mutex;
    QHash<QString, HostState> m_hosts; // guarded by m_mutex
};

// What the gate keys an address by: its host and port ("img1.ph.localhost:8080"),
// lower case; empty when the address has no host.
QString GateKey(const QString& address);

} // namespace corvina::net
