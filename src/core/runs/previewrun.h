#pragma once

// The preview fill: the check box "预览图" that switches the album grid
// between its list and preview modes, and the fill that shows every album
// of the album list in the grid again, in the new mode. In the preview
// mode each album's cover is fetched once per album list run into
// "<program folder>/tmp/<index>.jpg" (coverfiles.h) and handed to the front end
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
// Stop rule: previewState kPreviewStopRequested (written by the UI thread) is polled before
// each album and while the fill waits for covers; no album is taken after
// it, and the cover fetches in flight are abandoned within about a second
// (their cells stay without a cover).
//
// Hostile covers: a cover is read into memory up to kMaxCoverBytes and
// within kCoverDeadline; one larger or slower fails like an unreachable
// one. An answer with an error status whose bytes are no picture (an error
// page) is not saved and does not count as fetched, so a later fill asks
// for it again. The cover files of an album list are removed when the next
// album list run starts (RemoveCoverFiles); other files of tmp/ stay.

#include "runs/runthreads.h"

#include <QString>

#include <chrono>
#include <cstdint>

namespace corvina {

// The largest cover accepted: far above any real album cover (a few
// hundred KiB at most).
inline constexpr std::uint32_t kMaxCoverBytes = 8u * 1024u * 1024u;
// The longest one cover may take in all, however steadily it arrives.
inline constexpr std::chrono::milliseconds kCoverDeadline{60000};

class AppState;

// What the fill takes from the window, as values.
struct PreviewFillInput {
    bool preview = false;  // the grid's mode: cells with thumbnails, or list rows
    QString filter;        // list mode: only albums whose title contains it (case-sensitive) get a row
    int parallel = 5;      // preview mode: covers fetched at once (1..15)
    bool showCells = true; // preview mode: false when the cells are shown already (covers only)
};

// The fill on the calling thread: every album of the album list, from
// index 0, through albumAdded (list mode: filtered by input.filter), while
// no stop is requested; then gridRefreshDue, previewState kPreviewIdle and
// the fill's Idle.
void RunPreviewFill(AppState& state, const PreviewFillInput& input);

// What a click on the check box did.
enum class PreviewBoxResult {
    StopOffered, // a fill was going: the stop question was asked; the front end puts the box back
    Started,     // the grid was set up in the box's mode and the fill started
    NotStarted,  // as Started, but the fill thread could not be started (state idle again)
};

class PreviewRunController final : private RunThreads {
public:
    explicit PreviewRunController(AppState& state) : m_state(state) {}
    // Asks a going fill to stop, then joins it.
    ~PreviewRunController();

    // Check box "预览图" clicked; checked is the box's state after the
    // click. While a fill goes: asks "模式转换未完成,是否中断?" and on yes
    // requests its stop; either way the mode stays (the front end puts its
    // box back). Otherwise: previewMode takes the box's state, the fill is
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

    // Asks a going fill to stop (previewState kPreviewStopRequested) and
    // reports it Stopping; false when none goes.
    bool requestStop();

    using RunThreads::isRunning;
    using RunThreads::setFailThreadStartForTest;
    using RunThreads::wait;

private:
    // Starts the fill with filter, which is emptied here on the UI
    // thread (the fill has its own copy). False when the thread failed.
    bool startFill(bool preview, bool showCells = true);
    // previewState kPreviewRunning to kPreviewStopRequested, without the
    // event (the destructor's); false when the fill was not running.
    bool markStopRequested();
    int parallelism() const;

    AppState& m_state;
    bool m_coversOnly = false; // the last fill started was one of fetchCovers
};

} // namespace corvina
