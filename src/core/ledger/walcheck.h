#pragma once

// Whether the ledger's write-ahead log holds commits that SQLite did not
// take in. SQLite reads a log up to its first frame that fails its
// checksum and drops the rest without a word; the ledger reads the frame
// headers itself before SQLite opens the file, and compares afterwards, so
// that a damaged log is reported instead of costing records silently.

#include <QString>

#include <cstdint>
#include <vector>

namespace corvina {

// The frame headers of a log file as they were before SQLite opened it.
struct WalScan {
    bool present = false;     // the file exists and is not empty
    bool headerSound = false; // its header has the log's magic number and version
    std::uint32_t salt1 = 0;  // the header's salts: frames of this log carry them
    std::uint32_t salt2 = 0;
    // Numbers (from 1) of the frames of this log that end a commit.
    std::vector<std::int64_t> commits;
};

WalScan ScanWal(const QString& walPath);

// The commits of the scanned log beyond the frames SQLite read (its
// frame count after opening, from "PRAGMA wal_checkpoint"); -1 when the
// log's header itself is damaged, so that SQLite ignored it whole and
// the number is unknown. 0 when nothing was dropped, or when the log was
// started over since the scan (another program wrote meanwhile) and the
// two cannot be compared.
int UnreadCommits(const WalScan& scan, std::int64_t framesRead, const QString& walPath);

} // namespace corvina
