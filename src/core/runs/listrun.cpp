#include "runs/listrun.h"

#include "service/albumparsers.h"
#include "service/servicerequests.h"
#include "state/albumledger.h"
#include "state/coverfiles.h"
#include "state/services.h"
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

void LeaveBusyState(RunControl& control, UserInterface& ui)
{
    control.finish();
    ui.runPhaseChanged(Run::List, RunPhase::Idle);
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

// The run up to its completion texts: the list, the owner and the page
// failure, all settled, and the albums as the ledger knows them (made once,
// for the local states and for the record of the look). FinishAlbumList
// reports it Idle and records it.
ListRunResult ListAlbums(Services& services, const ListRunInput& input, RunControl& control, UserInterface& ui,
                         std::vector<ListedAlbum>& listed)
{
    auto albums = std::make_shared<AlbumList>();
    ListRunResult result;
    PageContext page;
    page.hosts = services.loadExtensionSettings().hosts;
    page.retry = services.retryRules();
    page.cookies = &services.cookies();
    page.network = &services.network();
    page.secrets = &services.secrets();
    services.network().newRun(); // the platform is asked again for this run's proxies
    page.ui = &ui;
    page.stopRequested = [&control] { return control.stopRequested(); };

    const QString address = input.address.trimmed();
    if (address.isEmpty()) {
        ui.messageBox(kAddressError, QString(), MsgButtons::Ok);
        return result;
    }

    EnterBusyState(ui);
    AlbumListing listing{page, *albums, result.owner, ui};
    if (!address.contains(QStringLiteral("http://"))) {
        ui.messageBox(kAddressError, QString(), MsgButtons::Ok);
    } else {
        if (input.subKindShown)
            result.owner.albumKind = input.subKindSelection;
        const QString& suffix = page.hosts.memberSuffix;
        if (!suffix.isEmpty() && address.indexOf(suffix, 1) >= 1) {
            ParseMemberHostAlbums(listing, address);
            result.owner.albumKind = 1;
        } else {
            ParseMainHostAlbums(listing, address);
        }
    }

    CleanFolderPart(result.owner.folder);
    result.pageFailure = page.failure;
    result.albums = albums;
    ui.gridRefreshDue();
    listed = ListedAlbumsOf(*albums, result.owner);
    ReportAlbumLocalStates(OwnerLedgerOf(services.ledger(), result.owner), listed, ui);

    const int count = albums->size();
    ui.albumListEnded(count);
    // An unreachable page is not an empty member: the list did not finish,
    // and the reason follows.
    const QString failure = page.failure.text();
    ui.statusChanged(StatusLine::Phase, failure.isEmpty()
                                            ? QStringLiteral("获取相册列表完成，共%1个").arg(count)
                                            : QStringLiteral("获取相册列表未完成，已取得%1个").arg(count));
    if (!failure.isEmpty())
        ui.statusChanged(StatusLine::Progress, failure);
    return result;
}

void FinishAlbumList(Services& services, const ListRunInput& input, const ListRunResult& result,
                     const std::vector<ListedAlbum>& listed, RunControl& control, UserInterface& ui)
{
    const QString address = input.address.trimmed();
    if (address.isEmpty()) {
        control.finish(); // nothing was reported Running
        return;
    }
    LeaveBusyState(control, ui);
    if (input.watchRun)
        return; // unattended: the user's histories and the watch's record are not this run's to change
    OwnerLedgerOf(services.ledger(), result.owner).recordLook(listed);
    // A front end keeps the address field read-only while the run is
    // Running, so the text at the press is the text the field still holds.
    if (result.albums->size() >= 1 && services.settings().addToHistory(kAddressHistory, address))
        ui.addressRemembered(address);
}

} // namespace

ListRunResult RunAlbumList(Services& services, const ListRunInput& input, RunControl& control, UserInterface& ui)
{
    std::vector<ListedAlbum> listed;
    ListRunResult result = ListAlbums(services, input, control, ui, listed);
    FinishAlbumList(services, input, result, listed, control, ui);
    return result;
}

ListRunController::~ListRunController()
{
    m_control.requestStop();
    wait();
}

ListRunResult ListRunController::lastResult() const
{
    std::lock_guard lock(m_resultMutex);
    return m_result;
}

bool ListRunController::onListButton(const ListRunInput& input)
{
    if (!m_services.isReady())
        return false;
    UserInterface& ui = m_services.ui();
    if (m_control.requestStop()) {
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
    {
        std::lock_guard lock(m_resultMutex);
        m_result = ListRunResult{};
    }
    ui.thumbnailsCleared();

    m_control.start();
    if (!start([this, input] {
            // The covers of the previous list go: their album indices now
            // name other albums, and the folder holds one list's covers at
            // most. Only this button's runs show covers; a watch run's list
            // leaves them alone.
            m_services.coverFiles().removeAll();
            // The result is kept before the run reports Idle: a download
            // the window starts at that moment finds the new list.
            UserInterface& runUi = m_services.ui();
            std::vector<ListedAlbum> listed;
            ListRunResult result = ListAlbums(m_services, input, m_control, runUi, listed);
            {
                std::lock_guard lock(m_resultMutex);
                m_result = result;
            }
            FinishAlbumList(m_services, input, result, listed, m_control, runUi);
        })) {
        ui.messageBox(QStringLiteral("Create thread:GetListFunc failed."), QString(), MsgButtons::Ok);
        m_control.finish();
        return false;
    }
    return true;
}

} // namespace corvina
