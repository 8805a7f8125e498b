#pragma once

// Naming of the pictures of an album while its photo list is read: runs on
// the download run's thread, before the pool is started for the album.

#include "download/downloadjob.h"

#include <QString>

namespace corvina {

class AppState;

// Appends one picture to the job. Uses the naming settings of the current
// site (state.siteSettings()), the album list (record at albumIndex, size,
// chosen-album count) and state.ownerFolder. At the album's first
// picture (job empty) it creates the album folder, one level, below
// job.folder and reads the folder's download marker into
// job.marker. When the "skip previous" option is on and the
// address equals the marker, the picture is not added and the listing of
// the album is stopped: downState goes 1 -> 2 (a stop request, 3, is
// kept). Otherwise the progress line shows the count, and with the
// "write names" option the description is kept in job.descriptions for
// "<folder><title>.txt" (job.descriptionFile), which the run writes whole.
// Every file name is a single name inside the album folder (never a path,
// whatever the description holds), unique within the album ignoring case,
// at most 250 - folder length UTF-16 units (the picture's number when that
// leaves no room) and 255 UTF-8 bytes long.
// An album index that names no album adds nothing.
void AddPicture(AppState& state, DownloadJob& job, const QString& url, const QString& description,
                const QString& headers, int albumIndex);

// Position of the first file name equal to name ignoring case (same
// length, case-folded comparison), else -1.
int FindFileName(const DownloadJob& job, const QString& name);

} // namespace corvina
