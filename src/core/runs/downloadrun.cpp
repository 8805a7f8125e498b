#include "runs/downloadrun.h"

#include "download/downloadjob.h"
#include "download/downloadpool.h"
#include "download/missingpictures.h"
#include "download/outputfiles.h"
#include "download/picturefixes.h"
#include "service/photoparsers.h"
#include "service/servicerequests.h"
#include "state/albumledger.h"
#include "state/appstate.h"
#include "text/pathguard.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

namespace corvina {

namespace {

const QString kNoSavePath = QStringLiteral("请先设置保存路径");
const QString kBadSavePath = QStringLiteral("请检测设置的保存路径是否有误");
const QString kNoAlbumChosen = QStringLiteral("请先选择要下载的相册");
const QString kBadSite = QStringLiteral("Error ListType Code.");
const QString kThreadFailed = QStringLiteral("Create thread:DownPicFunc failed.");
const QString kOutsideSaveFolder = QStringLiteral("拒绝写入保存路径以外的位置：%1");

// Sites above this index are not known to the program at all.
constexpr int kLastKnownSite = 16;

// downState = kDownRunning unless the button has asked for a stop meanwhile: a
// plain store could overwrite a 3 written by the UI thread a moment
// earlier and the stop would be lost. False when a stop is pending.
bool MarkRunning(AppState& state)
{
    std::uint8_t current = state.downState.load();
    while (current != kDownStopRequested) {
        if (state.downState.compare_exchange_weak(current, kDownRunning))
            return true;
    }
    return false;
}

bool StopRequested(const AppState& state)
{
    return state.downState.load() == kDownStopRequested;
}

// Asks a going run to stop (downState kDownStopRequested, which its pool watches too);
// false when no run was going.
bool RequestStop(AppState& state)
{
    return RequestRunStop(state.downState, kDownIdle, kDownStopRequested);
}

// The option bits are read when they are tested; the UI thread may toggle
// them during a run.
bool OptionSet(const AppState& state, std::uint16_t bit)
{
    return state.option(bit);
}

// Pools that were stopped while their workers still finished a picture.
// They are joined once those workers are done: before the next pool starts
// when they already are, else at the end of the run.
using StoppedPools = std::vector<std::unique_ptr<DownloadPool>>;

void JoinFinishedPools(StoppedPools& pools)
{
    std::erase_if(pools, [](const std::unique_ptr<DownloadPool>& pool) { return pool->workersDone(); });
}

// What DownloadAlbum needs besides the state and the album's job.
struct PoolContext {
    QString saveFolder; // every file of the run goes below it
    // The save path the ledger records files below: the save folder without
    // the owner's folders, as the user chose it, and the same made absolute.
    QString ledgerBase;
    QString ledgerRoot;
    bool missingOnly = false;
    DownloadTally* tally = nullptr;
    PoolParams params;
    const std::atomic<bool>* abandon = nullptr;
    StoppedPools stopped;
};

// Where the album's pictures go, for the ledger.
struct LedgerPlace {
    AlbumKey key;
    QString root;   // absolute save path, ends with '/'
    QString folder; // the album folder below root, ends with '/' unless empty
};

LedgerPlace PlaceOf(const AppState& state, const AlbumRecord& album, const DownloadJob& job, const PoolContext& context)
{
    LedgerPlace place{LedgerKeyOf(state, album), context.ledgerRoot, job.folder};
    if (job.folder.startsWith(context.ledgerBase))
        place.folder = job.folder.mid(context.ledgerBase.size());
    return place;
}

// Tells the ledger how each picture of the pool ended; runs on the workers.
PictureEnded RecordOutcomes(Ledger& ledger, const LedgerPlace& place, const DownloadJob& fetch)
{
    return [&ledger, place, folder = fetch.folder, addresses = fetch.addresses,
            names = fetch.fileNames](int index, PictureOutcome outcome, const QString& reason) {
        if (index < 0 || index >= addresses.size())
            return;
        PictureRecord record;
        record.address = addresses.at(index);
        record.root = place.root;
        record.file = place.folder + names.at(index);
        switch (outcome) {
        case PictureOutcome::Saved:
            record.state = PictureState::Saved;
            record.size = QFileInfo(folder + names.at(index)).size();
            break;
        case PictureOutcome::Filtered:
            record.state = PictureState::Filtered;
            break;
        case PictureOutcome::Failed:
            record.state = PictureState::Failed;
            record.reason = reason;
            break;
        case PictureOutcome::Stopped:
            return;
        }
        ledger.recordOutcome(place.key, record);
    };
}

// Reads the album's pictures into the job with the parser of the site;
// returns why none could be read (see ParseMainHostPhotos).
QString ListAlbumPictures(AppState& state, DownloadJob& job, int albumIndex, bool unattended)
{
    const int site = state.site.load();
    if (site > kLastKnownSite) {
        state.ui().messageBox(kBadSite, QString(), MsgButtons::Ok);
        return kBadSite;
    }
    if (site != kCurrentSite)
        return {}; // the template's other sites have no parsers in this program
    if (state.albumKind.load() == 1)
        return ParseMemberHostPhotos(state, job, albumIndex);
    return ParseMainHostPhotos(state, job, albumIndex, unattended);
}

// A folder part taken from a page ("owner/" or empty) is one plain name.
bool IsPlainFolderPart(const QString& part)
{
    return part.isEmpty() || IsPlainName(part.endsWith(QLatin1Char('/')) ? QStringView(part).chopped(1) : part);
}

// The last guard before any picture of the album is written: every target is
// one plain name whose resolved path lies inside the run's save folder. An
// album that fails it is refused whole, and the user is told.
bool TargetsInsideSaveFolder(UserInterface& ui, const DownloadJob& job, const QString& saveFolder)
{
    for (const QString& name : job.fileNames) {
        const QString target = job.folder + name;
        if (!IsPlainName(name) || !IsInsideFolder(target, saveFolder)) {
            ui.messageBox(kOutsideSaveFolder.arg(target), QString(), MsgButtons::Ok);
            return false;
        }
    }
    return true;
}

// The reasons of an album's failed pictures for its status line: each
// distinct reason once, the most frequent first, at most three.
QString FailureSummary(const std::vector<PictureFailure>& failures)
{
    std::vector<std::pair<QString, int>> counts;
    for (const PictureFailure& failure : failures) {
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == failure.reason; });
        if (it == counts.end())
            counts.emplace_back(failure.reason, 1);
        else
            ++it->second;
    }
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList reasons;
    for (std::size_t i = 0; i < counts.size() && i < 3; ++i)
        reasons << counts[i].first;
    if (counts.size() > 3)
        reasons << QStringLiteral("……");
    return reasons.join(QStringLiteral("；"));
}

