#include "download/downloadpool.h"

#include "download/picturefixes.h"
#include "net/httpclient.h"
#include "settings/siteoptions.h"
#include "state/userinterface.h"

#include <QFile>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace corvina {

namespace {

// A picture of the last pass and the retries its first pass made.
struct LastPassEntry {
    int index = 0;
    RetryCounts retried;
};

} // namespace

struct DownloadPool::Shared {
    DownloadJob job; // the pool's own copy
    PoolParams params;
    PoolStopSignals signals;
    PictureEnded pictureEnded;
    UserInterface* ui = nullptr;

    std::atomic<std::uint32_t> finished{0};  // pictures settled by this pool
    std::atomic<std::uint32_t> failed{0};    // of them, pictures not downloaded
    std::atomic<int> next{0};                // next index a worker takes
    std::atomic<int> firstTried{0};          // pictures that had their first try
    std::atomic<int> nextLastPass{0};        // next position of lastPass a worker takes
    std::atomic<bool> stopped{false};        // workers take no more pictures
    std::atomic<int> liveWorkers{0};         // worker threads not yet ended
    std::atomic<std::int64_t> waitEndsMs{0}; // steady-clock end of the latest wait for the service

    mutable std::mutex mutex; // guards the wake-ups below and the two lists
    std::condition_variable changed;
    std::condition_variable workersGone;
    std::vector<LastPassEntry> lastPass;  // pictures whose first try failed
    std::vector<PictureFailure> failures; // pictures that failed in the last pass
    QString blockedReason;                // the first Blocked picture's

    std::thread controller;
    // Written by the controller thread before it waits; read by the owner
    // only after the controller was joined.
    std::vector<std::thread> workers;
};

namespace {

using Shared = DownloadPool::Shared;

// A target must be one plain name inside the album folder; anything else
// (a path, "..", an empty name) is not downloaded.
bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0')))
        return false;
#ifdef Q_OS_WIN
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')))
        return false;
#endif
    return true;
}

// Wakes the waiters of cv after a change they wait for. The empty critical
// section orders the change before the waiters' next predicate test.
void Notify(Shared& shared, std::condition_variable& cv)
{
    {
        std::lock_guard lock(shared.mutex);
    }
    cv.notify_all();
}

bool StopSignalled(const Shared& shared)
{
    return shared.signals.stopRequested && shared.signals.stopRequested();
}

std::int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

PictureResult Download(Shared& shared, int index, const PictureTries& tries = {})
{
    PictureSignals signals;
    signals.abandon = shared.signals.abandon;
    signals.stopWaiting = [&shared] { return shared.stopped.load() || StopSignalled(shared); };
    signals.onWait = [&shared](int secondsLeft) {
        // Told as soon as the whole seconds left change (within a tenth of a
        // second), so the end is known to about that.
        if (secondsLeft <= 0)
            return;
        const std::int64_t ends = SteadyMs() + static_cast<std::int64_t>(secondsLeft) * 1000;
        std::int64_t current = shared.waitEndsMs.load();
        while (ends > current && !shared.waitEndsMs.compare_exchange_weak(current, ends)) {
        }
        // A wait that ends later than any known is shown at once.
        if (ends > current)
            Notify(shared, shared.changed);
    };
    return DownloadPicture(shared.job, shared.params, signals, index, tries);
}

// Tells pictureEnded how a picture settled.
void Settled(Shared& shared, int index, const PictureResult& result)
{
    if (shared.pictureEnded && result.outcome != PictureOutcome::Stopped)
        shared.pictureEnded(index, result);
}

// After each picture: a stop signal, or a picture that a stop or the abandon
// flag ended, stops the pool. Only what someone waits for wakes the others:
// the stop, the last picture (the controller ends the pool at once) and the
// end of the first pass (the workers at the last pass's start). The progress
// is the controller's to look at on its tick, so that a picture costs no
// wake-up of another thread.
void PictureDone(Shared& shared, PictureOutcome outcome, int total)
{
    if (outcome == PictureOutcome::Stopped || outcome == PictureOutcome::Blocked || StopSignalled(shared))
        shared.stopped.store(true);
    if (shared.stopped.load() || shared.finished.load() >= static_cast<std::uint32_t>(total) ||
        shared.firstTried.load() >= total)
        Notify(shared, shared.changed);
}

