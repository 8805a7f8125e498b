#include "net/transferengine.h"

#include "net/curlsupport.h"

#include <algorithm>

namespace corvina::net {

namespace {

// The longest the engine thread sleeps between two rounds; a new transfer
// or the end of the engine wakes it at once.
constexpr long kLongestWaitMs = 1000;

} // namespace

// One transfer handed to the engine, held by the thread in run() and by the
// engine until it has told that thread: the telling comes after the lock
// is let go (the woken thread then takes it at once), so the job must
// outlive the waiter's return.
struct TransferEngine::Job {
    Job(CURL* handle, const Watch& w) : easy(handle), watch(w) {}
    CURL* const easy;
    const Watch& watch;             // the caller's, which waits in run() while it is used
    bool added = false;             // engine thread: inside the multi handle
    std::optional<CURLcode> result; // written before done, read after it
    bool done = false;              // guarded by m_mutex
    std::condition_variable ended;
};

TransferEngine::TransferEngine()
{
    ensureCurlGlobalInit();
    m_multi = curl_multi_init();
    if (!m_multi)
        return;
    // Requests to a host that speaks HTTP/2 go as streams over the one
    // connection; to one that does not, over at most this many.
    curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, long{CURLPIPE_MULTIPLEX});
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, kMaxConnections);
}

TransferEngine::~TransferEngine()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    if (m_thread.joinable()) {
        curl_multi_wakeup(m_multi);
        m_thread.join();
    }
    if (m_multi)
        curl_multi_cleanup(m_multi); // closes the kept connections
}

std::optional<CURLcode> TransferEngine::run(CURL* easy, const Watch& watch)
{
    if (!m_multi || !easy)
        return std::nullopt;
    const auto job = std::make_shared<Job>(easy, watch);
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        m_thread = std::thread([this] { loop(); });
    m_incoming.push_back(job);
    lock.unlock();
    curl_multi_wakeup(m_multi);
    lock.lock();
    job->ended.wait(lock, [&job] { return job->done; });
    return job->result;
}

void TransferEngine::finish(const JobRef& job, std::optional<CURLcode> result)
{
    const JobRef held = job; // job may be an element of m_active
    if (held->added)
        curl_multi_remove_handle(m_multi, held->easy);
    m_active.erase(std::remove(m_active.begin(), m_active.end(), held), m_active.end());
    {
        std::lock_guard lock(m_mutex);
        held->result = result;
        held->done = true;
    }
    held->ended.notify_one();
}

void TransferEngine::loop()
{
    std::vector<JobRef> added;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping && m_incoming.empty() && m_active.empty())
                return;
            added.swap(m_incoming);
        }
        for (const JobRef& job : added) {
            m_active.push_back(job);
            job->added = curl_multi_add_handle(m_multi, job->easy) == CURLM_OK;
            if (!job->added)
                finish(job, std::nullopt);
        }
        added.clear();

        int running = 0;
        if (curl_multi_perform(m_multi, &running) != CURLM_OK) {
            // The multi handle itself failed (out of memory): every
            // transfer ends without a result.
            while (!m_active.empty())
                finish(m_active.back(), std::nullopt);
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(m_multi, &queued)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            CURL* const easy = msg->easy_handle;
            const CURLcode code = msg->data.result;
            const auto job =
                std::find_if(m_active.begin(), m_active.end(), [easy](const JobRef& j) { return j->easy == easy; });
            if (job != m_active.end())
                finish(*job, code);
        }

        const auto now = Clock::now();
        long wait = kLongestWaitMs;
        for (std::size_t i = 0; i < m_active.size();) {
            const JobRef& job = m_active[i];
            std::chrono::milliseconds nextLook{kLongestWaitMs};
            if (!job->watch(now, nextLook)) {
                finish(job, std::nullopt); // m_active[i] is the next one now
                continue;
            }
            wait = std::min<long>(wait, static_cast<long>(std::max<long long>(0, nextLook.count())));
            ++i;
        }
        long curlWait = -1;
        curl_multi_timeout(m_multi, &curlWait);
        if (curlWait >= 0)
            wait = std::min(wait, curlWait);
        if (wait > 0)
            curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(wait), nullptr);
    }
}

} // namespace corvina::net
