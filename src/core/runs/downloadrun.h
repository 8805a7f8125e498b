#pragma once

// The download run: what the "下载" button starts. On a thread of its own it
// walks the albums chosen in the album grid, has each album's pictures
// listed and named (photo parsers, AddPicture), then either writes the
// album's download list or downloads the pictures with the worker pool and
// waits for it, followed by the album's marker and fixes. While it runs the
// button reads "终止下载" and a second press asks the run to stop.

#include "runs/runthreads.h"
#include "state/userinterface.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <vector>

namespace corvina {

class AppState;

// What the download run reads from the window, taken by the button
// operation on the UI thread when the button is pressed.
//
// The run uses the save path and the selection before it reads any page:
// after re-reading the extension INI and creating the save folder, both
// local file operations. A change of the save path or the selection in
// that moment would race with the run either way; from then on the run
// works only on the album indices it collected.
struct DownloadRunInput {
    QString savePath; // text of the save-path combo, untrimmed
    // The selected albums in grid order: list rows top to bottom, or
    // preview cells row by row and column by column.
    std::vector<GridPick> chosenAlbums;
    // Whether the grid showed the preview table when the picks were taken.
    bool previewGrid = false;
    // Fetch only what is missing: pictures the ledger records saved, whose
    // file is still there with its size, are left out (counted as already
    // there); the failed, the vanished and the new ones are downloaded.
    bool missingOnly = false;
    // A run nobody watches (a watch run): it asks no question, shows no
    // login window and no notice of a photo list it cannot read; such an
    // album is skipped and named in the tally.
    bool unattended = false;
    // When not null, what the run did with each album, for the caller to
    // count (same thread).
    struct DownloadTally* tally = nullptr;
};

// What a download run did with the albums it listed.
struct DownloadTally {
    struct Unreadable {
        std::uint32_t albumIndex = 0;
        QString reason;
    };
    std::vector<Unreadable> unreadable; // photo list gave no picture, with why
    std::vector<std::uint32_t> read;    // photo list read (the run was not stopped in it)
    std::uint32_t saved = 0;            // pictures written whole (or refused by the size window)
};

// The whole run, on the calling thread (the controller gives it its own).
// Expects downState kDownRunning (set by the button) and leaves it at kDownIdle. Workers of
// a stopped pool may still finish their picture after that; the run joins
// them before it returns. abandon, when it turns true, makes pictures in
// flight give up at once (shutdown); may be null.
void RunDownload(AppState& state, const DownloadRunInput& input, const std::atomic<bool>* abandon = nullptr);

// Report the download run Running and Idle. Entering marks downState
// kDownRunning unless a stop is pending; leaving sets it to kDownIdle and
// writes "下载完毕" ("已停止" after a stop) to the phase line and the page
// failure and the ledger's shortfall (if any) to the progress line.
void EnterDownloadState(AppState& state);
void LeaveDownloadState(AppState& state);

// The album indices of the grid picks, in grid order. In preview mode a
// cell beyond the last album, or one holding an index beyond it, is left
// out. Also stores their number as the album list's chosen-album count.
std::vector<std::uint32_t> CollectChosenAlbums(AppState& state, const DownloadRunInput& input);

// The download button and the run threads it starts. The button operation
// runs on the UI thread; the destructor (and wait) joins every thread it
// started, so a front end or a test can wait for a run and then destroy the
// state.
class DownloadRunController final : private RunThreads {
public:
    explicit DownloadRunController(AppState& state) : m_state(state) {}
    // Asks a running run to stop and its pictures in flight to give up,
    // then joins it: returns within about a second of the run's next
    // checkpoint (a page being read ends by its own time-out).
    ~DownloadRunController();

    // The "下载" / "终止下载" button. During a run it requests a stop
    // (downState kDownStopRequested, which the pool watches too) and returns false, ignoring
    // input; otherwise it sets downState kDownRunning and starts RunDownload with
    // input on a new thread. When the thread cannot be started: "Create
    // thread:DownPicFunc failed." and back to 0. Returns true when a run was
    // started. UI thread.
    bool onDownloadButton(const DownloadRunInput& input);

    // Asks a running run to stop and its pictures in flight to give up at
    // once (their part files removed), as the destructor does; returns
    // without waiting. For a shutdown such as an interrupted command line.
    void abandonRun();

    // While a run goes, waiting for it, and the thread start seam (RunThreads).
    using RunThreads::isRunning;
    using RunThreads::setFailThreadStartForTest;
    using RunThreads::wait;

private:
    AppState& m_state;
    std::atomic<bool> m_abandon{false};
};

} // namespace corvina
