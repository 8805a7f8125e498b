#pragma once

// Naming of the pictures of an album while its photo list is read: runs on
// the download run's thread, before the pool is started for the album.

#include "download/downloadjob.h"
#include "settings/siteoptions.h"
#include "state/albumlist.h"
#include "state/userinterface.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace corvina {

// What naming the pictures of one album takes: the naming settings of the
// run, the album, the numbers and the owner its escape codes insert, and
// where the count is shown. Made by the download run for each album; it
// belongs to the run's thread.
struct NamingContext {
    NamingOptions settings;         // taken when the run was started
    Options options;                // skip previous, write names
    AlbumRecord album;              // the album being listed
    std::uint32_t chosenAlbums = 0; // albums chosen for the run ("?6")
    std::uint32_t listedAlbums = 0; // albums of the album list ("?7")
    QString ownerFolder;            // the owner's folder part, "owner/" or empty ("?8")
    UserInterface* ui = nullptr;
    // The album folder's name the run planned (albumfolders.h: unique as the
    // disk compares names); without it, AlbumFolderName's.
    std::optional<QString> albumFolder;
    // Set when the listing of this album is to end (its folder name was
    // refused, or the previous download was reached); the photo list walk
    // stops after the current picture.
    bool albumStopped = false;
};

// The album folder's name the naming settings give (may be empty: no
// folder of its own), before it is made unique among the run's albums.
QString AlbumFolderName(const NamingOptions& naming, const AlbumRecord& album);

// Appends one picture to the job. Uses the naming context's settings,
// album, numbers and owner folder. At the album's first
// picture (job empty) it creates the album folder, one level, below
// job.folder and reads the folder's download marker into
// job.marker. When the "skip previous" option is on and the
// address equals the marker, the picture is not added and the listing of
// the album is stopped (naming.albumStopped). Otherwise the progress line shows the count, and with the
// "write names" option the description is kept in job.descriptions for
// "<folder><title>.txt" (job.descriptionFile), which the run writes whole.
// Every file name is a single name inside the album folder (never a path,
// whatever the description holds), unique within the album ignoring case,
// at most 250 - folder length UTF-16 units (the picture's number when that
// leaves no room) and kMaxNameLength long as the file system counts it
// (255 UTF-16 units on Windows, 255 UTF-8 bytes elsewhere).
void AddPicture(NamingContext& naming, DownloadJob& job, const QString& url, const QString& description,
                const QString& headers);

// Position of the first file name equal to name ignoring case (same
// length, case-folded comparison), else -1.
int FindFileName(const DownloadJob& job, const QString& name);

} // namespace corvina
