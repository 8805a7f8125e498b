#pragma once

// The folder src/core/runs: the runs (listrun.h, downloadrun.h,
// previewrun.h, watchrun.h, folderscan.h), their controllers and threads
// (runthreads.h), and what each run keeps to itself: this control, the
// covers a fill fetched (covermarks.h), the watch's failures and notices
// (watchfailures.h, watchnotice.h), a lapsed login (loginlapse.h). The runs
// ask the ledger about an owner's albums through OwnerLedger
// (ledger/ownerledger.h) and write their cover files through the record
// Services owns (state/coverfiles.h).
//
// The phase of one run and the stop asked of it. Each run has its own: the
// button operation (UI thread) or the caller starts it, the run's thread
// reads it and marks it idle at its end, and any thread may ask it to stop.
// Everything in it is atomic; nothing else passes between those threads.

#include <atomic>
#include <cstdint>

namespace corvina {

class RunControl final {
public:
    enum class Phase : std::uint8_t { Idle, Running, StopRequested };

    RunControl() = default;
    // A run inside another (a watch run's list and download runs): it
    // counts as asked to stop, and as abandoned, whenever the outer one is.
    // outer must outlive this one.
    explicit RunControl(const RunControl& outer) : m_outer(&outer) {}
    RunControl& operator=(const RunControl&) = delete;

    Phase phase() const { return m_phase.load(); }
    bool isIdle() const { return phase() == Phase::Idle; }

    // Idle to Running, an earlier abandon forgotten: the caller about to
    // start the run.
    void start()
    {
        m_abandon.store(false);
        m_phase.store(Phase::Running);
    }
    // Running unless a stop has been asked meanwhile: a plain store could
    // overwrite a stop written a moment earlier and lose it. False when a
    // stop is pending.
    bool markRunning();
    // Asks a going run to stop; false when it was idle. The exchange keeps
    // a press that races with the run's end from leaving a stop request
    // behind with no run to clear it.
    bool requestStop();
    // Asks the stop and makes pictures in flight give up at once
    // (shutdown, an interrupted command line).
    void abandon();
    // The run's end: Idle again. Returns whether a stop had been asked.
    bool finish();

    bool stopRequested() const;
    // For the download pool and page fetches, which poll a flag: true once
    // abandon() was called here (or on the outer run).
    const std::atomic<bool>* abandonFlag() const { return m_outer ? m_outer->abandonFlag() : &m_abandon; }

private:
    std::atomic<Phase> m_phase{Phase::Idle};
    std::atomic<bool> m_abandon{false};
    const RunControl* m_outer = nullptr;
};

} // namespace corvina
