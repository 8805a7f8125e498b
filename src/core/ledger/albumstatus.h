#pragma once

// What the ledger says of a listed album: complete, how many pictures are
// missing, how many the service lists beyond what the ledger knows, and
// what the user did to the saved files. A saved picture counts while its
// file is there with its size and (as far as a look at its bytes found)
// its bytes; a file of another size, another kind (a symbolic link, a
// folder) or bytes a look found changed is the user's ("changed", never
// missing); a file that is gone while its folder is there was deleted by
// the user ("deleted").

#include "ledger/ledger.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvina {

struct AlbumStatus {
    bool known = false; // the ledger has the album: a download was started
    int listed = -1;    // the service's picture count now; -1 unknown
    int saved = 0;      // recorded saved, file there with its size
    int failed = 0;     // recorded failed
    int vanished = 0;   // recorded saved, gone with the folder it was saved in (a drive not plugged in)
    int changed = 0;    // recorded saved, the file is there but not as it was saved: the user's
    int deleted = 0;    // recorded saved, the file deleted by the user
    int unfinished = 0; // listed for a download that ended before them
    int filtered = 0;   // refused by the size window (not missing)
    int added = 0;      // listed by the service beyond what the ledger knows
    QString reason;     // the failure text of a failed picture
    // Saved pictures whose bytes were saved before under another name: one
    // line "<file> = <original>" each (file below the root, the original's
    // absolute path), in record order.
    QStringList copies;

    int missing() const { return failed + vanished + unfinished; }
    bool complete() const { return known && missing() == 0 && added == 0; }
};

// Whether a status looks at the disk: each saved picture's file (or its
// original) with its size, or only at what the ledger recorded, every
// saved picture counted saved (a check of what the service lists beyond
// the ledger, which needs no file).
enum class FileLook { Disk, LedgerOnly };

// What became of a saved picture's file.
enum class SavedFile {
    There,       // with its size (and its bytes, as far as the ledger knows)
    Changed,     // another size, another kind of file, or bytes found changed
    Deleted,     // gone, while the folder it was saved in (or the save path) is there
    Unreachable, // gone with the save path (a drive not plugged in, a save path moved)
};
// The state of a saved picture's bytes: its own file at ownPath, or, for a
// copy saved without a file of its own, the original it was saved as (a
// copy follows its original). A file that is gone was deleted when the
// folder it was in is there, or savePath is given and there (the user
// deleted the album's folder); otherwise it is unreachable.
SavedFile SavedFileState(const PictureRecord& picture, const QString& ownPath, const QString& savePath = {});
// Whether a saved picture's bytes are there (SavedFileState There).
bool SavedBytesThere(const PictureRecord& picture, const QString& ownPath);

// The status of one album from its recorded pictures and the service's
// count now. Files are looked for at root + file, where root is the
// recorded one unless rootOverride (ending in '/') is given. New pictures
// are those the service counts now beyond the pictures the ledger knows
// and beyond its count at the last download (listedBefore, -1 unknown):
// a service that counts more pictures than its photo list gives is not
// taken for an album with new pictures.
AlbumStatus EvaluateAlbum(const std::vector<PictureRecord>& pictures, int listedNow, const QString& rootOverride = {},
                          int listedBefore = -1, FileLook look = FileLook::Disk);

// The statuses of an owner's albums, in the order given: for each album
// its key (AlbumKey::album) and the service's count now. One query; files
// are looked at only for albums the ledger knows, and only with FileLook::Disk.
struct ListedAlbum {
    QString album;
    int listed = -1;
};
std::vector<AlbumStatus> AlbumStatuses(const Ledger& ledger, int site, const QString& owner,
                                       const std::vector<ListedAlbum>& albums, const QString& rootOverride = {},
                                       FileLook look = FileLook::Disk);

// "none", or "complete" or "missing N", then "new N", "changed N" and
// "deleted N" where not 0, joined by ','.
QString StatusWords(const AlbumStatus& status);
// The window's short form: "完整" or "缺N张", then "新增N张", "已修改N张"
// and "已删除N张" where not 0, joined by a space, or an empty text for an
// album the ledger does not know.
QString StatusLabel(const AlbumStatus& status);
// Lines for a tooltip: the counts that are not zero, a failure reason and
// the first copies with their originals.
QString StatusDetails(const AlbumStatus& status);

} // namespace corvina
