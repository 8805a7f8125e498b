#include "state/albumledger.h"

namespace corvina {

namespace {

// The rank sits above the low 32 bits, so it outweighs the counts: 2 missing and 5 added give 3 *
// 2^32 + 7, which sorts above 9 added and none missing, 2 * 2^32 + 9. An unknown album gets 0,
// below every known one.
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

std::vector<ListedAlbum> ListedAlbumsOf(const AlbumList& albums, const AlbumOwner& owner)
{
    const std::vector<AlbumRecord> records = albums.records();
    std::vector<ListedAlbum> listed;
    listed.reserve(records.size());
    for (const AlbumRecord& album : records)
        listed.push_back(ListedAlbum{LedgerKeyOf(owner, album).album, album.count, album.title});
    return listed;
}

OwnerLedger OwnerLedgerOf(const Ledger& ledger, const AlbumOwner& owner)
{
    return OwnerLedger(ledger, owner.site, owner.name());
}

std::vector<AlbumStatus> ListedAlbumStatuses(const Ledger& ledger, const AlbumList& albums, const AlbumOwner& owner,
                                             const QString& rootOverride, FileLook look)
{
    return OwnerLedgerOf(ledger, owner).statuses(ListedAlbumsOf(albums, owner), rootOverride, look);
}

void ReportAlbumLocalStates(const OwnerLedger& known, const std::vector<ListedAlbum>& albums, UserInterface& ui)
{
    if (!ui.showsAlbumLocalStates() || !known.isOpen())
        return;
    const std::vector<AlbumStatus> statuses = known.statuses(albums);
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
