#pragma once

// The album list run: the button that starts and stops it, and the worker
// RunAlbumList that turns the typed address into the album list through the
// album list parsers.

#include "runs/runthreads.h"

#include <QString>

namespace corvina {

class AppState;

// What the album list run reads from the window, taken by the button
// operation on the UI thread when the button is pressed.
//
// The run uses the address twice: before it starts parsing and once more,
// after it has restored the idle state, for the address history. Both uses
// see the text at the press: a front end keeps the address field read-only
// while the run is Running (reported before any page is read; Idle comes
// right before the history step), so the text cannot change in between. The sub-kind combo is used before the first
// page is read; a change between the press and that moment would race with
// the run either way.
struct ListRunInput {
    QString address;           // text of the address combo, untrimmed
    bool subKindShown = false; // whether the sub-kind combo is shown
    int subKindSelection = -1; // its selection index, -1 for none
    bool siteUnnamed = false;  // the site combo's chosen entry has no name (an empty name of the configuration)
    // A list run of a watch run: the address does not go to the address
    // history and the albums are not recorded as seen (the watch run
    // compares them with what was seen before and records them itself).
    bool watchRun = false;
};

// The whole run, on the calling thread (the controller gives it its own).
// Reports the run Running and Idle again, fills the album list, writes the
// completion texts, records the albums in the ledger as seen and adds the
// address to the history (neither for a watch run). Leaves
// listState at kListIdle.
void RunAlbumList(AppState& state, const ListRunInput& input);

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
    // (ready 0); during a run it requests a stop (listState kListStopRequested) and
    // returns, ignoring input; with input.siteUnnamed it says "请选择网站"
    // and changes nothing; otherwise it clears the grid, the album list
    // and the thumbnails and starts RunAlbumList with input on a new thread.
    // When the thread cannot be started: "Create thread:GetListFunc failed."
    // and back to idle. Returns true when a run was started. UI thread.
    bool onListButton(const ListRunInput& input);

    // While a run goes, waiting for it, and the thread start seam (RunThreads).
    using RunThreads::isRunning;
    using RunThreads::setFailThreadStartForTest;
    using RunThreads::wait;

private:
    AppState& m_state;
};

} // namespace corvina
