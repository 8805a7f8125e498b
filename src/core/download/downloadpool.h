#pragma once

// The folder src/core/download: what becomes of one album's pictures once
// listed: their names (picturenaming.h) and album folders (albumfolders.h),
// the job (downloadjob.h), this worker pool, what is missing
// (missingpictures.h), copies of saved pictures (savedcopies.h,
// duplicategroups.h), the output lists (outputfiles.h) and fixes
// (picturefixes.h).
//
// The download worker pool of one album. The download run takes the current
// site's download parameters as a PoolParams value before the first album,
// then per album starts a DownloadPool with a copy of the album's
// DownloadJob and waits for it with join().
//
// Threads: the run thread (start, join, destruction), the pool's controller
// thread (progress, end notice) and up to params.threads long-lived worker
// threads that pull picture indices from a shared counter, so at most that
// many pictures are in flight. The pool owns and joins all of them. Every
// pool has its own job copy, counters and stop flag: after a stop the
// controller ends at once while the workers finish their current picture;
// a following pool shares nothing with them, and the stopped pool is joined
// when its workers are done (reap), never holding up the next album.
//
// Pictures that fail get one more try in a last pass, after every picture
// of the album had its first, when their retry rules leave them one; only a
// picture that fails again counts as failed. A picture's passing retries
// are counted across both passes (RetryPolicy::firstPass). While a worker waits
// for a busy service (the retry rules), the controller shows the time left.

#include "download/downloadjob.h"
#include "download/savedcopies.h"
#include "net/retrypolicy.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvina {

class CookieJar;
namespace net {
class Network;
}
class UserInterface;
struct DownloadOptions;

// The pool's parameters, copied from the site's DownloadOptions.
struct PoolParams {
    std::uint32_t threads = 5;            // most pictures in flight (1..15)
    std::chrono::seconds readTimeout{30}; // without a byte, a picture fails
    std::uint32_t minSizeK = 0;           // smallest picture kept, KiB
    std::uint32_t maxSizeK = 0;           // largest picture kept, KiB; 0 = no limit
    // How a picture's exchanges are made again (busy service, passing
    // failures) and shared between its two passes; without rules each is
    // made once.
    net::RetryPolicy retry;
    // The program's cookie jar every picture's exchanges use (private
    // albums); none: no cookies. Must outlive the pool.
    CookieJar* cookies = nullptr;
    // The program's network (Services): the way out (proxy, certificates),
    // the host gates and kept connections every picture's exchanges share;
    // none: direct, each exchange with a network of its own. Must outlive
    // the pool.
    net::Network* network = nullptr;
    // The pictures saved so far, which each new picture is looked up in
    // (counted as a copy, and skipped or linked as their mode says); the
    // pool adds what it saves. None: no look-up.
    std::shared_ptr<SavedCopies> copies;
    // Each picture's print is worked out as it is written. Only a benchmark
    // turns it off, to weigh what it costs.
    bool printPictures = true;

    // Without retry rules: the run adds those of the program settings.
    static PoolParams fromSettings(const DownloadOptions& options);
};

// How a pool learns that it must stop, besides requestStop().
struct PoolStopSignals {
    // Asked after every finished picture, on a worker thread: true stops the
    // pool as requestStop() does. May be empty.
    std::function<bool()> stopRequested;
    // When this turns true, pictures in flight are given up within about a
    // second (shutdown): their files are not written. May be null; must
    // outlive the pool.
    const std::atomic<bool>* abandon = nullptr;
};

enum class PictureOutcome {
    Saved,
    Filtered,
    Failed,
    Stopped, // a stop or the abandon flag ended it: neither saved nor failed
    // The way out failed (the proxy, a certificate: HttpResponse::blocked):
    // not the picture's fault, so neither saved nor failed; the pool stops,
    // and blockedReason() says why.
    Blocked,
};

