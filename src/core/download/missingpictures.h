#pragma once

// The fetch-what-is-missing mode: which pictures of a listed album are
// already there according to the ledger, and the names they keep.

#include "download/downloadjob.h"
#include "ledger/ledger.h"

#include <QHash>

#include <vector>

namespace corvina {

// Which recorded pictures a run fetches again. A changed file is the
// user's and is left unless repair is asked for; a deleted one is fetched
// unless keepDeleted (a watch run: the user's deletion stands).
struct FetchRules {
    bool missingOnly = true; // leave out what is there
    bool keepDeleted = false;
    bool repair = false;
};

struct MissingPlan {
    DownloadJob fetch;       // the pictures to download, in album order
    std::vector<int> origin; // for each of them, its position in the album's job
    int present = 0;         // pictures left out: already there
    int changedLeft = 0;     // left out: changed by the user
    int deletedLeft = 0;     // left out: deleted by the user
    int deletedFetched = 0;  // deleted by the user, fetched again
    // Positions in fetch of pictures that replace a file the user changed.
    std::vector<int> repairs;
    // Positions in the album's job of the files the user changed that are
    // left alone: no fix (extension, times) touches them either.
    std::vector<int> userFiles;
};

// Renames the job's pictures the ledger knows (known, by address) to the
// names recorded for them, so a picture fetched again replaces its own
// file; new pictures keep the names the naming rules gave them, with
// "(n)" added when a recorded name holds that name already. Then leaves
// out every picture recorded saved whose file is in the album folder with
// its recorded size, and every picture the size window refused; and, by
// the rules, the changed and the deleted ones.
MissingPlan PlanMissingFetch(DownloadJob& job, const QHash<QString, PictureRecord>& known, FetchRules rules = {});

// The plan of a run that downloads every listed picture, but for a file the
// user changed (left unless repair).
MissingPlan PlanFullFetch(const DownloadJob& job, const QHash<QString, PictureRecord>& known = {}, bool repair = false);

// The name the file a repair replaces is kept under: "name (修改前).ext",
// or "name (修改前 2).ext" and so on when that is taken in folder.
QString ReplacedFileName(const QString& folder, const QString& name);

} // namespace corvina
