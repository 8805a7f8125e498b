#include "state/albumledger.h"

#include "ledger/seenalbums.h"
#include "state/appstate.h"

namespace corvina {

namespace {

QString OwnerName(const AppState& state)
{
    QString owner = state.ownerFolder;
    if (owner.endsWith(QLatin1Char('/')))
        owner.chop(1);
    return owner;
}

std::int64_t SortKey(const AlbumStatus& status)
{
    if (!status.known)
        return 0;
    const std::int64_t rank = status.missing() > 0 ? 3 : status.added > 0 ? 2 : 1;
    return (rank << 32) + status.missing() + status.added;
}

} // namespace

AlbumKey LedgerKeyOf(const AppState& state, const AlbumRecord& album)
{
    return AlbumKey{state.siteIndex(), OwnerName(state), album.albumId.isEmpty() ? album.photoListUrl : album.albumId};
}

std::vector<AlbumStatus> ListedAlbumStatuses(const AppState& state, const QString& rootOverride)
{
    std::vector<ListedAlbum> albums;
    const int count = state.albums->size();
    albums.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::optional<AlbumRecord> album = state.albums->at(i);
        albums.push_back(album ? ListedAlbum{LedgerKeyOf(state, *album).album, album->count} : ListedAlbum{});
    }
    return AlbumStatuses(state.ledger(), state.siteIndex(), OwnerName(state), albums, rootOverride);
}

void RecordSeenAlbums(const AppState& state)
{
    const QString owner = OwnerName(state);
    if (owner.isEmpty() || !state.ledger().isOpen())
        return;
    std::vector<SeenAlbum> seen;
    const int count = state.albums->size();
    seen.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (const std::optional<AlbumRecord> album = state.albums->at(i)) {
            SeenAlbum a;
            a.album = LedgerKeyOf(state, *album).album;
            a.title = album->title;
            a.listed = album->count;
            seen.push_back(std::move(a));
        }
    }
    SeenAlbums(state.ledger()).recordLook(state.siteIndex(), owner, seen);
}

} // namespace corvina

namespace corvina {

void ReportAlbumLocalStates(AppState& state)
{
    if (!state.ui().showsAlbumLocalStates() || !state.ledger().isOpen())
        return;
    const std::vector<AlbumStatus> statuses = ListedAlbumStatuses(state);
    std::vector<AlbumLocalState> states;
    states.reserve(statuses.size());
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        const AlbumStatus& s = statuses[i];
        if (s.known)
            states.push_back(AlbumLocalState{static_cast<int>(i), StatusLabel(s), StatusDetails(s), SortKey(s)});
    }
    state.ui().albumLocalStates(states);
}

} // namespace corvina