struct PictureResult {
    PictureOutcome outcome = PictureOutcome::Failed;
    QString reason;      // why it failed; empty otherwise
    RetryCounts retried; // by the retry rules, earlier passes included
    ContentPrint print;  // of the picture saved (printPictures), else invalid
    CopyResult copy;     // whether its bytes were saved before, and what became of it
    // A failure no later try can end otherwise (a full disk, a file name the
    // file system refuses, no write permission): it gets no last pass.
    bool final = false;
};

// Told on the worker thread when a picture of the pool has settled: its
// index in the pool's job and its result: the outcome, the print and copy of
// a saved picture, and for a failure the reason as a short text ("HTTP 404",
// "连接超时", "服务器繁忙（HTTP 429）（已重试5次）", ...). A picture whose first try failed is told after its last-pass
// try only, or at once when its retry rules leave it no last pass. Pictures given up because the pool was stopped or
// abandoned are not told. Called from several workers at once.
using PictureEnded = std::function<void(int index, const PictureResult& result)>;

// A picture that could not be downloaded, and why ("连接中断（已重试3次）",
// "服务器繁忙（HTTP 429）", ...).
struct PictureFailure {
    int index = 0; // in the job
    QString fileName;
    QString reason;
};

class DownloadPool final {
public:
    // Starts the controller thread for the job. ui, when given, gets the
    // progress ("已下载%d/%d......" on the progress line with downloadProgress),
    // the waits for a busy service ("服务器繁忙，%d秒后重试" on the progress
    // line) and the end notice (downloadProgress(0, 0), then poolFinished with the
    // seconds and the picture count); it must outlive the pool. Null when
    // the controller thread cannot be created.
    // pictureEnded, when given, hears how each picture ended.
    static std::unique_ptr<DownloadPool> start(DownloadJob job, const PoolParams& params, UserInterface* ui,
                                               PoolStopSignals signals = {}, PictureEnded pictureEnded = {});

    // Stops (workers finish their current picture), then joins the
    // controller and every worker: returns once the pictures in flight have
    // ended, within about a second when the abandon flag is set.
    ~DownloadPool();
    DownloadPool(const DownloadPool&) = delete;
    DownloadPool& operator=(const DownloadPool&) = delete;

    // Any thread: take no more pictures. The controller ends when the next
    // picture ends.
    void requestStop();
    // Waits, without limit, until every picture was handled or a stop was
    // noticed (the controller thread has ended).
    void join();
    // Pictures settled so far: saved, filtered, or failed in the last pass.
    std::uint32_t finished() const;
    // Pictures that could not be downloaded, in the last pass too (a
    // picture the size window refused is not among them: it was filtered,
    // not failed).
    std::uint32_t failed() const;
    // Those pictures with the reason of each, in the order they failed.
    std::vector<PictureFailure> failures() const;
    // True when every worker thread has ended (they can be joined at once).
    bool workersDone() const;
    // Why the pool stopped because the way out failed ("无法连接代理服务器 …");
    // empty when it did not.
    QString blockedReason() const;
    // After a stop, waits until the workers still finishing have ended.
    // True when none is left.
    bool waitForWorkers(std::chrono::milliseconds timeout) const;

    struct Shared; // the state the controller and the workers share

private:
    DownloadPool() = default;

    std::unique_ptr<Shared> m_shared;
};

// Which of its tries a picture is given: its first pass, or the last pass
// after the retries its first pass made. How the retries are shared between
// the two is the retry policy's (RetryPolicy::firstPass).
struct PictureTries {
    bool lastPass = false;
    RetryCounts earlier; // made by the first pass
};

// What a picture's exchanges watch while they run or wait for the service.
struct PictureSignals {
    const std::atomic<bool>* abandon = nullptr;  // see PoolStopSignals
    std::function<bool()> stopWaiting;           // true ends a wait for the service at once
    std::function<void(int secondsLeft)> onWait; // see HttpRequest::onWait
};

// Downloads picture index of the job into its file (the address, then the
// alternate address after an empty body). Never throws. The outcome tells
// whether its file was written.
PictureResult DownloadPicture(const DownloadJob& job, const PoolParams& params, const PictureSignals& signals,
                              int index, const PictureTries& tries = {});

} // namespace corvina
