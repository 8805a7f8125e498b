#pragma once

// The albums of an album list in the ledger's terms: their keys, the
// ListedAlbum values OwnerLedger answers for, and the ledger states a front
// end shows of them. The questions themselves are OwnerLedger's.

#include "ledger/ownerledger.h"
#include "state/albumlist.h"
#include "state/albumowner.h"
#include "state/userinterface.h"

#include <vector>

namespace corvina {

// The ledger's key of an album of the owner's list: the site, the owner
// folder's name and the album id (the photo list address when the service
// gave no id).
AlbumKey LedgerKeyOf(const AlbumOwner& owner, const AlbumRecord& album);

// Every album of the list, in list order, as the ledger takes it: its key,
// the service's count and its title (an empty ListedAlbum where the list
// holds none).
std::vector<ListedAlbum> ListedAlbumsOf(const AlbumList& albums, const AlbumOwner& owner);

// What the ledger holds of the owner's albums.
OwnerLedger OwnerLedgerOf(const Ledger& ledger, const AlbumOwner& owner);

// The status of every album of the list, in list order, from one ledger
// query. rootOverride and look: see EvaluateAlbum and FileLook.
std::vector<AlbumStatus> ListedAlbumStatuses(const Ledger& ledger, const AlbumList& albums, const AlbumOwner& owner,
                                             const QString& rootOverride = {}, FileLook look = FileLook::Disk);

// Tells the front end the ledger state of every album of the list
// (UserInterface::albumLocalStates; albums from ListedAlbumsOf). Nothing
// when the ledger is not open or the front end does not show them. On the
// thread of the run that has just filled or used the list.
void ReportAlbumLocalStates(const OwnerLedger& known, const std::vector<ListedAlbum>& albums, UserInterface& ui);

} // namespace corvina