// The next picture of the last pass, or nothing when there is none left.
// Waits until every picture had its first try (or the pool stopped).
std::optional<LastPassEntry> NextOfLastPass(Shared& shared, int total)
{
    std::unique_lock lock(shared.mutex);
    shared.changed.wait(lock, [&] { return shared.firstTried.load() >= total || shared.stopped.load(); });
    if (shared.stopped.load())
        return std::nullopt;
    const int position = shared.nextLastPass.fetch_add(1);
    if (position >= static_cast<int>(shared.lastPass.size()))
        return std::nullopt;
    return shared.lastPass[static_cast<std::size_t>(position)];
}

// A picture the way out stopped: the pool's reason kept (the first).
void RecordBlocked(Shared& shared, const PictureResult& result)
{
    std::lock_guard lock(shared.mutex);
    if (shared.blockedReason.isEmpty())
        shared.blockedReason = result.reason;
}

// A picture that failed for good: counted, and its reason kept.
void RecordFailure(Shared& shared, int index, const PictureResult& result)
{
    std::lock_guard lock(shared.mutex);
    shared.failures.push_back({index, shared.job.fileNames.value(index), result.reason});
    shared.failed.fetch_add(1);
}

// Body of one long-lived worker: takes the next index until the list is
// done or the pool stopped, then the pictures of the last pass.
void WorkerLoop(Shared& shared)
{
    const int total = shared.job.size();
    while (!shared.stopped.load()) {
        const int index = shared.next.fetch_add(1);
        if (index >= total)
            break;
        const PictureResult result = Download(shared, index);
        if (result.outcome == PictureOutcome::Blocked) {
            RecordBlocked(shared, result);
        } else if (result.outcome == PictureOutcome::Failed && !result.final &&
                   shared.params.retry.leavesLastPass(result.retried)) {
            std::lock_guard lock(shared.mutex);
            shared.lastPass.push_back({index, result.retried});
        } else if (result.outcome != PictureOutcome::Stopped) {
            if (result.outcome == PictureOutcome::Failed)
                RecordFailure(shared, index, result);
            Settled(shared, index, result);
            shared.finished.fetch_add(1);
        }
        shared.firstTried.fetch_add(1);
        PictureDone(shared, result.outcome, total);
    }
    for (std::optional<LastPassEntry> entry;
         !shared.stopped.load() && (entry = NextOfLastPass(shared, total)).has_value();) {
        const int index = entry->index;
        const PictureResult result = Download(shared, index, PictureTries{true, entry->retried});
        if (result.outcome == PictureOutcome::Blocked) {
            RecordBlocked(shared, result);
            PictureDone(shared, result.outcome, total);
            continue;
        }
        if (result.outcome == PictureOutcome::Failed)
            RecordFailure(shared, index, result);
        Settled(shared, index, result);
        if (result.outcome != PictureOutcome::Stopped)
            shared.finished.fetch_add(1);
        PictureDone(shared, result.outcome, total);
    }
    if (shared.liveWorkers.fetch_sub(1) == 1)
        Notify(shared, shared.workersGone);
}

// Starts min(threads, total) workers. When none can start, the pictures
// count as handled, undone.
void StartWorkers(Shared& shared, std::uint32_t count)
{
    for (std::uint32_t i = 0; i < count; ++i) {
        shared.liveWorkers.fetch_add(1);
        try {
            shared.workers.emplace_back(WorkerLoop, std::ref(shared));
        } catch (const std::system_error&) {
            // The others take this worker's share of the pictures.
            shared.liveWorkers.fetch_sub(1);
        }
    }
    if (shared.workers.empty()) {
        const auto total = static_cast<std::uint32_t>(shared.job.size());
        shared.next.store(static_cast<int>(total));
        shared.firstTried.store(static_cast<int>(total));
        shared.finished.store(total);
    }
}

// How often the controller looks at the progress, the stop signal and the
// waits for a busy service: the progress is shown at most this often (a
// picture wakes it only when it is the last, or a stop or a new wait).
constexpr std::chrono::milliseconds kControllerTick{200};

