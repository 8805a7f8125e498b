#pragma once

// The threads of one run button. The button operation runs on the UI
// thread and starts each run on a new std::thread; RunThreads keeps every
// thread it started until it is joined: finished ones at the next start,
// the others in wait() or the destructor, so a front end or a test can
// wait for a run and then destroy the state the run used. The run
// controllers inherit it privately and pass on isRunning, wait and the
// test seam.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvina {

class RunThreads {
public:
    RunThreads() = default;
    // Joins every thread still held; the owner asks its run to stop first.
    ~RunThreads();
    RunThreads(const RunThreads&) = delete;
    RunThreads& operator=(const RunThreads&) = delete;

    // Joins the threads whose run has finished, then runs body on a new
    // thread. False when the thread could not be started (the system
    // refused it, or the test seam below); body has not run then.
    bool start(std::function<void()> body);

    // True while a started run has not finished its last step.
    bool isRunning() const;
    // Blocks until every started run has finished (see UserInterface on
    // serving UI calls meanwhile).
    void wait();
    // Blocks until no started run is active, or at most timeout; true when
    // none is. For a front end that must look at something else now and
    // then (a stop signal) and still see the run's end at once.
    bool waitFor(std::chrono::milliseconds timeout) const;

    // Test seam: the next starts fail as if the system had refused a new
    // thread.
    void setFailThreadStartForTest(bool fail) { m_failStart = fail; }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void joinFinished();

    std::atomic<bool> m_failStart{false};
    mutable std::mutex m_mutex;    // guards m_workers
    std::vector<Worker> m_workers; // runs started and not yet joined
    std::atomic<int> m_active{0};  // runs whose thread has not finished
    // m_active falls under this lock, so that waitFor misses no end.
    mutable std::mutex m_endMutex;
    mutable std::condition_variable m_ended;
};

} // namespace corvina