// Downloads the listed pictures of one album (in the fetch-what-is-missing
// mode those the ledger does not find there) and does its post-processing.
void DownloadAlbum(AppState& state, DownloadJob& job, PoolContext& context, const AlbumRecord& album)
{
    UserInterface& ui = state.ui();
    Ledger& ledger = state.ledger();
    const LedgerPlace place = PlaceOf(state, album, job, context);
    const MissingPlan plan =
        context.missingOnly ? PlanMissingFetch(job, ledger.pictures(place.key)) : PlanFullFetch(job);
    if (!TargetsInsideSaveFolder(ui, job, context.saveFolder))
        return;

    ledger.recordAlbum(place.key, album.title, album.count);
    for (int i = 0; i < plan.fetch.size(); ++i) {
        const PictureItem item = plan.fetch.item(i);
        PictureRecord listed;
        listed.address = item.url;
        listed.root = place.root;
        listed.file = place.folder + item.fileName;
        ledger.recordListed(place.key, listed);
    }
    if (plan.present > 0)
        ui.statusChanged(StatusLine::Progress, QStringLiteral("已存在%1张").arg(plan.present));

    std::uint32_t failed = 0;
    if (!plan.fetch.isEmpty()) {
        ui.statusChanged(StatusLine::Progress, QStringLiteral("已开始下载图片"));
        JoinFinishedPools(context.stopped);
        PoolStopSignals signals;
        signals.stopRequested = [&state] { return StopRequested(state); };
        signals.abandon = context.abandon;
        std::unique_ptr<DownloadPool> pool = DownloadPool::start(plan.fetch, context.params, &ui, std::move(signals),
                                                                 RecordOutcomes(ledger, place, plan.fetch));
        if (!pool) {
            ui.messageBox(kThreadFailed, QString(), MsgButtons::Ok);
            return;
        }
        state.setPoolFolder(job.folder);
        state.poolRunning.store(true);
        pool->join();
        state.poolRunning.store(false);
        failed = pool->failed();
        const std::uint32_t finished = pool->finished();
        if (context.tally)
            context.tally->saved += finished - std::min(failed, finished);
        const std::vector<PictureFailure> failures = pool->failures();
        if (!pool->workersDone())
            context.stopped.push_back(std::move(pool));
        if (failed > 0) {
            state.failedPictures.fetch_add(failed);
            for (const PictureFailure& failure : failures)
                state.recordPictureFailure(plan.fetch.folder + failure.fileName, failure.reason);
            ui.statusChanged(StatusLine::Progress, QStringLiteral("已下载%1/%2......其中%3张下载失败：%4")
                                                       .arg(finished)
                                                       .arg(plan.fetch.size())
                                                       .arg(failed)
                                                       .arg(FailureSummary(failures)));
        }
    }
    // A stopped album, or one with failed pictures, gets no marker, so the
    // next run lists it again in full; its fixes still run over whatever was
    // downloaded.
    if (!StopRequested(state) && failed == 0 && !WriteDownloadMarker(job.addresses.front(), job.folder))
        ui.messageBox(QStringLiteral("无法写入下载记录：%1").arg(job.folder), QString(), MsgButtons::Ok);
    if (OptionSet(state, kOptFixFormats)) {
        const QStringList before = job.fileNames;
        FixPictureFormats(job);
        for (qsizetype i = 0; i < job.fileNames.size() && i < before.size(); ++i)
            if (job.fileNames.at(i) != before.at(i))
                ledger.recordRename(place.key, job.addresses.at(i), place.folder + job.fileNames.at(i));
    }
    if (OptionSet(state, kOptFixOrder))
        FixPictureOrder(job);
    // The album's records go from the log into the file, so that a log
    // damaged later costs no more than the album after this one.
    ledger.checkpoint();
}