// The controller: shows the progress after each finished picture and the
// time left while workers wait for a busy service, and ends when all are
// settled or, after a stop, at once.
void ControllerLoop(Shared& shared)
{
    const auto total = static_cast<std::uint32_t>(shared.job.size());
    const std::uint32_t workers = std::min(shared.params.threads, total);
    if (workers == 0)
        return;

    UserInterface* ui = shared.ui;
    const auto started = std::chrono::steady_clock::now();
    StartWorkers(shared, workers);

    std::uint32_t lastShown = total + 1;
    std::uint32_t seen = 0;
    std::int64_t seenWait = 0; // the end of the latest wait for the service when last looked at
    int waitShown = 0;         // seconds of the wait text last shown; 0: none shown
    for (;;) {
        {
            std::unique_lock lock(shared.mutex);
            shared.changed.wait_for(lock, kControllerTick, [&] {
                return shared.finished.load() >= total || shared.stopped.load() || shared.waitEndsMs.load() != seenWait;
            });
            seenWait = shared.waitEndsMs.load();
        }
        if (shared.stopped.load() || StopSignalled(shared)) {
            shared.stopped.store(true);
            // Workers waiting for the service see the stop at once.
            Notify(shared, shared.changed);
            break;
        }
        seen = shared.finished.load();
        const bool last = seen >= total;
        const std::int64_t waitLeftMs = shared.waitEndsMs.load() - SteadyMs();
        if (ui && !last && waitLeftMs > 0) {
            const int seconds = static_cast<int>((waitLeftMs + 999) / 1000);
            if (seconds != waitShown)
                ui->statusChanged(StatusLine::Progress, QStringLiteral("服务器繁忙，%1秒后重试").arg(seconds));
            waitShown = seconds;
            continue;
        }
        if (waitShown > 0) {
            waitShown = 0;
            lastShown = total + 1; // the progress text comes back
        }
        if (ui && (seen != lastShown || last)) {
            ui->statusChanged(StatusLine::Progress, QStringLiteral("已下载%1/%2......").arg(seen).arg(total));
            ui->downloadProgress(static_cast<int>(seen), static_cast<int>(total));
            lastShown = seen;
        }
        if (last)
            break;
    }

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    if (ui) {
        ui->downloadProgress(0, 0);
        ui->poolFinished(static_cast<int>(seconds.count()), static_cast<int>(total));
    }
}

} // namespace

PoolParams PoolParams::fromSettings(const DownloadOptions& stored)
{
    // A settings dialog cancelled after a failed check leaves its values in
    // the record until the next save; a run must not take 0 threads (it
    // would download nothing and still mark the album done) or 65535.
    const DownloadOptions options = RepairedDownloadOptions(stored);
    PoolParams p;
    p.threads = static_cast<std::uint32_t>(options.threads);
    p.readTimeout = options.timeout;
    p.minSizeK = static_cast<std::uint32_t>(std::max(options.minSizeKiB, 0));
    p.maxSizeK = static_cast<std::uint32_t>(std::max(options.maxSizeKiB, 0));
    return p;
}

namespace {

// The exchange's reason, and how often the picture was requested again
// when it was, in both passes.
QString FailureReason(const HttpResponse& response)
{
    QString reason = response.error.isEmpty() ? QStringLiteral("下载失败") : response.error;
    if (const int retries = response.retried.total(); retries > 0)
        reason += QStringLiteral("（已重试%1次）").arg(retries);
    return reason;
}

PictureResult Failure(QString reason, RetryCounts retried = {})
{
    return {PictureOutcome::Failed, std::move(reason), retried, {}, {}};
}

} // namespace

