#pragma once

// Ctrl-C (SIGINT) and SIGTERM as a stop request for the command that runs.
// The handler only records the signal, the one thing a handler may safely
// do; the waits of the commands poll it and stop their run, so the pool
// ends, part files are removed and the cookie jar is saved before the
// program exits with 128 + the signal number. The first signal resets the
// handlers: a second one ends the program at once.

#include <chrono>
#include <functional>

namespace corvina::cli {

void InstallStopSignals();

// The signal received, or 0.
int StopSignal();

// Waits until the run has ended: waitForEnd(timeout) blocks at most timeout
// and says whether it has. When a stop signal arrives, calls stop once and
// goes on waiting for the run to end.
void WaitStoppingOnSignal(const std::function<bool(std::chrono::milliseconds)>& waitForEnd,
                          const std::function<void()>& stop);

} // namespace corvina::cli
