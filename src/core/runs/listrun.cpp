#include "runs/listrun.h"

#include "runs/coverfiles.h"
#include "service/albumparsers.h"
#include "service/servicerequests.h"
#include "state/albumledger.h"
#include "state/appstate.h"
#include "text/safefilename.h"

namespace corvina {

namespace {

const QString kAddressError = QStringLiteral("请输入相册网址或首页网址");
const QString kUnnamedSiteError = QStringLiteral("请选择网站");

void EnterBusyState(UserInterface& ui)
{
    ui.runPhaseChanged(Run::List, RunPhase::Running);
    ui.statusChanged(StatusLine::Phase, QStringLiteral("正在获取相册列表，请稍等..."));
    ui.statusChanged(StatusLine::Progress, QString());
}

void LeaveBusyState(AppState& state)
{
    state.listState.store(kListIdle);
    state.ui().runPhaseChanged(Run::List, RunPhase::Idle);
}

// Asks a going run to stop (listState kListStopRequested); false when no run was going.
bool RequestStop(AppState& state)
{
    return RequestRunStop(state.listState, kListIdle, kListStopRequested);
}

// A folder part below the save folder: a clean name ending in a separator.
// '/' cannot stand inside a name; MakeSafeFileName has removed both
// separators, so the only separator left is the one appended here.
void CleanFolderPart(QString& folder)
{
    MakeSafeFileName(folder, 0, false);
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
}

} // namespace

void RunAlbumList(AppState& state, const ListRunInput& input)
{
    UserInterface& ui = state.ui();
    // The covers of the previous album list go: their album indices now
    // name other albums, and the folder holds one list's covers at most.
    // A watch run lists for itself and shows no covers: the covers of the
    // window's list (maybe being fetched right now) stay.
    if (!input.watchRun)
        RemoveCoverFiles(state.appFolder);
    state.loadExtensionSettings();
    state.site.store(kCurrentSite);
    state.ownerFolder.clear();
    state.clearPageFailure();

    const QString address = input.address.trimmed();
    if (address.isEmpty()) {
        ui.messageBox(kAddressError, QString(), MsgButtons::Ok);
        state.listState.store(kListIdle);
        return;
    }

    EnterBusyState(ui);
    if (!address.contains(QStringLiteral("http://"))) {
        ui.messageBox(kAddressError, QString(), MsgButtons::Ok);
    } else {
        if (input.subKindShown)
            state.albumKind.store(input.subKindSelection);
        const QString& suffix = state.serviceHosts.memberSuffix; // loaded above on this thread
        if (!suffix.isEmpty() && address.indexOf(suffix, 1) >= 1) {
            ParseMemberHostAlbums(state, address);
            state.albumKind.store(1);
        } else {
            ParseMainHostAlbums(state, address);
        }
    }

    CleanFolderPart(state.ownerFolder);
    ui.gridRefreshDue();
    ReportAlbumLocalStates(state);

    const int albums = state.albums->size();
    ui.albumListEnded(albums);
    ui.statusChanged(StatusLine::Phase, QStringLiteral("获取相册列表完成，共%1个").arg(albums));
    // An unreachable page is not an empty member: the reason follows.
    if (const QString failure = PageFailureText(state); !failure.isEmpty())
        ui.statusChanged(StatusLine::Progress, failure);
    LeaveBusyState(state);

    if (input.watchRun)
        return; // unattended: the user's histories and the watch's record are not this run's to change
    RecordSeenAlbums(state);
    // A front end keeps the address field read-only while the run is
    // Running, so the text at the press is the text the field still holds.
    if (albums >= 1 && state.settings().addToHistory(kAddressHistory, address))
        ui.addressRemembered(address);
}

ListRunController::~ListRunController()
{
    RequestStop(m_state);
    wait();
}

bool ListRunController::onListButton(const ListRunInput& input)
{
    if (m_state.ready.load() != 1)
        return false;
    UserInterface& ui = m_state.ui();
    if (RequestStop(m_state)) {
        ui.runPhaseChanged(Run::List, RunPhase::Stopping);
        return false;
    }
    // An entry without a name stands for no site: nothing is cleared and no
    // run starts.
    if (input.siteUnnamed) {
        ui.messageBox(kUnnamedSiteError, QString(), MsgButtons::Ok);
        return false;
    }

    ui.gridReset();
    ui.albumLocalStates({});
    m_state.albums->clear();
    ui.thumbnailsCleared();

    m_state.listState.store(kListRunning);
    m_state.albumKind.store(-1);
    m_state.site.store(kCurrentSite);

    if (!start([this, input] { RunAlbumList(m_state, input); })) {
        ui.messageBox(QStringLiteral("Create thread:GetListFunc failed."), QString(), MsgButtons::Ok);
        m_state.listState.store(kListIdle);
        return false;
    }
    return true;
}

} // namespace corvina
