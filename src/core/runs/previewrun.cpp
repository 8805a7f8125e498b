#include "runs/previewrun.h"

#include "download/picturefixes.h"
#include "net/httpclient.h"
#include "state/coverfiles.h"
#include "state/services.h"
#include "text/wholefile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace corvina {

namespace {

const QString kStopQuestion = QStringLiteral("模式转换未完成,是否中断?");
const QString kStopCaption = QStringLiteral("提示");

constexpr int kMaxParallel = 15;
// How often the fill looks at the stop request while it waits for a cover.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

// One fill's values: the album list it shows, the marks of the covers
// already fetched, the record of the cover files, the program's
// cookie jar, the front end and the fill's own stop.
struct FillContext {
    const AlbumList& albums;
    CoverMarks& covers;
    CoverFiles& coverFiles;
    CookieJar& cookies;
    net::Network& network;
    UserInterface& ui;
    const RunControl& control;
};

bool StopRequested(const FillContext& fill)
{
    return fill.control.stopRequested();
}

// Make thumbnail: fetches the album's cover into its file unless an earlier
// fill of this album list did (marked), and hands the file to the front
// end. A cover that cannot be fetched, that is too large or too slow, that
// was abandoned, or that is an error page, is not marked, so a later fill
// tries again. Any thread.
void FetchCover(FillContext& fill, int index, const std::atomic<bool>* abandon)
{
    std::optional<AlbumRecord> record = fill.albums.at(index);
    if (!record || fill.covers.has(index) || record->coverUrl.isEmpty())
        return;
    // Read into memory, bounded in size and time, and saved only when it is
    // worth keeping: an endless or dripping answer never fills the disk or
    // holds the fill.
    HttpRequest request(record->coverUrl);
    request.maxSizeK = kMaxCoverBytes / 1024;
    request.pageDeadlineMs = std::uint32_t(kCoverDeadline.count());
    request.abandon = abandon;
    request.cookies = &fill.cookies;
    request.network = &fill.network;
    HttpResponse response;
    if (!Fetch(request, response))
        return;
    if (response.status >= 400 && !IsPictureBytes(response.body))
        return; // an error page stands in for the cover: not kept, asked for again next time
    // A file of tmp/ this program wrote or that is free, recorded as the
    // program's before it is written; none when the record cannot be kept.
    const QString file = fill.coverFiles.claim(index);
    if (file.isEmpty())
        return;
    // A scratch file: fetched again after a crash, so not waited for on the disk.
    if (!WriteScratchFile(file, response.body))
        return;
    // The front end keeps thumbnails by album index.
    fill.ui.coverFetched(index, file, response.body);
    fill.covers.mark(index);
}

void ShowAlbum(FillContext& fill, int index)
{
    if (const std::optional<AlbumRecord> record = fill.albums.at(index))
        fill.ui.albumAdded(ShownAlbumRow(index, *record)); // the title was cut when the album was added
}

void FillList(FillContext& fill, const QString& filter, int albums)
{
    for (int i = 0; i < albums && !StopRequested(fill); ++i) {
        const std::optional<AlbumRecord> record = fill.albums.at(i);
        if (!record)
            break;
        if (!filter.isEmpty() && !record->title.contains(filter, Qt::CaseSensitive))
            continue;
        fill.ui.albumAdded(ShownAlbumRow(i, *record));
    }
}

// The walk over the album list and the fetchers of its covers. The walk
// (the fill's thread) takes the albums in order: it waits for a free
// fetcher, shows the album's cell at once and hands the album to the
// fetchers, whose covers fill the cells in as they arrive. So one slow
// cover holds one fetcher, never the cells after it. Shared under the
// mutex.
class CoverFetchers final {
public:
    CoverFetchers(FillContext& fill, bool showCells) : m_fill(fill), m_showCells(showCells) {}

