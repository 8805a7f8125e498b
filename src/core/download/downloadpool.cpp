#include "download/downloadpool.h"

#include "net/httpclient.h"
#include "state/controls.h"
#include "state/userinterface.h"

#include <algorithm>
#include <system_error>

namespace corvina {

namespace {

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
void Notify(PoolRun& run, std::condition_variable& cv)
{
    {
        std::lock_guard lock(run.mutex);
    }
    cv.notify_all();
}

// Body of one long-lived worker: takes the next index until the list is
// done or the pool stopped.
void WorkerLoop(std::shared_ptr<PoolRun> run)
{
    const int total = run->job.size();
    while (!run->bStopped.load()) {
        const int index = run->nNext.fetch_add(1);
        if (index >= total)
            break;
        PictureWorker(*run, index);
        run->g_nFinished.fetch_add(1);
        if (g_bStopPool.load())
            run->bStopped.store(true);
        Notify(*run, run->cvChanged);
    }
    if (run->nLiveWorkers.fetch_sub(1) == 1)
        Notify(*run, run->cvWorkersGone);
}

} // namespace

void PictureWorker(const PoolRun& run, int index)
{
    try {
        const DownloadJob& job = run.job;
        if (index < 0 || index >= job.m_arrAddresses.size() || index >= job.m_arrFileNames.size())
            return;
        const QString& name = job.m_arrFileNames.at(index);
        if (!IsPlainFileName(name))
            return;

        HttpRequest request(QString(), QString(), 20000);
        HttpResponse response;
        const QString& entry = job.m_arrAddresses.at(index);
        const qsizetype crlf = entry.indexOf(QLatin1String("\r\n"));
        request.strUrl = crlf < 0 ? entry : entry.left(crlf);
        const QString alternate = crlf < 0 ? QString() : entry.mid(crlf + 2);
        if (!job.m_arrHeaders.isEmpty() && index < job.m_arrHeaders.size())
            request.strHeaders = job.m_arrHeaders.at(index);
        request.dwReadTimeout = run.nTimeout * 1000;
        request.dwMinSizeK = run.nMinSizeK;
        request.dwMaxSizeK = run.nMaxSizeK;
        request.strSavePath = job.m_strFolder + name;

        Fetch(request, response, kFetchCacheWrite | kFetchAllowCached);
        // Without an alternate address a second exchange could only fail
        // (after the client's retry pause), so it is not made.
        // A body streamed into the file leaves strBody empty: its size is
        // what tells an empty answer.
        if (response.nBodyBytes == 0 && response.strBody.isEmpty() && !alternate.isEmpty()) {
            request.strUrl = alternate;
            Fetch(request, response, kFetchCacheWrite | kFetchAllowCached);
        }
    } catch (...) {
        // A failed picture simply counts as handled.
    }
}

void PoolThread(const std::shared_ptr<PoolRun>& run, UserInterface* ui)
{
    run->g_nFinished.store(0);
    const auto total = static_cast<std::uint32_t>(run->job.size());
    const std::uint32_t workers = std::min(run->nThreads, total);
    if (workers == 0)
        return;

    g_bPoolRunning.store(true);
    const auto started = std::chrono::steady_clock::now();
    std::uint32_t lastShown = total + 1;

    std::uint32_t startedWorkers = 0;
    for (std::uint32_t i = 0; i < workers; ++i) {
        run->nLiveWorkers.fetch_add(1);
        try {
            std::thread(WorkerLoop, run).detach();
            ++startedWorkers;
        } catch (const std::system_error&) {
            // The others take this worker's share of the pictures.
            run->nLiveWorkers.fetch_sub(1);
        }
    }
    if (startedWorkers == 0) {
        // No worker could start: the pictures count as handled, undone.
        run->nNext.store(static_cast<int>(total));
        run->g_nFinished.store(total);
    }

    std::uint32_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(run->mutex);
            run->cvChanged.wait(lock, [&] {
                return run->g_nFinished.load() != seen || run->g_nFinished.load() >= total || run->bStopped.load();
            });
        }
        if (g_bStopPool.load() || run->bStopped.load()) {
            run->bStopped.store(true);
            break;
        }
        seen = run->g_nFinished.load();
        const bool last = seen >= total;
        if (ui && (seen != lastShown || last)) {
            ui->setControlText(ctl::kStatus2, QStringLiteral("已下载%1/%2......").arg(seen).arg(total));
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
    g_bPoolRunning.store(false);
}

PoolHandle::PoolHandle(std::thread controller, std::shared_ptr<PoolRun> run)
    : m_controller(std::move(controller)), m_run(std::move(run))
{
}

PoolHandle& PoolHandle::operator=(PoolHandle&& other) noexcept
{
    if (this != &other) {
        if (m_controller.joinable())
            m_controller.join();
        m_controller = std::move(other.m_controller);
        m_run = std::move(other.m_run);
    }
    return *this;
}

PoolHandle::~PoolHandle()
{
    if (m_controller.joinable())
        m_controller.join();
}

void PoolHandle::join()
{
    if (m_controller.joinable())
        m_controller.join();
}

std::uint32_t PoolHandle::finished() const
{
    return m_run ? m_run->g_nFinished.load() : 0;
}

bool PoolHandle::waitForWorkers(std::chrono::milliseconds timeout) const
{
    if (!m_run)
        return true;
    std::unique_lock lock(m_run->mutex);
    return m_run->cvWorkersGone.wait_for(lock, timeout, [&] { return m_run->nLiveWorkers.load() == 0; });
}

PoolHandle StartDownloadPool(DownloadJob job, UserInterface* ui)
{
    g_bStopPool.store(false);
    auto run = std::make_shared<PoolRun>();
    run->job = std::move(job);
    run->nThreads = g_nThreads.load();
    run->nTimeout = g_nTimeout.load();
    run->nMinSizeK = g_nMinSizeK.load();
    run->nMaxSizeK = g_nMaxSizeK.load();
    try {
        std::thread controller(PoolThread, run, ui);
        return PoolHandle(std::move(controller), std::move(run));
    } catch (const std::system_error&) {
        return {};
    }
}

} // namespace corvina
