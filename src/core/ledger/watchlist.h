#pragma once

// The watched members: member addresses kept in the ledger file with the
// folder their new albums and pictures go to and what their last check
// found. Each call opens a connection of its own and returns when its
// change is committed; the ledger must be open (its schema holds the table).

#include "ledger/ledger.h"

#include <QString>

#include <optional>
#include <vector>

namespace corvina {

struct WatchedMember {
    QString address;    // as typed, trimmed; the key
    int site = 0;       // the site index the address belongs to
    QString saveFolder; // absolute, ends with '/'
    qint64 added = 0;   // seconds since the epoch
    qint64 checked = 0; // last check, 0 never
    QString result;     // last check: empty when the page was read, else why not
    int newAlbums = -1; // found by the last check; -1 never checked or unreadable
    int newPictures = -1;
    int unreadable = -1;   // albums whose photo list could not be read; -1 as newAlbums
    QString unreadableWhy; // their titles and reasons, one per line
};

class WatchList final {
public:
    explicit WatchList(const Ledger& ledger) : m_ledger(ledger) {}

    // Every watched member in the order they were added. Empty when the
    // ledger is not open.
    std::vector<WatchedMember> members() const;
    std::optional<WatchedMember> member(const QString& address) const;

    // Adds the member (added now) or, when the address is watched already,
    // gives it the new save folder and site and keeps the rest. False with
    // why when the ledger cannot take it.
    bool add(const WatchedMember& member, QString& why) const;
    // False when the address was not watched or the ledger cannot be written.
    bool remove(const QString& address) const;
    // The outcome of a check of the member (checked, result, newAlbums,
    // newPictures, unreadable, unreadableWhy of member; the rest is not taken).
    void recordCheck(const WatchedMember& member) const;

private:
    const Ledger& m_ledger;
};

} // namespace corvina
