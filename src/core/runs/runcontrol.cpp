/*
 * Changes a run's phase atomically, so threads racing to start, stop or finish it lose no stop
 * request; an outer run's stop is only read.
 */
#include "runs/runcontrol.h"

namespace corvina {

bool RunControl::markRunning()
{
    Phase current = m_phase.load();
    while (current != Phase::StopRequested) {
        // A failed exchange reloads current, so a stop that came in between ends the loop.
        if (m_phase.compare_exchange_weak(current, Phase::Running))
            return true;
    }
    return false;
}

bool RunControl::requestStop()
{
    for (Phase current = m_phase.load(); current != Phase::Idle;) {
        if (m_phase.compare_exchange_weak(current, Phase::StopRequested))
            return true;
    }
    return false;
}

void RunControl::abandon()
{
    // Raised before the stop, and even when idle; start() clears it.
    m_abandon.store(true);
    requestStop();
}

bool RunControl::finish()
{
    // The exchange comes first, so this run goes idle whatever the outer one says.
    return m_phase.exchange(Phase::Idle) == Phase::StopRequested || (m_outer && m_outer->stopRequested());
}

bool RunControl::stopRequested() const
{
    return m_phase.load() == Phase::StopRequested || (m_outer && m_outer->stopRequested());
}

} // namespace corvina
