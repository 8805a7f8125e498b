#pragma once

// The album list run: the button that starts and stops it, and the worker
// RunAlbumList that turns the typed address into the album list through the
// album list parsers and returns it as a value.

#include "runs/runcontrol.h"
#include "runs/runthreads.h"
#include "service/pagecontext.h"
#include "state/albumlist.h"
#include "state/albumowner.h"
#include "state/userinterface.h"

#include <QString>

#include <memory>
#include <mutex>

namespace corvina {

class Services;

// What the album list run reads from the window, taken by the button
// operation on the UI thread when the button is pressed.
//
// The run uses the address twice: before it starts parsing and once more,
// after it has reported Idle, for the address history. Both uses see the
// text at the press: the run has its own copy.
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

// What an album list run found. The album list is shared and no longer
// changed once the run has returned it: the window keeps it for the next
// download and the preview fill, a watch run or a command line hands it on.
struct ListRunResult {
    std::shared_ptr<const AlbumList> albums = std::make_shared<const AlbumList>();
    AlbumOwner owner;
    PageFailure pageFailure; // why a page could not be read, if one could not
};

// The whole run, on the calling thread (the controller gives it its own).
// Reports the run Running and Idle again, fills the album list, writes the
// completion texts, records the albums in the ledger as seen and adds the
// address to the history (neither for a watch run). control is asked for
// a stop after every album and left idle at the end.
ListRunResult RunAlbumList(Services& services, const ListRunInput& input, RunControl& control, UserInterface& ui);

// The album list button and the run threads it starts. The button
// operation runs on the UI thread; the destructor (and wait) joins every
// thread it started, so a front end or a test can wait for a run and then
// destroy the services cleanly.
class ListRunController final : private RunThreads {
public:
    explicit ListRunController(Services& services) : m_services(services) {}
    // Asks a running run to stop, then joins it.
    ~ListRunController();

    // The "获取相册" / "终止获取" button. Ignored before start-up finished;
    // during a run it requests a stop and returns, ignoring input; with
    // input.siteUnnamed it says "请选择网站" and changes nothing; otherwise
    // it clears the grid, the last result and the thumbnails and starts
    // RunAlbumList with input on a new thread, which first removes the
    // cover files of the previous list (CoverFiles::removeAll). When the thread cannot be
    // started: "Create thread:GetListFunc failed." and back to idle.
    // Returns true when a run was started. UI thread.
    bool onListButton(const ListRunInput& input);

    // Asks a going run to stop; false when none goes (any thread).
    bool requestStop() { return m_control.requestStop(); }
    // The phase of the run (any thread).
    RunControl::Phase phase() const { return m_control.phase(); }

    // What the last run returned; an empty list while a run goes and
    // before the first (any thread).
    ListRunResult lastResult() const;

    // While a run goes, waiting for it, and the thread start seam (RunThreads).
    using RunThreads::isRunning;
    using RunThreads::setFailThreadStartForTest;
    using RunThreads::wait;
    using RunThreads::waitFor;

private:
    Services& m_services;
    RunControl m_control;
    mutable std::mutex m_resultMutex; // guards m_result: written by the run's thread, read by the window
    ListRunResult m_result;
};

} // namespace corvina
