#include "runs/watchrun.h"

#include "ledger/seenalbums.h"
#include "runs/downloadrun.h"
#include "runs/listrun.h"
#include "runs/runthreads.h"
#include "service/servicerequests.h"
#include "state/albumledger.h"
#include "state/appstate.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace corvina {

namespace {

// The list button's preparation, then the list run on this thread.
void ListMember(AppState& state, const QString& address)
{
    UserInterface& ui = state.ui();
    ui.gridReset();
    ui.albumLocalStates({});
    state.albums->clear();
    ui.thumbnailsCleared();
    state.listState.store(kListRunning);
    state.albumKind.store(-1);
    state.site.store(kCurrentSite);
    ListRunInput input;
    input.address = address;
    input.watchRun = true;
    RunAlbumList(state, input);
}

QString OwnerOf(const AppState& state)
{
    QString owner = state.ownerFolder;
    if (owner.endsWith(QLatin1Char('/')))
        owner.chop(1);
    return owner;
}

QString UnreadableLine(const QString& title, const QString& reason)
{
    return title + QStringLiteral("：") + reason;
}

// An album a fetch takes, and what the check counted for it.
struct Pick {
    std::uint32_t index = 0;
    AlbumKey key;
    QString title;
    int listed = -1;
    bool newAlbum = false; // counted among the new albums
    int newPictures = 0;   // counted among the new pictures
    bool wasUnreadable = false;
};

// The member's albums just listed, against the ledger (what was downloaded)
// and what was seen before: fills the finding's counts, collects the
// albums a fetch takes, and returns this look at every album.
std::vector<SeenAlbum> CompareWithLedger(const AppState& state, WatchFinding& finding, std::vector<Pick>& picks,
                                         QStringList& unreadableWhy)
{
    const std::vector<AlbumStatus> statuses = ListedAlbumStatuses(state);
    const QHash<QString, SeenAlbum> seen = SeenAlbums(state.ledger()).ofOwner(state.siteIndex(), OwnerOf(state));
    std::vector<SeenAlbum> look;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        const std::optional<AlbumRecord> album = state.albums->at(static_cast<int>(i));
        if (!album)
            continue;
        const AlbumStatus& status = statuses[i];
        Pick pick{static_cast<std::uint32_t>(i), LedgerKeyOf(state, *album), album->title, album->count};
        const int listed = std::max(album->count, 0);
        const auto before = seen.constFind(pick.key.album);
        const bool seenBefore = before != seen.constEnd();
        // Pictures the service lists beyond the last look.
        const int sinceLook = seenBefore ? std::max(0, listed - std::max(before->listed, 0)) : listed;
        // A watch run found its photo list unreadable, and the service lists
        // no more pictures of it since: asked for again once it does.
        const bool stillUnreadable = seenBefore && !before->unreadable.isEmpty() && listed <= before->unreadableListed;
        pick.wasUnreadable = seenBefore && !before->unreadable.isEmpty();
        bool fetch = true;
        if (status.known) {
            // Grown beyond the last download; a picture an interrupted run
            // left unfinished is fetched too (a file deleted by hand is not:
            // that is for the fetch-what-is-missing download).
            pick.newPictures = seenBefore ? std::min(status.added, sinceLook) : status.added;
            fetch = status.added > 0 || status.unfinished > 0;
        } else if (!stillUnreadable) {
            // Never downloaded: new when never listed before, else only what
            // it gained since the last look.
            pick.newAlbum = !seenBefore;
            pick.newPictures = seenBefore ? sinceLook : listed;
        }
        if (stillUnreadable && (fetch || !status.known)) {
            ++finding.unreadable;
            unreadableWhy << UnreadableLine(album->title, before->unreadable);
            pick.newPictures = 0;
            fetch = false;
        }
        finding.newAlbums += pick.newAlbum ? 1 : 0;
        finding.newPictures += pick.newPictures;
        SeenAlbum looked;
        looked.album = pick.key.album;
        looked.title = album->title;
        looked.listed = album->count;
        look.push_back(std::move(looked));
        if (fetch)
            picks.push_back(std::move(pick));
    }
    return look;
}

// What the fetch could not read is unreadable, not new; what it read is no
// longer unreadable.
void CountFetch(const AppState& state, const DownloadTally& tally, const std::vector<Pick>& picks,
                WatchFinding& finding, QStringList& unreadableWhy)
{
    const SeenAlbums seen(state.ledger());
    QHash<std::uint32_t, const Pick*> byIndex;
    byIndex.reserve(static_cast<qsizetype>(picks.size()));
    for (const Pick& p : picks)
        byIndex.insert(p.index, &p);
    auto pickOf = [&](std::uint32_t index) { return byIndex.value(index, nullptr); };
    for (const DownloadTally::Unreadable& u : tally.unreadable) {
        const Pick* pick = pickOf(u.albumIndex);
        if (!pick)
            continue;
        seen.recordPhotoList(pick->key, u.reason, pick->listed);
        ++finding.unreadable;
        unreadableWhy << UnreadableLine(pick->title, u.reason);
        finding.newAlbums -= pick->newAlbum ? 1 : 0;
        finding.newPictures -= pick->newPictures;
    }
    for (const std::uint32_t index : tally.read)
        if (const Pick* pick = pickOf(index); pick && pick->wasUnreadable)
            seen.recordPhotoList(pick->key, QString(), pick->listed);
    finding.fetchedPictures = static_cast<int>(tally.saved);
}

} // namespace

