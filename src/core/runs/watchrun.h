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
#include "ledger/watchruns.h"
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

// How a watch run or check ended, as corvina-cli's exit status (kept in the
// run's record too). The first that applies, in this order.
enum WatchStatus : int {
    kWatchClean = 0,          // every member read, everything new fetched
    kWatchLoginLapsed = 5,    // an album the login opened before asks for it again
    kWatchNothingRead = 6,    // not one member's album list could be read
    kWatchPicturesFailed = 3, // some pictures could not be downloaded
    kWatchLedgerNotice = 4,   // the ledger could not be used as asked, or lost records
    kWatchSomeUnreadable = 1, // a member or a photo list page could not be read
};

struct WatchRunOutcome {
    std::vector<WatchFinding> findings; // of the members checked, in order
    int unreadable = 0;                 // members whose album list could not be read
    bool pageFailed = false;            // a photo list page of a fetch could not be read
    std::uint32_t failedPictures = 0;   // pictures of the fetches that failed
    bool loginLapsed = false;           // see kWatchLoginLapsed
    WatchFailures failures;             // every failure of the run by cause
    bool stopped = false;
    LedgerLoss ledgerShortfall; // what the ledger could not record, over every fetch
    qint64 record = 0;          // the run's record in the ledger (watchruns.h); 0 when it has none
    int status = kWatchClean;   // WatchStatus
};

// The status of an outcome; ledgerNotice: the ledger told something when
// it was opened.
int WatchRunStatus(const WatchRunOutcome& outcome, int members, bool ledgerNotice);

// Runs on the calling thread. Each member's list run and fetch has its own
// RunControl inside control, and its results come back as values; the
// window's own runs use values of their own, so they may go meanwhile.
// Reports watchMemberStarted, watchMemberChecked, watchRunEnded besides
// what the list and download runs report, and records every check in the
// ledger's watch list. A stop of control ends the run at the next member;
// control.abandon() makes a fetch's pictures in flight give up too. Leaves
// control idle. Keeps a record of the run in the ledger's run log, brought
// up to date after every member, after marking the records of runs whose
// program was killed.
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
    using RunThreads::wait;
    using RunThreads::waitFor;

private:
    Services& m_services;
    UserInterface& m_ui;
    RunControl m_control;
    mutable std::mutex m_mutex; // guards m_outcome
    WatchRunOutcome m_outcome;
};

} // namespace corvina
