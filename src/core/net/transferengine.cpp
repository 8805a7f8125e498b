#include "net/transferengine.h"

#include "net/curlsupport.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace corvina::net {

namespace {

// The longest the engine thread sleeps between two rounds; a new transfer
// or the end of the engine wakes it at once.
constexpr long kLongestWaitMs = 1000;
// Idle multi handles kept for transfers driven on their own thread (the
// download pool runs at most 15 exchanges at a time), and the connections
// each keeps.
constexpr std::size_t kMaxIdle = 24;
constexpr long kConnectionsPerIdle = 4;

// Asks the watch and works out the next wait: at most a second, at most
// what the watch asked for. False when the watch ends the transfer.
bool AskWatch(const TransferEngine::Watch& watch, TransferEngine::Clock::time_point now, long& wait)
{
    std::chrono::milliseconds nextLook{kLongestWaitMs};
    if (!watch(now, nextLook))
        return false;
    wait = std::min<long>(wait, static_cast<long>(std::max<long long>(0, nextLook.count())));
    return true;
}

} // namespace

// One transfer handed to the engine, held by the thread in run() and by the
// engine until it has told that thread: the waiter may see the end and
// return before the engine's telling is over, so the job must outlive the
// waiter's return. The end is an atomic the waiter sleeps on (one system
// call each way): a condition variable's mutex, taken again by the woken
// waiter, cost a third.
struct TransferEngine::Job {
    Job(CURL* handle, const Watch& w) : easy(handle), watch(w) {}
    CURL* const easy;
    const Watch& watch;             // the caller's, which waits in run() while it is used
    bool added = false;             // engine thread: inside the multi handle
    std::optional<CURLcode> result; // written before done is set, read after
    std::atomic<int> done{0};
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
    for (CURLM* multi : m_idle)
        curl_multi_cleanup(multi);
}

std::optional<CURLcode> TransferEngine::run(CURL* easy, Drive drive, const Watch& watch)
{
    return drive == Drive::Shared ? runShared(easy, watch) : runHere(easy, watch);
}

std::optional<CURLcode> TransferEngine::runHere(CURL* easy, const Watch& watch)
{
    CURLM* multi = nullptr;
    {
        std::lock_guard lock(m_idleMutex);
        if (!m_idle.empty()) {
            multi = m_idle.back();
            m_idle.pop_back();
        }
    }
    if (!multi) {
        multi = curl_multi_init();
        if (!multi)
            return std::nullopt;
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kConnectionsPerIdle);
    }
    std::optional<CURLcode> result;
    if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
        for (;;) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK)
                break;
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
                    result = msg->data.result;
            }
            long wait = kLongestWaitMs;
            if (result || !AskWatch(watch, Clock::now(), wait))
                break;
            long curlWait = -1;
            curl_multi_timeout(multi, &curlWait);
            if (curlWait >= 0)
                wait = std::min(wait, curlWait);
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait), nullptr);
        }
        curl_multi_remove_handle(multi, easy);
    }
    {
        std::lock_guard lock(m_idleMutex);
        if (m_idle.size() < kMaxIdle) {
            m_idle.push_back(multi);
            return result;
        }
    }
    curl_multi_cleanup(multi);
    return result;
}

std::optional<CURLcode> TransferEngine::runShared(CURL* easy, const Watch& watch)
{
    if (!m_multi || !easy)
        return std::nullopt;
    const auto job = std::make_shared<Job>(easy, watch);
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
        m_incoming.push_back(job);
        wake = std::exchange(m_sleeping, false);
    }
    if (wake)
        curl_multi_wakeup(m_multi);
    job->done.wait(0, std::memory_order_acquire);
    return job->result;
}

void TransferEngine::finish(const JobRef& job, std::optional<CURLcode> result)
{
    const JobRef held = job; // job may be an element of m_active
    if (held->added)
        curl_multi_remove_handle(m_multi, held->easy);
    m_active.erase(std::remove(m_active.begin(), m_active.end(), held), m_active.end());
    held->result = result;
    held->done.store(1, std::memory_order_release);
    held->done.notify_one();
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
            if (!AskWatch(job->watch, now, wait)) {
                finish(job, std::nullopt); // m_active[i] is the next one now
                continue;
            }
            ++i;
        }
        long curlWait = -1;
        curl_multi_timeout(m_multi, &curlWait);
        if (curlWait >= 0)
            wait = std::min(wait, curlWait);
        if (wait <= 0)
            continue;
        {
            std::lock_guard lock(m_mutex);
            if (!m_incoming.empty())
                continue; // taken at once, without a wait
            m_sleeping = true;
        }
        curl_multi_poll(m_multi, nullptr, 0, static_cast<int>(wait), nullptr);
        std::lock_guard lock(m_mutex);
        m_sleeping = false;
    }
}

} // namespace corvina::net
