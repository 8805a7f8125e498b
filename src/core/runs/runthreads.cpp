#include "runs/runthreads.h"

#include <system_error>

namespace corvina {

RunThreads::~RunThreads()
{
    wait();
}

bool RunThreads::start(std::function<void()> body)
{
    joinFinished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    ++m_active;
    try {
        if (m_failStart.load())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        std::thread thread([this, done, body = std::move(body)] {
            body();
            done->store(true);
            {
                std::lock_guard ending(m_endMutex);
                --m_active;
            }
            // The owner joins this thread before it goes, so the object is
            // still there to notify.
            m_ended.notify_all();
        });
        std::lock_guard lock(m_mutex);
        m_workers.push_back(Worker{std::move(thread), std::move(done)});
    } catch (const std::system_error&) {
        --m_active;
        return false;
    }
    return true;
}

bool RunThreads::isRunning() const
{
    return m_active.load() > 0;
}

bool RunThreads::waitFor(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_endMutex);
    return m_ended.wait_for(lock, timeout, [this] { return m_active.load() == 0; });
}

void RunThreads::wait()
{
    std::vector<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    for (Worker& w : workers)
        if (w.thread.joinable())
            w.thread.join();
}

void RunThreads::joinFinished()
{
    // Threads whose run has returned are joined at once; one still in its
    // last steps is left for later, so the UI thread never blocks on a run
    // that may itself be waiting for the UI thread.
    std::vector<Worker> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->done->load()) {
                finished.push_back(std::move(*it));
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Worker& w : finished)
        w.thread.join();
}

} // namespace corvina