    // A fetcher's loop: fetch the covers handed over until the walk is over
    // and nothing is left, or a stop.
    void fetch()
    {
        for (;;) {
            int index = 0;
            {
                std::unique_lock lock(m_mutex);
                m_work.wait(lock, [this] { return !m_queue.empty() || m_walkOver || m_stop; });
                if (m_queue.empty() || m_stop)
                    return;
                index = m_queue.front();
                m_queue.pop_front();
                ++m_busy;
            }
            FetchCover(m_fill, index, &m_abandon);
            {
                std::lock_guard lock(m_mutex);
                --m_busy;
            }
            m_room.notify_one(); // only the walk waits for room
        }
    }

    // The walk, on the fill's thread, with fetchers fetchers: every album in
    // order until the last or a stop; then it waits for the covers in
    // flight (abandoned on a stop).
    void walk(int albums, int fetchers)
    {
        for (int i = 0; i < albums; ++i) {
            std::unique_lock lock(m_mutex);
            while (!m_stop && int(m_queue.size()) + m_busy >= fetchers)
                waitOrStop(lock);
            if (!m_stop && StopRequested(m_fill))
                stopLocked();
            if (m_stop)
                break;
            lock.unlock();
            if (m_showCells)
                ShowAlbum(m_fill, i);
            lock.lock();
            m_queue.push_back(i);
            lock.unlock();
            m_work.notify_one(); // one album for one fetcher
        }
        std::unique_lock lock(m_mutex);
        m_walkOver = true;
        m_work.notify_all();
        while (!m_queue.empty() || m_busy > 0) {
            if (m_stop)
                m_queue.clear();
            waitOrStop(lock);
        }
    }

    // The walk on this thread alone, one cover after the other (no fetcher
    // thread could be started).
    void walkAlone(int albums)
    {
        for (int i = 0; i < albums && !StopRequested(m_fill); ++i) {
            if (m_showCells)
                ShowAlbum(m_fill, i);
            FetchCover(m_fill, i, nullptr); // bounded by the cover deadline
        }
    }

private:
    // Waits a little for a change; a stop seen meanwhile ends the walk and
    // the fetches in flight. Expects lock held.
    void waitOrStop(std::unique_lock<std::mutex>& lock)
    {
        if (!m_stop && StopRequested(m_fill)) {
            stopLocked();
            m_work.notify_all();
            return;
        }
        m_room.wait_for(lock, kStopPoll);
    }
    // Expects m_mutex held.
    void stopLocked()
    {
        m_stop = true;
        m_queue.clear();
        m_abandon.store(true);
    }

    FillContext& m_fill;
    const bool m_showCells;
    std::mutex m_mutex;
    // Two wake-ups, so that a cover handed over wakes one fetcher and a
    // cover fetched wakes the walk, not every thread of the fill each time.
    std::condition_variable m_work;     // fetchers: an album handed over, the walk over, a stop
    std::condition_variable m_room;     // the walk: a fetcher done
    std::deque<int> m_queue;            // albums handed over, not yet taken by a fetcher
    int m_busy = 0;                     // covers being fetched
    bool m_walkOver = false;            // no album will be handed over any more
    bool m_stop = false;                // a stop was seen
    std::atomic<bool> m_abandon{false}; // read by the fetchers' exchanges
};

void FillPreview(FillContext& fill, int albums, int parallel, bool showCells)
{
    const int wanted = std::clamp(std::min(parallel, albums), 1, kMaxParallel);
    CoverFetchers covers(fill, showCells);
    std::vector<std::thread> fetchers;
    fetchers.reserve(std::size_t(wanted));
    for (int i = 0; i < wanted; ++i) {
        try {
            fetchers.emplace_back([&covers] { covers.fetch(); });
        } catch (const std::system_error&) {
            break; // go on with the fetchers that did start
        }
    }
    if (fetchers.empty())
        covers.walkAlone(albums);
    else
        covers.walk(albums, int(fetchers.size()));
    for (std::thread& t : fetchers)
        t.join();
}

} // namespace