PictureResult DownloadPicture(const DownloadJob& job, const PoolParams& params, const PictureSignals& signals,
                              int index, const PictureTries& tries)
{
    const std::atomic<bool>* abandon = signals.abandon;
    try {
        if (index < 0 || index >= job.addresses.size() || index >= job.fileNames.size())
            return Failure(QStringLiteral("没有这张图片"));
        const QString& name = job.fileNames.at(index);
        if (!IsPlainFileName(name))
            return Failure(QStringLiteral("文件名无效"));

        HttpRequest request(QString(), QString(), std::chrono::milliseconds{20000});
        HttpResponse response;
        const QString& entry = job.addresses.at(index);
        const qsizetype crlf = entry.indexOf(QLatin1String("\r\n"));
        request.url = crlf < 0 ? entry : entry.left(crlf);
        const QString alternate = crlf < 0 ? QString() : entry.mid(crlf + 2);
        if (!job.headers.isEmpty() && index < job.headers.size())
            request.headers = job.headers.at(index);
        request.readTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(params.readTimeout);
        request.minSizeK = params.minSizeK;
        request.maxSizeK = params.maxSizeK;
        request.savePath = job.folder + name;
        request.abandon = abandon;
        request.cookies = params.cookies;
        request.network = params.network;
        request.retry = tries.lastPass ? params.retry.lastPass() : params.retry.firstPass();
        request.earlierRetries = tries.lastPass ? params.retry.lastPassStart(tries.earlier) : tries.earlier;
        request.stopWaiting = signals.stopWaiting;
        request.onWait = signals.onWait;
        request.printBody = params.printPictures || params.copies != nullptr;
        CopyResult copy;
        if (params.copies) {
            request.beforeSave = [&params, &copy, target = request.savePath](const ContentPrint& print,
                                                                             const QString& temporaryPath) {
                return params.copies->settle(print, temporaryPath, target, copy);
            };
        }

        bool saved = Fetch(request, response);
        // A skipped copy leaves no file at the target: its bytes are the original's.
        const auto dropped = [&] { return copy.action == CopyAction::Skipped; };
        // An empty answer: the entry's alternate address, when it has one.
        // A body streamed into the file leaves body empty: its size is
        // what tells an empty answer.
        if (response.bodyBytes == 0 && response.body.isEmpty() && !alternate.isEmpty() && !response.stopped &&
            !(abandon && abandon->load())) {
            request.url = alternate;
            request.earlierRetries = response.retried;
            saved = Fetch(request, response);
        }
        // An error status with a body that is no picture is the service's
        // error page: a failed picture, and no file. A picture sent with such
        // a status is still a picture.
        if (saved && response.status >= 400 && !IsPictureFile(dropped() ? copy.original : request.savePath)) {
            QFile::remove(request.savePath);
            response.error = net::IsBusyStatus(response.status)
                                 ? QStringLiteral("服务器繁忙（HTTP %1）").arg(response.status)
                                 : QStringLiteral("HTTP %1").arg(response.status);
            return Failure(FailureReason(response), response.retried);
        }
        if (saved) {
            if (params.copies && copy.action != CopyAction::Skipped && copy.action != CopyAction::Linked)
                params.copies->add(response.print, request.savePath);
            return {PictureOutcome::Saved, {}, response.retried, response.print, copy};
        }
        if (response.stopped || (abandon && abandon->load()))
            return {PictureOutcome::Stopped, {}, response.retried, {}, {}};
        if (response.blocked)
            return {PictureOutcome::Blocked, response.error, response.retried, {}, {}};
        if (response.filtered)
            return {PictureOutcome::Filtered, {}, response.retried, {}, {}};
        PictureResult failure = Failure(FailureReason(response), response.retried);
        failure.final = response.writeFault != net::WriteFault::None && !net::RetryCanHelp(response.writeFault);
        return failure;
    } catch (...) {
        return Failure(QStringLiteral("下载失败"));
    }
}

std::unique_ptr<DownloadPool> DownloadPool::start(DownloadJob job, const PoolParams& params, UserInterface* ui,
                                                  PoolStopSignals signals, PictureEnded pictureEnded)
{
    std::unique_ptr<DownloadPool> pool(new DownloadPool);
    pool->m_shared = std::make_unique<Shared>();
    Shared& shared = *pool->m_shared;
    shared.job = std::move(job);
    shared.params = params;
    shared.signals = std::move(signals);
    shared.pictureEnded = std::move(pictureEnded);
    shared.ui = ui;
    try {
        shared.controller = std::thread(ControllerLoop, std::ref(shared));
    } catch (const std::system_error&) {
        return nullptr;
    }
    return pool;
}

DownloadPool::~DownloadPool()
{
    if (!m_shared)
        return;
    requestStop();
    join();
    for (std::thread& worker : m_shared->workers)
        if (worker.joinable())
            worker.join();
}

void DownloadPool::requestStop()
{
    m_shared->stopped.store(true);
    Notify(*m_shared, m_shared->changed);
}

void DownloadPool::join()
{
    if (m_shared->controller.joinable())
        m_shared->controller.join();
}

std::uint32_t DownloadPool::finished() const
{
    return m_shared->finished.load();
}

std::uint32_t DownloadPool::failed() const
{
    return m_shared->failed.load();
}

std::vector<PictureFailure> DownloadPool::failures() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->failures;
}

QString DownloadPool::blockedReason() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->blockedReason;
}

bool DownloadPool::workersDone() const
{
    return m_shared->liveWorkers.load() == 0;
}

bool DownloadPool::waitForWorkers(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_shared->mutex);
    return m_shared->workersGone.wait_for(lock, timeout, [&] { return m_shared->liveWorkers.load() == 0; });
}

} // namespace corvina
