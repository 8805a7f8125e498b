#pragma once

// The album folders of a run, made unique the way the disk compares names.
// Two albums whose folder names differ only in case ("Trip", "trip") would
// share one folder on NTFS, exFAT or FAT, and the second would overwrite
// the first's pictures; the folder of the later one gets " (n)" as equal
// titles do. The ledger decides whose a folder is: an album keeps the folder
// it saved into before, and a folder on disk under another case belongs to
// an album only when the ledger says so. Runs on the download run's thread.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace corvina {

struct AlbumFolderWish {
    QString album;  // the album's ledger key (AlbumKey::album)
    QString folder; // the folder name the naming settings give; empty: no folder of its own
};

// The folder name of each album, in the order given (the album list's, so
// that the first of two equal names keeps it). recorded: for albums the
// ledger knows below the run's save path, the folder their pictures are in
// (by album key). onDisk: the folders in the owner's folder now.
std::vector<QString> PlanAlbumFolders(const std::vector<AlbumFolderWish>& albums,
                                      const QHash<QString, QString>& recorded, const QStringList& onDisk);

// The album folder a recorded picture path lies in: file (below the root)
// with the owner folder ("owner/" or empty) taken off its start and the
// name off its end; empty when the picture lies in the owner folder itself,
// and no value when the path is not below the owner folder.
std::optional<QString> RecordedAlbumFolder(const QString& file, const QString& ownerFolder);

} // namespace corvina
