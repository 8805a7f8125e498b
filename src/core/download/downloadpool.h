#pragma once

// The download worker pool of one album. The download run copies the
// current site's download parameters into g_nThreads..g_nMaxSizeK before
// the first album, then per album calls StartDownloadPool with a copy of
// the album's DownloadJob and waits for the returned pool with join().
//
// Threads: the run thread (StartDownloadPool, join), the pool controller
// (PoolThread: progress text, end notice) and up to g_nThreads long-lived
// workers that pull picture indices from a shared counter, so at most
// g_nThreads pictures are in flight. Every pool owns its job copy and its
// counters (PoolRun), held by shared_ptr by the controller and each worker:
// after a stop the controller ends at once while workers finish their
// current picture on their own, and a following pool shares nothing with
// them.

#include "download/downloadjob.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace corvina {

class UserInterface;

// Pool parameters, set by the download run from DownloadParams; each pool
// copies them when it starts.
inline std::atomic<std::uint32_t> g_nThreads{5};  // most pictures in flight (1..15)
inline std::atomic<std::uint32_t> g_nTimeout{30}; // read time-out, seconds
inline std::atomic<std::uint32_t> g_nMinSizeK{0}; // smallest picture kept, KiB
inline std::atomic<std::uint32_t> g_nMaxSizeK{0}; // largest picture kept, KiB; 0 = no limit

// Set by the UI thread (with m_nDownState 3) to stop the running pool; the
// controller notices it when the next picture ends. StartDownloadPool clears it.
inline std::atomic<bool> g_bStopPool{false};
// True while a pool has workers (the "open" button then opens the album folder).
inline std::atomic<bool> g_bPoolRunning{false};

// The state of one pool, shared by its controller and its workers.
struct PoolRun {
    DownloadJob job;            // the pool's own copy
    std::uint32_t nThreads = 5; // copies of the parameters at the start
    std::uint32_t nTimeout = 30;
    std::uint32_t nMinSizeK = 0;
    std::uint32_t nMaxSizeK = 0;

    std::atomic<std::uint32_t> g_nFinished{0}; // pictures handled by this pool
    std::atomic<int> nNext{0};                 // next index a worker takes
    std::atomic<bool> bStopped{false};         // this pool stopped; workers take no more pictures
    std::atomic<int> nLiveWorkers{0};          // worker threads not yet ended

    std::mutex mutex; // guards the wake-ups below
    std::condition_variable cvChanged;
    std::condition_variable cvWorkersGone;
};

// What StartDownloadPool returns: the controller thread, like a thread handle.
class PoolHandle final {
public:
    PoolHandle() = default;
    PoolHandle(std::thread controller, std::shared_ptr<PoolRun> run);
    PoolHandle(PoolHandle&&) noexcept = default;
    PoolHandle& operator=(PoolHandle&&) noexcept;
    ~PoolHandle(); // joins a controller that was not joined
    PoolHandle(const PoolHandle&) = delete;
    PoolHandle& operator=(const PoolHandle&) = delete;

    // False when the controller thread could not be created.
    explicit operator bool() const { return m_run != nullptr; }
    // Waits, without limit, until every picture was handled or a stop was noticed.
    void join();
    // Pictures handled so far.
    std::uint32_t finished() const;
    // After a stop, waits until the workers that were still finishing have
    // ended (for shutdown and tests). True when none is left.
    bool waitForWorkers(std::chrono::milliseconds timeout) const;

private:
    std::thread m_controller;
    std::shared_ptr<PoolRun> m_run;
};

// Clears g_bStopPool and starts the controller for the job (taken by value).
// ui, when given, gets the progress texts ("已下载%d/%d......" in control
// 1006) and poolFinished(seconds, total); it must outlive the controller.
// An empty handle when the thread cannot be created.
PoolHandle StartDownloadPool(DownloadJob job, UserInterface* ui);

// The controller body: starts min(nThreads, total) workers, shows the
// progress after each finished picture and ends when all are handled or,
// after g_bStopPool, when the next picture ends.
void PoolThread(const std::shared_ptr<PoolRun>& run, UserInterface* ui);

// Downloads picture index of the run into its file (the address, then the
// alternate address after an empty body). Never throws; the result is not
// looked at: a picture counts as handled whatever happened.
void PictureWorker(const PoolRun& run, int index);

} // namespace corvina
