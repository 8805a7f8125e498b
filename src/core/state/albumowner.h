#pragma once

// Whose albums a list run found: what its pages said about the member and
// how the service lists them. Part of the list run's result; the download
// run, the ledger records and the picture names take it from there.

#include "settings/siteoptions.h"

#include <QString>

namespace corvina {

struct AlbumOwner {
    // The first folder level below the save folder: a clean name ending in
    // '/', or empty when the pages named nobody.
    QString folder;
    // The member name of the data-call paths (main host pages only).
    QString memberName;
    // 1: the albums are on the member's own host; otherwise on the main
    // host (-1, or the sub-kind chosen in the window).
    int albumKind = -1;
    // The site whose parsers and settings apply.
    int site = kCurrentSite;

    // The folder without its separator: the owner's name in the ledger.
    QString name() const { return folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder; }
};

} // namespace corvina
