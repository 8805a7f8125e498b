#pragma once

// Turns cover files into compact thumbnails on a small pool of decoding
// threads, off the fetchers and off the UI thread, and hands the finished
// thumbnails on in batches.
//
// add() queues a cover and returns at once. The decoding threads run at a
// lowered priority, so the window keeps the processor when it needs it;
// they start with the first cover. Finished thumbnails are handed to the
// sink, on a decoding thread, in batches: when kBatchSize are waiting or
// kBatchInterval passed since the last batch, so none waits longer than
// that and the receiver (the UI thread) sees a few batches a second rather
// than one hand-over per cover. A cover that
// is not decoded (see MakeCompactThumbnail) is left out of its batch.
//
// clear() drops the covers not yet decoded; those being decoded are not
// delivered. The destructor does the same and joins the threads, so the
// sink is never called after it.
//
// Thread-safe: add() and clear() from any thread.

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvina::gui {

struct CompactCover {
    quint32 albumIndex = 0;
    QByteArray thumbnail; // MakeCompactThumbnail's form
};

class CoverDecoder final {
public:
    using Sink = std::function<void(QList<CompactCover>)>;

    static constexpr int kBatchSize = 64;
    static constexpr std::chrono::milliseconds kBatchInterval{50};
    // The most bytes of covers waiting to be decoded that are kept in
    // memory; the covers beyond it are read from their files.
    static constexpr qsizetype kMaxWaitingBytes = 16 * 1024 * 1024;

    // threads: the most decoding threads (at least 1); by default half the
    // processors, 1 to 4.
    explicit CoverDecoder(Sink sink, int threads = defaultThreadCount());
    ~CoverDecoder();
    CoverDecoder(const CoverDecoder&) = delete;
    CoverDecoder& operator=(const CoverDecoder&) = delete;

    // bytes: the file's content when the caller has it in memory (read
    // from file otherwise, and when too many bytes wait already).
    void add(quint32 albumIndex, const QString& file, const QByteArray& bytes = {});
    void clear();

    static int defaultThreadCount();

private:
    struct Job {
        quint32 albumIndex = 0;
        QString file;
        QByteArray bytes; // the file's content, or empty: read the file
    };

    void run();
    // Expects m_mutex held.
    void startThreadLocked();
    void deliverLocked(std::chrono::steady_clock::time_point now);

    const Sink m_sink;
    const int m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;                            // guarded by m_mutex
    qsizetype m_waitingBytes = 0;                      // guarded by m_mutex; the bytes of m_jobs
    QList<CompactCover> m_finished;                    // guarded by m_mutex
    std::uint64_t m_generation = 0;                    // guarded by m_mutex; a clear() makes decodes in flight stale
    bool m_stop = false;                               // guarded by m_mutex
    std::chrono::steady_clock::time_point m_lastBatch; // guarded by m_mutex
    std::vector<std::thread> m_threads;                // guarded by m_mutex
};

} // namespace corvina::gui