// The save path the ledger keeps: the save folder without the owner's
// folders, when it ends in them.
void SetLedgerRoot(PoolContext& context, const AppState& state)
{
    const QString owner = state.ownerFolder;
    context.ledgerBase = context.saveFolder;
    if (!owner.isEmpty() && context.saveFolder.endsWith(owner))
        context.ledgerBase.chop(owner.size());
    context.ledgerRoot = QDir(context.ledgerBase).absolutePath();
    if (!context.ledgerRoot.endsWith(QLatin1Char('/')))
        context.ledgerRoot += QLatin1Char('/');
}

} // namespace

void EnterDownloadState(AppState& state)
{
    MarkRunning(state);
    state.ui().runPhaseChanged(Run::Download, RunPhase::Running);
}

void LeaveDownloadState(AppState& state)
{
    // A run that was stopped (the button, Ctrl-C, SIGTERM) says so, not that it is done.
    const bool stopped = StopRequested(state);
    state.downState.store(kDownIdle);
    UserInterface& ui = state.ui();
    ui.runPhaseChanged(Run::Download, RunPhase::Idle);
    ui.statusChanged(StatusLine::Phase, stopped ? QStringLiteral("已停止") : QStringLiteral("下载完毕"));
    // A photo list page that could not be read is named, not passed over,
    // and so are records the ledger could not keep.
    QStringList notes;
    for (const QString& note : {PageFailureText(state), state.ledgerShortfall().text()})
        if (!note.isEmpty())
            notes << note;
    ui.statusChanged(StatusLine::Progress, notes.join(QStringLiteral("；")));
}

std::vector<std::uint32_t> CollectChosenAlbums(AppState& state, const DownloadRunInput& input)
{
    const std::vector<GridPick>& picks = input.chosenAlbums;
    const bool preview = input.previewGrid;
    const auto albums = static_cast<std::uint32_t>(state.albums->size());
    std::vector<std::uint32_t> chosen;
    chosen.reserve(picks.size());
    for (const GridPick& pick : picks) {
        // Preview cells past the last album are the empty cells of the last row.
        if (preview &&
            (pick.cellNumber < 0 || static_cast<std::uint32_t>(pick.cellNumber) >= albums || pick.albumIndex >= albums))
            continue;
        chosen.push_back(pick.albumIndex);
    }
    state.albums->chosenCount.store(static_cast<std::uint32_t>(chosen.size()));
    return chosen;
}

