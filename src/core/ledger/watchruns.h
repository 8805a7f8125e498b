#pragma once

// The record of every watch run and check, kept in the ledger file (table
// watch_runs): when it started and ended, what it looked at, what it found
// and fetched, its failures by kind and how it ended. A run writes its
// record when it starts (ending "running") and brings it up to date after
// each member, so a run that was killed leaves what it had done; the next
// run marks such a record "killed" once the process that wrote it is gone.
// Each call opens a connection of its own and returns when its change is
// committed; the ledger must be open (its schema holds the table).

#include "ledger/ledger.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace corvina {

enum class WatchRunEnding {
    Running, // going, or its process was killed and no run has looked since
    Done,    // every member was looked at
    Stopped, // stopped by the user or a signal
    Killed,  // its process ended without finishing the record
};

// "running", "done", "stopped", "killed" (the ledger's words).
QString WatchRunEndingName(WatchRunEnding ending);
// How a person reads it: "进行中", "完成", "已停止", "中途被终止".
QString WatchRunEndingText(WatchRunEnding ending);

// What failed in a run, by cause: pictures that could not be downloaded,
// photo lists and member pages that could not be read.
struct WatchFailures {
    int busy = 0;     // the service refused as busy (429, 503) past the retries
    int notFound = 0; // 404, 410
    int login = 0;    // the login lapsed: "需要登录" where the jar opened it before
    int disk = 0;     // the file could not be written
    int network = 0;  // no connection, time-out, reset, proxy
    int other = 0;

    int total() const { return busy + notFound + login + disk + network + other; }
    bool operator==(const WatchFailures&) const = default;
};

// The kinds that happened with their counts, "服务器繁忙2，未找到1"; "-" when none.
QString WatchFailuresText(const WatchFailures& failures);

struct WatchRunRecord {
    qint64 id = 0;      // the ledger's; 0 before begin
    qint64 started = 0; // seconds since the epoch
    qint64 ended = 0;   // 0 while running (or killed)
    bool fetch = false; // a run (checks and fetches), not a check
    qint64 pid = 0;     // the process that ran it
    WatchRunEnding ending = WatchRunEnding::Running;
    int status = -1;     // the exit status it ended with (corvina-cli's), -1 while running
    int members = 0;     // members it was to look at
    int membersRead = 0; // of them, members whose album list was read
    int newAlbums = 0;
    int newPictures = 0;
    int fetched = 0; // pictures saved
    WatchFailures failures;
    QString details; // one line per member, then the failed pictures with why
};

class WatchRunLog final {
public:
    explicit WatchRunLog(const Ledger& ledger) : m_ledger(ledger) {}

    // Records that say "running" whose process has ended (alive(pid) false)
    // become "killed"; returns how many.
    int markKilled(const std::function<bool(qint64 pid)>& alive) const;
    // Writes a new record from run (its id is ignored); its id, or 0 when
    // the ledger cannot take it.
    qint64 begin(const WatchRunRecord& run) const;
    // Brings the record run.id up to date (everything but started, fetch, pid).
    void update(const WatchRunRecord& run) const;

    // The last records, newest first; limit <= 0: all.
    std::vector<WatchRunRecord> recent(int limit = 0) const;
    std::optional<WatchRunRecord> record(qint64 id) const;

private:
    const Ledger& m_ledger;
};

} // namespace corvina
