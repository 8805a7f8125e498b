#pragma once

// The watch run: checks watched members one after another (one album list
// run each, so the service never sees two lists at once) against the
// ledger and what was seen before, and optionally fetches: albums never
// downloaded whose photo list is not known to be unreadable, albums the
// service lists more pictures of than at the last download, albums with
// pictures an interrupted run left unfinished, each through the
// fetch-what-is-missing plan, into the member's save folder with the
// naming settings of the moment. It asks nothing: a private album the
// cookie jar does not open is skipped and counted unreadable. It leaves
// the address and folder histories alone.

#include "ledger/ledger.h"
#include "ledger/watchlist.h"
#include "runs/runcontrol.h"
#include "runs/runthreads.h"
#include "state/userinterface.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace corvina {

class Services;

struct WatchRunInput {
    std::vector<WatchedMember> members;
    bool fetch = false; // download what each check finds new
};

struct WatchRunOutcome {
    std::vector<WatchFinding> findings; // of the members checked, in order
    int unreadable = 0;                 // members whose album list could not be read
    bool pageFailed = false;            // a photo list page of a fetch could not be read
    std::uint32_t failedPictures = 0;   // pictures of the fetches that failed
    bool stopped = false;
    LedgerLoss ledgerShortfall; // what the ledger could not record, over every fetch
};

// Runs on the calling thread. Each member's list run and fetch has its own
// RunControl inside control, and its results come back as values; the
// window's own runs use values of their own, so they may go meanwhile.
// Reports watchMemberStarted, watchMemberChecked, watchRunEnded besides
// what the list and download runs report, and records every check in the
// ledger's watch list. A stop of control ends the run at the next member;
// control.abandon() makes a fetch's pictures in flight give up too. Leaves
// control idle.
WatchRunOutcome RunWatch(Services& services, const WatchRunInput& input, RunControl& control, UserInterface& ui);

// A watch run on a thread of its own, for a front end. ui gets the run's
// events; a window gives it one that keeps the watch run's lists out of its
// album grid, so that the window's own runs may go meanwhile.
class WatchRunController final : private RunThreads {
public:
    WatchRunController(Services& services, UserInterface& ui) : m_services(services), m_ui(ui) {}
    // Stops a running run and joins it.
    ~WatchRunController();

    // Starts RunWatch with input; false while a run goes or when no thread
    // could be started.
    bool start(WatchRunInput input);
    // Asks the run to stop, a fetch's pictures in flight to give up at
    // once; returns without waiting.
    void requestStop();
    // What the last run that ended found (any thread).
    WatchRunOutcome outcome() const;

    using RunThreads::isRunning;
    using RunThreads::waitFor;
    using RunThreads::wait;

private:
    Services& m_services;
    UserInterface& m_ui;
    RunControl m_control;
    mutable std::mutex m_mutex; // guards m_outcome
    WatchRunOutcome m_outcome;
};

} // namespace corvina