void RunDownload(AppState& state, const DownloadRunInput& input, const std::atomic<bool>* abandon)
{
    UserInterface& ui = state.ui();
    state.loadExtensionSettings();

    QString savePath = input.savePath.trimmed();
    if (savePath.isEmpty()) {
        ui.messageBox(kNoSavePath, QString(), MsgButtons::Ok);
        state.downState.store(kDownIdle);
        return;
    }
    savePath = QDir::fromNativeSeparators(savePath);
    if (!savePath.endsWith(QLatin1Char('/')))
        savePath += QLatin1Char('/');
    // The list run has ended (a front end offers no download while it is
    // Running), so
    // its folder strings are settled.
    QString saveFolder = savePath + state.ownerFolder;
    if (!IsPlainFolderPart(state.ownerFolder) || (saveFolder != savePath && !IsInsideFolder(saveFolder, savePath))) {
        ui.messageBox(kOutsideSaveFolder.arg(saveFolder), QString(), MsgButtons::Ok);
        state.downState.store(kDownIdle);
        return;
    }
    if (!CreateFolderPath(saveFolder, &ui)) {
        ui.messageBox(kBadSavePath, QString(), MsgButtons::Ok);
        state.downState.store(kDownIdle);
        return;
    }

    EnterDownloadState(state);
    state.ledger().takeLoss(); // what an earlier run lost was told by that run
    state.setLedgerShortfall({});
    state.failedPictures.store(0);
    state.clearPictureFailures();
    state.clearPageFailure();
    DownloadJob job;
    job.reset(saveFolder);
    PoolContext pools;
    pools.saveFolder = saveFolder;
    pools.params = PoolParams::fromSettings(state.downloadParams());
    pools.params.retry = state.retryRules();
    pools.abandon = abandon;
    pools.missingOnly = input.missingOnly;
    pools.tally = input.tally;
    SetLedgerRoot(pools, state);

    const std::vector<std::uint32_t> chosen = CollectChosenAlbums(state, input);
    const auto count = static_cast<int>(chosen.size());
    std::uint32_t listed = 0; // pictures of the albums that were listed and not stopped
    if (chosen.empty())
        ui.messageBox(kNoAlbumChosen, QString(), MsgButtons::Ok);

    for (int k = 0; k < count; ++k) {
        if (StopRequested(state))
            break;
        const auto albumIndex = static_cast<int>(chosen[static_cast<std::size_t>(k)]);
        job.reset(saveFolder);
        if (!MarkRunning(state))
            break;
        ui.statusChanged(StatusLine::Phase, QStringLiteral("正在下载第%1/%2个图集").arg(k + 1).arg(count));
        ui.statusChanged(StatusLine::Progress, QStringLiteral("......"));

        const QString unreadable = ListAlbumPictures(state, job, albumIndex, input.unattended);
        if (input.tally && !StopRequested(state)) {
            if (unreadable.isEmpty())
                input.tally->read.push_back(static_cast<std::uint32_t>(albumIndex));
            else
                input.tally->unreadable.push_back({static_cast<std::uint32_t>(albumIndex), unreadable});
        }
        // The description file holds the lines of every picture listed, a
        // stopped listing's too, and is never left half-written.
        if (!job.descriptions.isEmpty() && !WriteDescriptionFile(job.descriptionFile, job.descriptions))
            ui.messageBox(QStringLiteral("无法写入图片说明：%1").arg(job.descriptionFile), QString(), MsgButtons::Ok);
        if (job.isEmpty() || StopRequested(state))
            continue;
        listed += static_cast<std::uint32_t>(job.size());

        if (OptionSet(state, kOptListOnly)) {
            const auto album = state.albums->at(albumIndex);
            const QString title = album ? album->title : QString();
            const QString listPath = job.folder + title + QStringLiteral(".lst");
            if (!WriteDownloadList(job, listPath))
                ui.messageBox(QStringLiteral("无法写入图片列表：%1").arg(listPath), QString(), MsgButtons::Ok);
            continue;
        }
        if (const std::optional<AlbumRecord> album = state.albums->at(albumIndex))
            DownloadAlbum(state, job, pools, *album);
    }

    // What the run recorded is committed before it says it is done, and
    // what could not be is told: the pictures are saved, and the next
    // fetch of what is missing gets them again.
    state.ledger().flush();
    state.setLedgerShortfall(state.ledger().takeLoss());
    ReportAlbumLocalStates(state);
    LeaveDownloadState(state);
    // The folder the last album left: its own folder when it listed
    // pictures, else the save folder.
    if (listed > 0 && OptionSet(state, kOptOpenFolder))
        ui.openFolder(job.folder);
}

DownloadRunController::~DownloadRunController()
{
    abandonRun();
    wait();
}

void DownloadRunController::abandonRun()
{
    m_abandon.store(true);
    RequestStop(m_state);
}

bool DownloadRunController::onDownloadButton(const DownloadRunInput& input)
{
    if (RequestStop(m_state)) {
        m_state.ui().runPhaseChanged(Run::Download, RunPhase::Stopping);
        return false;
    }
    m_state.downState.store(kDownRunning);
    if (!start([this, input] { RunDownload(m_state, input, &m_abandon); })) {
        m_state.ui().messageBox(kThreadFailed, QString(), MsgButtons::Ok);
        m_state.downState.store(kDownIdle);
        return false;
    }
    return true;
}

} // namespace corvina
