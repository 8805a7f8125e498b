#include "state/albumledger.h"

#include "ledger/seenalbums.h"

namespace corvina {

namespace {

std::int64_t SortKey(const AlbumStatus& status)
{
    if (!status.known)
        return 0;
    const std::int64_t rank = status.missing() > 0 ? 3 : status.added > 0 ? 2 : 1;
    return (rank << 32) + status.missing() + status.added;
}

} // namespace

AlbumKey LedgerKeyOf(const AlbumOwner& owner, const AlbumRecord& album)
{
    return AlbumKey{owner.site, owner.name(), album.albumId.isEmpty() ? album.photoListUrl : album.albumId};
}

std::vector<AlbumStatus> ListedAlbumStatuses(const Ledger& ledger, const AlbumList& albums, const AlbumOwner& owner,
                                             const QString& rootOverride, FileLook look)
{
    std::vector<ListedAlbum> listed;
    const int count = albums.size();
    listed.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::optional<AlbumRecord> album = albums.at(i);
        listed.push_back(album ? ListedAlbum{LedgerKeyOf(owner, *album).album, album->count} : ListedAlbum{});
    }
    return AlbumStatuses(ledger, owner.site, owner.name(), listed, rootOverride, look);
}

void RecordSeenAlbums(Ledger& ledger, const AlbumList& albums, const AlbumOwner& owner)
{
    if (owner.name().isEmpty() || !ledger.isOpen())
        return;
    std::vector<SeenAlbum> seen;
    const int count = albums.size();
    seen.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (const std::optional<AlbumRecord> album = albums.at(i)) {
            SeenAlbum a;
            a.album = LedgerKeyOf(owner, *album).album;
            a.title = album->title;
            a.listed = album->count;
            seen.push_back(std::move(a));
        }
    }
    SeenAlbums(ledger).recordLook(owner.site, owner.name(), seen);
}

} // namespace corvina

namespace corvina {

void ReportAlbumLocalStates(const Ledger& ledger, const AlbumList& albums, const AlbumOwner& owner, UserInterface& ui)
{
    if (!ui.showsAlbumLocalStates() || !ledger.isOpen())
        return;
    const std::vector<AlbumStatus> statuses = ListedAlbumStatuses(ledger, albums, owner);
    std::vector<AlbumLocalState> states;
    states.reserve(statuses.size());
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        const AlbumStatus& s = statuses[i];
        if (s.known)
            states.push_back(
                AlbumLocalState{static_cast<std::uint32_t>(i), StatusLabel(s), StatusDetails(s), SortKey(s)});
    }
    ui.albumLocalStates(states);
}

} // namespace corvina
