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

#include "ledger/watchlist.h"
#include "runs/runthreads.h"
#include "state/userinterface.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace corvina {

class AppState;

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
};

// Runs on the calling thread; nothing else may run on the state meanwhile
// (the album list and the download state are the ones the runs use).
// Reports watchMemberStarted, watchMemberChecked, watchRunEnded besides
// what the list and download runs report, and records every check in the
// ledger's watch list. stop, once true, ends the run at the next member
// and makes a fetch's pictures in flight give up; set it with
// RequestWatchStop so that a list or download in progress stops too.
WatchRunOutcome RunWatch(AppState& state, const WatchRunInput& input, std::atomic<bool>& stop);

// Asks a running watch run to stop (any thread).
void RequestWatchStop(AppState& state, std::atomic<bool>& stop);

// A watch run on a thread of its own, for a front end. The caller makes
// sure no list, download or preview run goes while it runs.
class WatchRunController final : private RunThreads {
public:
    explicit WatchRunController(AppState& state) : m_state(state) {}
    // Stops a running run and joins it.
    ~WatchRunController();

    // Starts RunWatch with input; false while a run goes or when no thread
    // could be started.
    bool start(WatchRunInput input);
    // Asks the run to stop; returns without waiting.
    void requestStop();
    // What the last run that ended found (any thread).
    WatchRunOutcome outcome() const;

    using RunThreads::isRunning;
    using RunThreads::wait;

private:
    AppState& m_state;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex; // guards m_outcome
    WatchRunOutcome m_outcome;
};

} // namespace corvina
