#pragma once

// The download run: what the "下载" button starts. On a thread of its own it
// walks the albums chosen in the album grid, has each album's pictures
// listed and named (photo parsers, AddPicture), then either writes the
// album's download list or downloads the pictures with the worker pool and
// waits for it, followed by the album's marker and fixes. While it runs the
// button reads "终止下载" and a second press asks the run to stop.

#include "runs/runthreads.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace corvina {

class AppState;

// The whole run, on the calling thread (the controller gives it its own).
// Expects m_nDownState 1 (set by the button) and leaves it at 0. Reads the
// save path and the chosen albums through the UI interface.
void RunDownload(AppState& state);

// Switch the window's controls into and out of the download state: the
// button caption, the inputs that must not change during a run. Leaving
// also sets m_nDownState to 0 and the phase text "下载完毕".
void EnterDownloadState(AppState& state);
void LeaveDownloadState(AppState& state);

// The album indices chosen in the grid, in grid order. In preview mode a
// cell beyond the last album, or one holding an index beyond it, is left
// out. Also stores their number as the album list's chosen-album count.
std::vector<std::uint32_t> CollectChosenAlbums(AppState& state);

// The download button and the run threads it starts. The button operation
// runs on the UI thread; the destructor (and wait) joins every thread it
// started, so a front end or a test can wait for a run and then destroy the
// state.
class DownloadRunController final : private RunThreads {
public:
    explicit DownloadRunController(AppState& state) : m_state(state) {}
    // Asks a running run to stop, then joins it.
    ~DownloadRunController();

    // The "下载" / "终止下载" button. During a run it requests a stop
    // (m_nDownState 3 and g_bStopPool) and returns false; otherwise it sets
    // m_nDownState 1 and starts RunDownload on a new thread. When the thread
    // cannot be started: "Create thread:DownPicFunc failed." and back to 0.
    // Returns true when a run was started.
    bool onDownloadButton();

    // While a run goes, waiting for it, and the thread start seam (RunThreads).
    using RunThreads::isRunning;
    using RunThreads::setFailThreadStartForTest;
    using RunThreads::wait;

private:
    AppState& m_state;
};

} // namespace corvina
