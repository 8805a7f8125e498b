#include "gui/albumgrid/coverdecoder.h"

#include "gui/albumgrid/thumbnailcodec.h"

#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <system_error>

namespace corvina::gui {

namespace {

#ifdef Q_OS_LINUX
constexpr int kBackgroundNice = 10;
#endif

// Decoding runs at a lower priority than the UI thread (Linux, where each
// thread has its own nice value).
void LowerThisThreadsPriority()
{
#ifdef Q_OS_LINUX
    setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBackgroundNice);
#endif
}

} // namespace

int CoverDecoder::defaultThreadCount()
{
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

CoverDecoder::CoverDecoder(Sink sink, int threads) : m_sink(std::move(sink)), m_maxThreads(std::max(threads, 1)) {}

CoverDecoder::~CoverDecoder()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
        m_finished.clear();
        ++m_generation;
        threads.swap(m_threads);
    }
    m_wake.notify_all();
    for (std::thread& t : threads)
        t.join();
}

void CoverDecoder::add(quint32 albumIndex, const QString& file, const QByteArray& bytes)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stop)
            return;
        // The threads start with the first covers.
        if (int(m_threads.size()) < m_maxThreads)
            startThreadLocked();
        if (!m_threads.empty()) {
            const bool keep = m_waitingBytes + bytes.size() <= kMaxWaitingBytes;
            m_jobs.push_back(Job{albumIndex, file, keep ? bytes : QByteArray()});
            m_waitingBytes += m_jobs.back().bytes.size();
            m_wake.notify_one();
            return;
        }
    }
    // No thread could be started: decode here, a batch of one.
    QByteArray thumbnail = MakeCompactThumbnail(file, bytes);
    std::lock_guard lock(m_mutex);
    if (!thumbnail.isEmpty() && !m_stop)
        m_sink({CompactCover{albumIndex, std::move(thumbnail)}});
}

void CoverDecoder::clear()
{
    std::lock_guard lock(m_mutex);
    m_jobs.clear();
    m_waitingBytes = 0;
    m_finished.clear();
    ++m_generation;
}

void CoverDecoder::startThreadLocked()
{
    try {
        m_threads.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
        // Go on with the threads there are (or decode on the caller's).
    }
}

void CoverDecoder::deliverLocked(std::chrono::steady_clock::time_point now)
{
    m_lastBatch = now;
    // Under the lock, so a clear() either drops the batch or comes after
    // its delivery.
    m_sink(std::exchange(m_finished, {}));
}

void CoverDecoder::run()
{
    LowerThisThreadsPriority();
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Idle: wait for a cover, and hand over what is finished once its
        // batch is due.
        while (!m_stop && m_jobs.empty()) {
            if (m_finished.isEmpty()) {
                m_wake.wait(lock);
                continue;
            }
            const auto due = m_lastBatch + kBatchInterval;
            if (std::chrono::steady_clock::now() >= due)
                deliverLocked(std::chrono::steady_clock::now());
            else
                m_wake.wait_until(lock, due);
        }
        if (m_stop)
            return;
        const Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_waitingBytes -= job.bytes.size();
        const std::uint64_t generation = m_generation;
        lock.unlock();
        QByteArray thumbnail = MakeCompactThumbnail(job.file, job.bytes);
        lock.lock();
        if (m_stop)
            return;
        // A clear() while it was decoded makes it stale.
        if (generation == m_generation && !thumbnail.isEmpty())
            m_finished.append(CompactCover{job.albumIndex, std::move(thumbnail)});
        const auto now = std::chrono::steady_clock::now();
        if (!m_finished.isEmpty() && (m_finished.size() >= kBatchSize || now - m_lastBatch >= kBatchInterval))
            deliverLocked(now);
    }
}

} // namespace corvina::gui