WatchRunOutcome RunWatch(AppState& state, const WatchRunInput& input, std::atomic<bool>& stop)
{
    UserInterface& ui = state.ui();
    const WatchList list(state.ledger());
    WatchRunOutcome outcome;
    // Each member's fetch tells only its own loss; the run tells them all.
    LedgerLoss unrecorded;
    const int members = static_cast<int>(input.members.size());
    for (int m = 0; m < members && !stop.load(); ++m) {
        const WatchedMember& member = input.members[static_cast<std::size_t>(m)];
        ui.watchMemberStarted(m, members);
        ListMember(state, member.address);
        if (stop.load())
            break; // a stopped list is no finding

        WatchFinding finding;
        finding.member = m;
        finding.address = member.address;
        std::vector<Pick> picks;
        QStringList unreadableWhy;
        if (const QString failure = state.pageFailure(); !failure.isEmpty()) {
            finding.reason = failure;
        } else if (state.ownerFolder.isEmpty()) {
            // Not a member's page (or no address): the list run has said so.
            // An error status of the page is the likelier cause.
            const int status = state.pageErrorStatus();
            finding.reason =
                status != 0 ? QStringLiteral("服务器回答 HTTP %1").arg(status) : QStringLiteral("页面中没有会员的相册");
        } else {
            finding.read = true;
            const std::vector<SeenAlbum> look = CompareWithLedger(state, finding, picks, unreadableWhy);
            SeenAlbums(state.ledger()).recordLook(state.siteIndex(), OwnerOf(state), look);
        }
        if (!finding.read)
            ++outcome.unreadable;

        if (input.fetch && !picks.empty() && !stop.load()) {
            DownloadRunInput download;
            download.savePath = member.saveFolder;
            download.chosenAlbums.reserve(picks.size());
            for (const Pick& pick : picks)
                download.chosenAlbums.push_back(GridPick{-1, pick.index});
            download.missingOnly = true;
            download.unattended = true;
            DownloadTally tally;
            download.tally = &tally;
            state.downState.store(kDownRunning);
            // A stop that came while the state was still idle found no run to stop.
            if (stop.load())
                state.downState.store(kDownStopRequested);
            RunDownload(state, download, &stop);
            outcome.failedPictures += state.failedPictures.load();
            if (!state.pageFailure().isEmpty())
                outcome.pageFailed = true;
            // What the fetch wrote is committed before the next member's check
            // (or a later program) reads the ledger.
            state.ledger().flush();
            unrecorded.add(state.ledgerShortfall());
            CountFetch(state, tally, picks, finding, unreadableWhy);
        }
        finding.fetched = input.fetch;
        finding.unreadableWhy = unreadableWhy.join(QLatin1Char('\n'));

        WatchedMember checked;
        checked.address = member.address;
        checked.checked = QDateTime::currentSecsSinceEpoch();
        checked.result = finding.reason;
        checked.newAlbums = finding.read ? finding.newAlbums : -1;
        checked.newPictures = finding.read ? finding.newPictures : -1;
        checked.unreadable = finding.read ? finding.unreadable : -1;
        checked.unreadableWhy = finding.unreadableWhy;
        list.recordCheck(checked);
        ui.watchMemberChecked(finding);
        outcome.findings.push_back(finding);
    }
    outcome.stopped = stop.load();
    unrecorded.add(state.ledger().takeLoss());
    state.setLedgerShortfall(unrecorded);
    ui.watchRunEnded();
    return outcome;
}

void RequestWatchStop(AppState& state, std::atomic<bool>& stop)
{
    stop.store(true);
    RequestRunStop(state.listState, kListIdle, kListStopRequested);
    RequestRunStop(state.downState, kDownIdle, kDownStopRequested);
}

WatchRunController::~WatchRunController()
{
    requestStop();
    wait();
}

bool WatchRunController::start(WatchRunInput input)
{
    if (isRunning())
        return false;
    m_stop.store(false);
    return RunThreads::start([this, input = std::move(input)] {
        WatchRunOutcome outcome = RunWatch(m_state, input, m_stop);
        std::lock_guard lock(m_mutex);
        m_outcome = std::move(outcome);
    });
}

void WatchRunController::requestStop()
{
    if (isRunning())
        RequestWatchStop(m_state, m_stop);
}

WatchRunOutcome WatchRunController::outcome() const
{
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

} // namespace corvina
