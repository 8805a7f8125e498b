#include "stopsignals.h"

#include <atomic>
#include <chrono>
#include <csignal>

namespace corvina::cli {

namespace {

std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void RecordStopSignal(int signal)
{
    g_signal.store(signal, std::memory_order_relaxed);
}

} // namespace

void InstallStopSignals()
{
#ifdef _WIN32
    std::signal(SIGINT, &RecordStopSignal);
    std::signal(SIGTERM, &RecordStopSignal);
#else
    struct sigaction action = {};
    action.sa_handler = &RecordStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls: threads blocked in a read or write go on; the wait
    // loops see the flag within a poll interval.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
#endif
}

int StopSignal()
{
    return g_signal.load(std::memory_order_relaxed);
}

void WaitStoppingOnSignal(const std::function<bool(std::chrono::milliseconds)>& waitForEnd,
                          const std::function<void()>& stop)
{
    // The signal is looked at every 20 ms; the run's end is seen at once.
    bool stopped = false;
    while (!waitForEnd(std::chrono::milliseconds(20))) {
        if (!stopped && StopSignal() != 0) {
            stop();
            stopped = true;
        }
    }
}

} // namespace corvina::cli
