#pragma once

// The time the waits for a service read and wait on: a host's hold and pace
// (HostGate), the pause before a request is made again (RetryPolicy), and the
// update check's pause before the program ends. The exchange's own
// time-outs (no byte, too slow, the page deadline) are the socket's and keep
// to the steady clock. Tests hand a simulated clock to their Network, so a
// wait of minutes passes at once and they can look at what waited how long.

#include <chrono>

namespace corvina::net {

class WaitClock {
public:
    using Steady = std::chrono::steady_clock;
    using time_point = Steady::time_point;
    using duration = Steady::duration;

    virtual ~WaitClock() = default;
    virtual time_point now() const = 0;
    // Blocks the calling thread for d (a simulated clock moves on instead).
    virtual void sleepFor(duration d) = 0;
};

class SteadyWaitClock final : public WaitClock {
public:
    time_point now() const override;
    void sleepFor(duration d) override;
};

} // namespace corvina::net
