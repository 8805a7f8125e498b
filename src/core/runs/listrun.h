#pragma once

// The album list run: the button that starts and stops it, and the worker
// GetListFunc that turns the address in the address combo into the album
// list through the album list parsers.

#include "runs/runthreads.h"

namespace corvina {

class AppState;

// The whole run, on the calling thread (the controller gives it its own).
// Reads the address through the UI interface, moves the window into its
// busy state and back, fills the album list, writes the completion texts
// and adds the address to the history. Leaves m_nListState at 0.
void GetListFunc(AppState& state);

// The album list button and the run threads it starts. The button
// operation runs on the UI thread; the destructor (and wait) joins every
// thread it started, so a front end or a test can wait for a run and then
// destroy the state cleanly.
class ListRunController final : private RunThreads {
public:
    explicit ListRunController(AppState& state) : m_state(state) {}
    // Asks a running run to stop, then joins it.
    ~ListRunController();

    // The "获取相册" / "终止获取" button. Ignored before start-up finished
    // (m_bReady 0); during a run it requests a stop (m_nListState 2) and
    // returns; otherwise it clears the grid, the album list and the
    // thumbnails and starts GetListFunc on a new thread. When the thread
    // cannot be started: "Create thread:GetListFunc failed." and back to idle.
    // Returns true when a run was started.
    bool onListButton();

    // While a run goes, waiting for it, and the thread start seam (RunThreads).
    using RunThreads::isRunning;
    using RunThreads::setFailThreadStartForTest;
    using RunThreads::wait;

private:
    AppState& m_state;
};

} // namespace corvina