void RunPreviewFill(Services& services, const PreviewFillInput& input, RunControl& control, UserInterface& ui)
{
    CoverMarks noMarks;
    FillContext fill{*input.albums,
                     input.covers ? *input.covers : noMarks,
                     services.coverFiles(),
                     services.cookies(),
                     services.network(),
                     ui,
                     control};
    const int albums = fill.albums.size();
    if (input.preview) {
        FillPreview(fill, albums, input.parallel, input.showCells);
        fill.coverFiles.release();
    } else {
        FillList(fill, input.filter, albums);
    }
    ui.gridRefreshDue();
    control.finish();
    ui.runPhaseChanged(Run::Preview, RunPhase::Idle);
}

PreviewRunController::~PreviewRunController()
{
    m_control.requestStop();
    wait();
}

void PreviewRunController::setAlbums(std::shared_ptr<const AlbumList> albums)
{
    if (!albums || albums == m_albums)
        return;
    m_albums = std::move(albums);
    // Covers of another list: fetched anew.
    m_covers = std::make_shared<CoverMarks>();
}

bool PreviewRunController::requestStop()
{
    if (m_control.phase() == RunControl::Phase::StopRequested)
        return true;
    if (m_control.requestStop()) {
        m_services.ui().runPhaseChanged(Run::Preview, RunPhase::Stopping);
        return true;
    }
    return false;
}

int PreviewRunController::parallelism() const
{
    return std::clamp(m_services.settings().downloadOptions(m_services.siteIndex()).threads, 1, kMaxParallel);
}

PreviewBoxResult PreviewRunController::onPreviewBox(bool checked)
{
    UserInterface& ui = m_services.ui();
    if (!m_control.isIdle()) {
        // The fill may end while the question is shown; a late yes must not
        // leave a stop request behind, so only a running fill is stopped.
        if (ui.messageBox(kStopQuestion, kStopCaption, MsgButtons::YesNo) == Answer::Yes)
            requestStop();
        return PreviewBoxResult::StopOffered;
    }

    m_control.start();
    m_previewMode.store(checked);
    ui.runPhaseChanged(Run::Preview, RunPhase::Running);
    ui.gridReset();
    return startFill(checked) ? PreviewBoxResult::Started : PreviewBoxResult::NotStarted;
}

bool PreviewRunController::refill(const QString& filter)
{
    if (!m_control.isIdle())
        return false;
    UserInterface& ui = m_services.ui();
    if (m_previewMode.load()) {
        m_control.start();
        ui.runPhaseChanged(Run::Preview, RunPhase::Running);
        startFill(true);
        return true;
    }
    ui.runPhaseChanged(Run::Preview, RunPhase::Running);
    RunPreviewFill(m_services, input(false, true, filter), m_control, ui);
    return true;
}

bool PreviewRunController::fetchCovers()
{
    if (!m_control.isIdle() || !m_previewMode.load())
        return false;
    m_control.start();
    m_services.ui().runPhaseChanged(Run::Preview, RunPhase::Running);
    return startFill(true, false);
}

PreviewFillInput PreviewRunController::input(bool preview, bool showCells, const QString& filter) const
{
    PreviewFillInput in;
    in.preview = preview;
    in.filter = filter;
    in.parallel = parallelism();
    in.showCells = showCells;
    in.albums = m_albums;
    in.covers = m_covers.get();
    return in;
}

bool PreviewRunController::startFill(bool preview, bool showCells)
{
    m_coversOnly = preview && !showCells;
    // The marks go with the fill: a new album list replaces them on the UI
    // thread while this fill still writes the old ones.
    if (!start([this, in = input(preview, showCells, QString()), covers = m_covers] {
            RunPreviewFill(m_services, in, m_control, m_services.ui());
        })) {
        m_control.finish();
        m_services.ui().runPhaseChanged(Run::Preview, RunPhase::Idle);
        return false;
    }
    return true;
}

} // namespace corvina
