#include "support/simulatedclock.h"

#include <thread>

namespace corvina::test {

void SimulatedClock::sleepFor(duration d)
{
    if (d.count() <= 0)
        return; // no pause, as with the steady clock
    m_ticks += d.count();
    ++m_pauses;
    // Another thread waiting for this one's progress gets its turn.
    std::this_thread::yield();
    static thread_local bool inside = false;
    if (!onSleep || inside)
        return;
    inside = true;
    onSleep(elapsed());
    inside = false;
}

} // namespace corvina::test
