#pragma once

// The albums the service has listed, whether or not anything of them was
// downloaded: per album of an owner its title, the picture count the
// service gave at the last look and, when a watch run could not read its
// photo list, why and at which count. Kept in the ledger file (table
// seen), so that a watch check tells "never listed before" from "never
// downloaded" and does not count an album it cannot read as new at every
// check. Each call opens a connection of its own and returns when its
// change is committed; the ledger must be open (its schema holds the table).

#include "ledger/ledger.h"

#include <QHash>
#include <QString>

#include <vector>

namespace corvina {

struct SeenAlbum {
    QString album; // AlbumKey::album
    QString title;
    int listed = -1;           // the service's picture count at the last look
    QString unreadable;        // why its photo list could not be read at the last try; empty when it could
    int unreadableListed = -1; // the count the service gave at that try
};

class SeenAlbums final {
public:
    explicit SeenAlbums(const Ledger& ledger) : m_ledger(ledger) {}

    // The albums of the owner on the site seen so far, by AlbumKey::album.
    // Empty when the ledger is not open.
    QHash<QString, SeenAlbum> ofOwner(int site, const QString& owner) const;
    // A look at the owner's albums: each album's title and count now
    // (unreadable and unreadableListed are not taken), in one transaction.
    // What was recorded of an album's photo list stays.
    void recordLook(int site, const QString& owner, const std::vector<SeenAlbum>& albums) const;
    // The album's photo list could not be read (why) at the count given, or,
    // with an empty why, was read.
    void recordPhotoList(const AlbumKey& key, const QString& why, int listed) const;

private:
    const Ledger& m_ledger;
};

} // namespace corvina
