#pragma once

// The preview fill: the check box "预览图" that switches the album grid
// between its list and preview modes, and the fill that shows every album
// of the album list in the grid again, in the new mode. In the preview
// mode each album's cover is fetched once per album list run into
// "<program folder>/tmp/<index>.jpg" (state/coverfiles.h) and handed to the front end
// (UserInterface::coverFetched), which makes the thumbnail.
//
// Threads: the fill runs on its own thread (PreviewRunController) or, for
// the filter's refill in the list mode, on the UI thread. In the preview
// mode it walks the albums in order and fetches their covers on up to
// PreviewFillInput::parallel worker threads at once: an album is taken
// when a fetcher is free, its cell is shown at once, and its cover fills
// the cell in when it arrives (coverFetched may come in any order, before
// or after the cell). One slow cover holds one fetcher, not the cells
// after it.
//
// Stop rule: the fill's RunControl (a stop written by the UI thread) is polled before
// each album and while the fill waits for covers; no album is taken after
// it, and the cover fetches in flight are abandoned within about a second
// (their cells stay without a cover).
//
// Hostile covers: a cover is read into memory up to kMaxCoverBytes and
// within kCoverDeadline; one larger or slower fails like an unreachable
// one. An answer with an error status whose bytes are no picture (an error
// page) is not saved and does not count as fetched, so a later fill asks
// for it again. The cover files of an album list are removed when the next
// album list run starts (CoverFiles::removeAll); other files of tmp/ stay.

#include "runs/covermarks.h"
#include "runs/runcontrol.h"
#include "runs/runthreads.h"
#include "state/albumlist.h"
#include "state/userinterface.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace corvina {

// The largest cover accepted: far above any real album cover (a few
// hundred KiB at most).
inline constexpr std::uint32_t kMaxCoverBytes = 8u * 1024u * 1024u;
// The longest one cover may take in all, however steadily it arrives.
inline constexpr std::chrono::milliseconds kCoverDeadline{60000};

class Services;

// What the fill takes from the window, as values.
struct PreviewFillInput {
    bool preview = false;  // the grid's mode: cells with thumbnails, or list rows
    QString filter;        // list mode: only albums whose title contains it (case-sensitive) get a row
    int parallel = 5;      // preview mode: covers fetched at once (1..15)
    bool showCells = true; // preview mode: false when the cells are shown already (covers only)
    // The album list of the last list run, and the marks of its covers
    // fetched already (none: every cover is fetched).
    std::shared_ptr<const AlbumList> albums = std::make_shared<const AlbumList>();
    CoverMarks* covers = nullptr;
};

// The fill on the calling thread: every album of the album list, from
// index 0, through albumAdded (list mode: filtered by input.filter), while
// no stop is requested; then gridRefreshDue, control idle and the fill's
// Idle. The cover files go to the program folder's tmp/.
void RunPreviewFill(Services& services, const PreviewFillInput& input, RunControl& control, UserInterface& ui);

// What a click on the check box did.
enum class PreviewBoxResult {
    StopOffered, // a fill was going: the stop question was asked; the front end puts the box back
    Started,     // the grid was set up in the box's mode and the fill started
    NotStarted,  // as Started, but the fill thread could not be started (state idle again)
};

class PreviewRunController final : private RunThreads {
public:
    explicit PreviewRunController(Services& services) : m_services(services) {}
    // Asks a going fill to stop, then joins it.
    ~PreviewRunController();

    // Check box "预览图" clicked; checked is the box's state after the
    // click. While a fill goes: asks "模式转换未完成,是否中断?" and on yes
    // requests its stop; either way the mode stays (the front end puts its
    // box back). Otherwise: the preview mode takes the box's state, the fill is
    // Running, the grid is set up in that mode (gridReset) and the fill
    // starts on its own thread with the current site's download thread
    // count as its parallelism. What the mode allows in the window (the
    // links "筛选" and "查找", the search window) is the front end's
    // business. UI thread.
    PreviewBoxResult onPreviewBox(bool checked);

    // The filter's refill, after the front end removed every album row of
    // the grid: filter holds the keyword for this one refill and is
    // empty again when it returns. In the list mode the fill runs at once
    // on this thread; in the preview mode (where the keyword does not
    // apply) on its own thread, since covers may have to be fetched.
    // Returns false, changing nothing, while a fill is going. UI thread.
    bool refill(const QString& filter);

    // The covers of the cells that an album list run showed in the preview
    // mode: the fill on its own thread without showing the cells again.
    // Returns false, changing nothing, while a fill is going or in the list
    // mode. UI thread.
    bool fetchCovers();
    // Whether the fill going is one of fetchCovers: no mode change is in
    // progress, so the front end may stop it without asking. UI thread.
    bool isFetchingCoversOnly() const { return m_coversOnly && isRunning(); }

    // Asks a going fill to stop and reports it Stopping; false when none
    // goes.
    bool requestStop();

    // The album list the fills show from now on: the last list run's. A
    // list other than the one before forgets which covers were fetched.
    // UI thread, while no fill goes.
    void setAlbums(std::shared_ptr<const AlbumList> albums);
    // Whether the grid is in the preview mode (any thread).
    bool isPreviewMode() const { return m_previewMode.load(); }

    using RunThreads::isRunning;
    using RunThreads::setFailThreadStartForTest;
    using RunThreads::wait;
    using RunThreads::waitFor;

private:
    // Starts the fill on its own thread. False when the thread failed.
    bool startFill(bool preview, bool showCells = true);
    PreviewFillInput input(bool preview, bool showCells, const QString& filter) const;
    int parallelism() const;

    Services& m_services;
    RunControl m_control;
    std::atomic<bool> m_previewMode{false};
    bool m_coversOnly = false; // the last fill started was one of fetchCovers
    std::shared_ptr<const AlbumList> m_albums = std::make_shared<const AlbumList>();
    std::shared_ptr<CoverMarks> m_covers = std::make_shared<CoverMarks>();
};

} // namespace corvina
