#pragma once

// A clock for the waits of a Network under test: a wait moves it on at once
// instead of sleeping, so a test of waits takes no time and knows exactly
// how long the exchanges waited in all (the exchange's own time-outs stay
// on the steady clock). Any thread: a wait on one thread moves the time on
// for every thread, so tests of waits that must not overlap run them on
// one thread, acting inside a wait through onSleep.

#include "net/waitclock.h"

#include <atomic>
#include <functional>

namespace corvina::test {

class SimulatedClock final : public net::WaitClock {
public:
    // Starts a day after the steady clock's epoch, so "no hold" (the epoch)
    // lies well in the past.
    SimulatedClock() = default;

    time_point now() const override { return time_point(duration(m_ticks.load())); }
    // Moves on by d, then calls onSleep; nothing when d is not positive.
    void sleepFor(duration d) override;

    // The time waited since the clock was made.
    duration elapsed() const { return duration(m_ticks.load() - kStart.count()); }
    // Number of pauses the waits took (of a positive length).
    int pauses() const { return m_pauses.load(); }
    // Moves the time on by d without a pause (time passing between two
    // exchanges).
    void advance(duration d) { m_ticks += d.count(); }

    // Called after every pause, on the waiting thread, with the time waited
    // in all; a wait it starts itself (another exchange on the same network)
    // does not call it again. May be empty.
    std::function<void(duration waited)> onSleep;

private:
    static constexpr duration kStart = std::chrono::hours(24);
    std::atomic<duration::rep> m_ticks{kStart.count()};
    std::atomic<int> m_pauses{0};
};

} // namespace corvina::test
