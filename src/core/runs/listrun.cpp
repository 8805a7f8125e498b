#include "runs/listrun.h"

#include "service/albumparsers.h"
#include "state/appstate.h"
#include "state/controls.h"
#include "text/safefilename.h"

#include <system_error>

namespace corvina {

namespace {

const QString kAddressError = QStringLiteral("请输入相册网址或首页网址");

// The links that the list run disables while it reads.
constexpr int kRunLinks[] = {ctl::kRateLink1, ctl::kRateLink2,  ctl::kRateLink3,
                             ctl::kFindLink,  ctl::kFilterLink, ctl::kExportLink};

void EnterBusyState(UserInterface& ui)
{
    ui.setControlEnabled(ctl::kSiteCombo, false);
    ui.setControlEnabled(ctl::kDownloadButton, false);
    ui.setControlEnabled(ctl::kAddress, false);
    ui.setControlEnabled(ctl::kPreview, false);
    ui.setControlChecked(ctl::kSelectAll, false);
    ui.setControlText(ctl::kListButton, QStringLiteral("终止获取"));
    ui.setControlText(ctl::kAlbumGroup, QStringLiteral("相册列表"));
    ui.setControlText(ctl::kStatus1, QStringLiteral("正在获取相册列表，请稍等..."));
    ui.setControlText(ctl::kStatus2, QString());
    ui.setControlVisible(ctl::kNotice, false); // the notice line stays hidden from now on
    for (int link : kRunLinks)
        ui.setControlEnabled(link, false);
}

void LeaveBusyState(AppState& state, int albums)
{
    UserInterface& ui = state.ui();
    state.m_nListState.store(kListIdle);
    ui.setControlEnabled(ctl::kSiteCombo, true);
    ui.setControlEnabled(ctl::kDownloadButton, albums >= 1);
    ui.setControlText(ctl::kListButton, QStringLiteral("获取相册"));
    ui.setControlEnabled(ctl::kAddress, true);
    ui.setControlEnabled(ctl::kPreview, true);
    for (int link : kRunLinks)
        ui.setControlEnabled(link, true);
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

void GetListFunc(AppState& state)
{
    UserInterface& ui = state.ui();
    state.loadExtensionSettings();
    state.m_nSite.store(kCurrentSite);
    state.m_strOwnerFolder.clear();
    state.m_strSubFolder.clear();

    const QString address = ui.controlText(ctl::kAddress).trimmed();
    if (address.isEmpty()) {
        ui.messageBox(kAddressError, QString(), MsgButtons::Ok);
        state.m_nListState.store(kListIdle);
        return;
    }

    EnterBusyState(ui);
    if (!address.contains(QStringLiteral("http://"))) {
        ui.messageBox(kAddressError, QString(), MsgButtons::Ok);
    } else {
        if (ui.isControlVisible(ctl::kSubKind))
            state.m_nAlbumKind.store(ui.comboSelection(ctl::kSubKind));
        const QString& suffix = state.m_Hosts.memberSuffix; // loaded above on this thread
        if (!suffix.isEmpty() && address.indexOf(suffix, 1) >= 1) {
            ParseMemberHostAlbums(state, address);
            state.m_nAlbumKind.store(1);
        } else {
            ParseMainHostAlbums(state, address);
        }
    }

    CleanFolderPart(state.m_strOwnerFolder);
    CleanFolderPart(state.m_strSubFolder);
    ui.refreshAlbumGrid();

    const int albums = state.m_pAlbums->size();
    ui.setControlText(ctl::kAlbumGroup, QStringLiteral("相册列表(共%1个)").arg(albums));
    ui.setControlText(ctl::kStatus1, QStringLiteral("获取相册列表完成，共%1个").arg(albums));
    LeaveBusyState(state, albums);

    if (albums >= 1) {
        const QString typed = ui.controlText(ctl::kAddress).trimmed();
        if (state.addToHistoryAndSave(kAddressHistory, typed))
            ui.addComboEntry(ctl::kAddress, typed);
    }
}

ListRunController::~ListRunController()
{
    std::uint8_t running = kListRunning;
    m_state.m_nListState.compare_exchange_strong(running, kListStopRequested);
    wait();
}

bool ListRunController::onListButton()
{
    if (m_state.m_bReady.load() != 1)
        return false;
    // A press during a run asks it to stop. The exchange keeps a press that
    // races with the run's end from leaving a stop request behind with no
    // run to clear it (the button would never start a run again).
    for (std::uint8_t current = m_state.m_nListState.load(); current != kListIdle;) {
        if (current == kListStopRequested || m_state.m_nListState.compare_exchange_strong(current, kListStopRequested))
            return false;
    }

    joinFinished();
    UserInterface& ui = m_state.ui();
    ui.resetAlbumGrid();
    m_state.m_pAlbums->Clear();
    ui.clearThumbnails();

    m_state.m_nListState.store(kListRunning);
    m_state.m_nAlbumKind.store(-1);
    m_state.m_nSite.store(kCurrentSite);

    auto done = std::make_shared<std::atomic<bool>>(false);
    ++m_active;
    try {
        if (m_failThreadStart.load())
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        std::thread thread([this, done] {
            GetListFunc(m_state);
            done->store(true);
            --m_active;
        });
        std::lock_guard lock(m_mutex);
        m_workers.push_back(Worker{std::move(thread), std::move(done)});
    } catch (const std::system_error&) {
        --m_active;
        ui.messageBox(QStringLiteral("Create thread:GetListFunc failed."), QString(), MsgButtons::Ok);
        m_state.m_nListState.store(kListIdle);
        return false;
    }
    return true;
}

bool ListRunController::isRunning() const
{
    return m_active.load() > 0;
}

void ListRunController::wait()
{
    std::vector<Worker> workers;
    {
        std::lock_guard lock(m_mutex);
        workers.swap(m_workers);
    }
    for (Worker& w : workers)
        if (w.thread.joinable())
            w.thread.join();
}

void ListRunController::joinFinished()
{
    // Threads whose body has returned are joined at once; one still in its
    // last step (the history addition) is left for later, so the UI thread
    // never blocks on a run that may itself be waiting for the UI thread.
    std::vector<Worker> finished;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->done->load()) {
                finished.push_back(std::move(*it));
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Worker& w : finished)
        w.thread.join();
}

} // namespace corvina
