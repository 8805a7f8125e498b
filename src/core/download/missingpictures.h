#pragma once

// The fetch-what-is-missing mode: which pictures of a listed album are
// already there according to the ledger, and the names they keep.

#include "download/downloadjob.h"
#include "ledger/ledger.h"

#include <QHash>

#include <vector>

namespace corvina {

struct MissingPlan {
    DownloadJob fetch;       // the pictures to download, in album order
    std::vector<int> origin; // for each of them, its position in the album's job
    int present = 0;         // pictures left out: already there
};

// Renames the job's pictures the ledger knows (known, by address) to the
// names recorded for them, so a picture fetched again replaces its own
// file; new pictures keep the names the naming rules gave them, with
// "(n)" added when a recorded name holds that name already. Then leaves
// out every picture recorded saved whose file is in the album folder with
// its recorded size, and every picture the size window refused.
MissingPlan PlanMissingFetch(DownloadJob& job, const QHash<QString, PictureRecord>& known);

// The plan of a run that downloads every listed picture.
MissingPlan PlanFullFetch(const DownloadJob& job);

} // namespace corvina
