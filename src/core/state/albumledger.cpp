#include "state/albumledger.h"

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

} // namespace corvina
