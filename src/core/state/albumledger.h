#pragma once

// The albums of the last album list run as the ledger knows them. Read the
// owner folder only after the list run has ended (see AppState).

#include "ledger/albumstatus.h"
#include "ledger/ledger.h"
#include "state/albumlist.h"

#include <vector>

namespace corvina {

class AppState;

// The ledger's key of an album of the album list: the site, the owner
// folder's name and the album id (the photo list address when the service
// gave no id).
AlbumKey LedgerKeyOf(const AppState& state, const AlbumRecord& album);

// The status of every album of the album list, in list order, from one
// ledger query. rootOverride: see EvaluateAlbum.
std::vector<AlbumStatus> ListedAlbumStatuses(const AppState& state, const QString& rootOverride = {});

// Records every album of the album list in the ledger as seen, with its
// title and the service's picture count now (SeenAlbums). Nothing when the
// list names no owner or the ledger is not open. After the list run.
void RecordSeenAlbums(const AppState& state);

// Tells the front end the ledger state of every album of the album list
// (UserInterface::albumLocalStates). Nothing when the ledger is not open
// or the front end does not show them.
// On the thread of the run that has just filled or used the list.
void ReportAlbumLocalStates(AppState& state);

} // namespace corvina
