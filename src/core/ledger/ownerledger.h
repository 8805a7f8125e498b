#pragma once

// One owner's albums as the ledger knows them: the one place where a run
// asks the ledger about the albums it listed (which it knows and in what
// state their pictures are, what was seen of them before) and records what
// it saw of them (a look at the owner's albums, a photo list that could not
// be read). Built on Ledger alone; the runs turn their album list into
// ListedAlbum values and ask OwnerLedger, never the tables themselves.
//
// What the ledger says of a listed album: complete, how many pictures are
// missing, how many the service lists beyond what the ledger knows, and
// what the user did to the saved files. A saved picture counts while its
// file is there with its size and (as far as a look at its bytes found)
// its bytes; a file of another size, another kind (a symbolic link, a
// folder) or bytes a look found changed is the user's ("changed", never
// missing); a file that is gone while its folder is there was deleted by
// the user ("deleted").
//
// The albums seen (table seen) are the albums the service has listed,
// whether or not anything of them was downloaded: per album its title, the
// picture count the service gave at the last look and, when a watch run
// could not read its photo list, why and at which count. They let a watch
// check tell "never listed before" from "never downloaded" and not count an
// album it cannot read as new at every check. Each of their reads and
// writes opens a connection of its own and returns when its change is
// committed, so that a ledger opened for reading only is never written.

#include "ledger/ledger.h"

#include <QHash>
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

// One album of a list as the ledger takes it: its key (AlbumKey::album;
// empty for a place of the list that holds no album), the service's
// picture count now (-1 unknown) and its title.
struct ListedAlbum {
    QString album;
    int listed = -1;
    QString title = {};
};

// What was seen of an album at the last look (table seen).
struct SeenAlbum {
    QString album; // AlbumKey::album
    QString title;
    int listed = -1;           // the service's picture count at the last look
    QString unreadable;        // why its photo list could not be read at the last try; empty when it could
    int unreadableListed = -1; // the count the service gave at that try
};

class OwnerLedger final {
public:
    // The albums of owner (the owner folder's name) on site. ledger must
    // outlive this object; it need not be open (then nothing is known and
    // nothing recorded).
    OwnerLedger(const Ledger& ledger, int site, const QString& owner) : m_ledger(ledger), m_site(site), m_owner(owner)
    {
    }

    // Whether the ledger is open: else nothing is known.
    bool isOpen() const { return m_ledger.isOpen(); }
    int site() const { return m_site; }
    const QString& owner() const { return m_owner; }
    // The ledger's key of one of the owner's albums.
    AlbumKey key(const QString& album) const { return AlbumKey{m_site, m_owner, album}; }

    // Whether the ledger has pictures of the album: a download of it was
    // started, so its photo list was read before.
    bool knows(const QString& album) const;

    // The status of every album given, in the order given, from one query;
    // files are looked at only for albums the ledger knows, and only with
    // FileLook::Disk (at rootOverride when given, see EvaluateAlbum).
    std::vector<AlbumStatus> statuses(const std::vector<ListedAlbum>& albums, const QString& rootOverride = {},
                                      FileLook look = FileLook::Disk) const;

    // The owner's albums seen so far, by AlbumKey::album. Empty when the
    // ledger is not open.
    QHash<QString, SeenAlbum> seen() const;
    // A look at the owner's albums: each album's title and count now, in
    // one transaction; places without an album are passed over. What was
    // recorded of an album's photo list stays. Nothing when the owner has
    // no name.
    void recordLook(const std::vector<ListedAlbum>& albums) const;
    // The album's photo list could not be read (why) at the count given, or,
    // with an empty why, was read.
    void recordPhotoList(const QString& album, const QString& why, int listed) const;

private:
    const Ledger& m_ledger;
    const int m_site;
    const QString m_owner;
};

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
