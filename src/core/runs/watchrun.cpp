#include "runs/watchrun.h"

#include "runs/downloadrun.h"
#include "runs/listrun.h"
#include "runs/runthreads.h"
#include "service/servicerequests.h"
#include "state/albumledger.h"
#include "state/appstate.h"

#include <QDateTime>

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
    RunAlbumList(state, input);
}

// Compares the album list just read with the ledger; picks collects the
// albums to fetch.
void CompareWithLedger(const AppState& state, WatchFinding& finding, std::vector<GridPick>& picks)
{
    const std::vector<AlbumStatus> statuses = ListedAlbumStatuses(state);
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        const AlbumStatus& status = statuses[i];
        int pictures = 0;
        if (!status.known) {
            ++finding.newAlbums;
            pictures = status.listed > 0 ? status.listed : 0;
        } else if (status.added > 0) {
            pictures = status.added;
        } else {
            continue;
        }
        finding.newPictures += pictures;
        picks.push_back(GridPick{-1, static_cast<std::uint32_t>(i)});
    }
}

} // namespace

WatchRunOutcome RunWatch(AppState& state, const WatchRunInput& input, std::atomic<bool>& stop)
{
    UserInterface& ui = state.ui();
    const WatchList list(state.ledger());
    WatchRunOutcome outcome;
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
        std::vector<GridPick> picks;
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
            CompareWithLedger(state, finding, picks);
        }
        if (!finding.read)
            ++outcome.unreadable;
        list.recordCheck(member.address, QDateTime::currentSecsSinceEpoch(), finding.reason,
                         finding.read ? finding.newAlbums : -1, finding.read ? finding.newPictures : -1);
        ui.watchMemberChecked(finding);
        outcome.findings.push_back(finding);

        if (!input.fetch || picks.empty() || stop.load())
            continue;
        DownloadRunInput download;
        download.savePath = member.saveFolder;
        download.chosenAlbums = std::move(picks);
        download.missingOnly = true;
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
    }
    outcome.stopped = stop.load();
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
