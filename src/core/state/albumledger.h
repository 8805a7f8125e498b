#pragma once

// The albums of an album list run as the ledger knows them.

#include "ledger/albumstatus.h"
#include "ledger/ledger.h"
#include "state/albumlist.h"
#include "state/albumowner.h"
#include "state/userinterface.h"

#include <vector>

namespace corvina {

// The ledger's key of an album of the owner's list: the site, the owner
// folder's name and the album id (the photo list address when the service
// gave no id).
AlbumKey LedgerKeyOf(const AlbumOwner& owner, const AlbumRecord& album);

// The status of every album of the list, in list order, from one ledger
// query. rootOverride and look: see EvaluateAlbum and FileLook.
std::vector<AlbumStatus> ListedAlbumStatuses(const Ledger& ledger, const AlbumList& albums, const AlbumOwner& owner,
                                             const QString& rootOverride = {}, FileLook look = FileLook::Disk);

// Records every album of the list in the ledger as seen, with its title
// and the service's picture count now (SeenAlbums). Nothing when the list
// names no owner or the ledger is not open.
void RecordSeenAlbums(Ledger& ledger, const AlbumList& albums, const AlbumOwner& owner);

// Tells the front end the ledger state of every album of the list
// (UserInterface::albumLocalStates). Nothing when the ledger is not open
// or the front end does not show them. On the thread of the run that has
// just filled or used the list.
void ReportAlbumLocalStates(const Ledger& ledger, const AlbumList& albums, const AlbumOwner& owner, UserInterface& ui);

} // namespace corvina
