#include "runs/downloadrun.h"

#include "download/albumfolders.h"
#include "download/downloadjob.h"
#include "download/downloadpool.h"
#include "download/missingpictures.h"
#include "download/outputfiles.h"
#include "download/picturefixes.h"
#include "download/picturenaming.h"
#include "runs/folderscan.h"
#include "runs/loginlapse.h"
#include "service/photoparsers.h"
#include "service/servicerequests.h"
#include "state/albumledger.h"
#include "state/services.h"
#include "text/pathguard.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <system_error>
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

// Pools that were stopped while their workers still finished a picture.
// They are joined once those workers are done: before the next pool starts
// when they already are, else at the end of the run.
using StoppedPools = std::vector<std::unique_ptr<DownloadPool>>;

void JoinFinishedPools(StoppedPools& pools)
{
    std::erase_if(pools, [](const std::unique_ptr<DownloadPool>& pool) { return pool->workersDone(); });
}

// What DownloadAlbum needs besides the album's job: the run's values.
struct PoolContext {
    Services& services;
    UserInterface& ui;
    RunControl& control;
    const DownloadRunInput& input;
    DownloadRunResult& result;
    QString saveFolder; // every file of the run goes below it
    // The save path the ledger records files below: the save folder without
    // the owner's folders, as the user chose it, and the same made absolute.
    QString ledgerBase;
    QString ledgerRoot;
    PoolParams params;
    // The album folder of every album of the list, by album index.
    std::vector<QString> albumFolders;
    StoppedPools stopped;
    // Why a pool stopped because the way out failed (the proxy, a
    // certificate); the run stops with it.
    QString blocked;
};

// Where the album's pictures go, for the ledger.
struct LedgerPlace {
    AlbumKey key;
    QString root;   // absolute save path, ends with '/'
    QString folder; // the album folder below root, ends with '/' unless empty
};

LedgerPlace PlaceOf(const AlbumRecord& album, const DownloadJob& job, const PoolContext& context)
{
    LedgerPlace place{LedgerKeyOf(context.input.owner, album), context.ledgerRoot, job.folder};
    if (job.folder.startsWith(context.ledgerBase))
        place.folder = job.folder.mid(context.ledgerBase.size());
    return place;
}

// Pictures of an album found to be copies of saved ones; shared with the
// pool's workers, which may outlive the album after a stop.
using CopyCount = std::shared_ptr<std::atomic<std::uint32_t>>;

// Tells the ledger how each picture of the pool ended, and counts the
// copies; runs on the workers.
PictureEnded RecordOutcomes(Ledger& ledger, const LedgerPlace& place, const DownloadJob& fetch, CopyCount copies)
{
    return [&ledger, place, folder = fetch.folder, addresses = fetch.addresses, names = fetch.fileNames,
            copies](int index, const PictureResult& result) {
        if (index < 0 || index >= addresses.size())
            return;
        PictureRecord record;
        record.address = addresses.at(index);
        record.root = place.root;
        record.file = place.folder + names.at(index);
        switch (result.outcome) {
        case PictureOutcome::Saved:
            record.state = PictureState::Saved;
            record.size = result.print.isValid() ? result.print.size : QFileInfo(folder + names.at(index)).size();
            record.hash = result.print.hashText();
            if (result.copy.action != CopyAction::None) {
                record.copyOf = result.copy.original;
                copies->fetch_add(1);
            }
            break;
        case PictureOutcome::Filtered:
            record.state = PictureState::Filtered;
            break;
        case PictureOutcome::Failed:
            record.state = PictureState::Failed;
            record.reason = result.reason;
            break;
        case PictureOutcome::Stopped:
        case PictureOutcome::Blocked:
            return;
        }
        ledger.recordOutcome(place.key, record);
    };
}

// Reads the album's pictures into the job with the parser of the site;
// returns why none could be read (see ParseMainHostPhotos).
QString ListAlbumPictures(PoolContext& context, PageContext& page, DownloadJob& job, const AlbumRecord& album,
                          std::uint32_t chosenAlbums)
{
    const AlbumOwner& owner = context.input.owner;
    const int site = owner.site;
    if (site > kLastKnownSite) {
        context.ui.messageBox(kBadSite, QString(), MsgButtons::Ok);
        return kBadSite;
    }
    if (site != kCurrentSite)
        return {}; // the template's other sites have no parsers in this program
    NamingContext naming;
    naming.settings = context.input.settings.naming;
    naming.options = context.input.settings.options;
    naming.album = album;
    naming.chosenAlbums = chosenAlbums;
    naming.listedAlbums = static_cast<std::uint32_t>(context.input.albums->size());
    naming.ownerFolder = owner.folder;
    naming.ui = &context.ui;
    if (album.index >= 0 && static_cast<std::size_t>(album.index) < context.albumFolders.size())
        naming.albumFolder = context.albumFolders[static_cast<std::size_t>(album.index)];
    PhotoListing listing{page, naming, owner.memberName, context.input.unattended};
    if (owner.albumKind == 1)
        return ParseMemberHostPhotos(listing, job);
    return ParseMainHostPhotos(listing, job);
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
    if (const std::optional<QString> outside = FirstTargetOutside(job.folder, job.fileNames, saveFolder)) {
        ui.messageBox(kOutsideSaveFolder.arg(QDir::toNativeSeparators(*outside)), QString(), MsgButtons::Ok);
        return false;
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

// Tells what the plan leaves alone of the album, and counts it.
void SayLeftAlone(UserInterface& ui, const MissingPlan& plan, DownloadTally& tally)
{
    QStringList said;
    if (plan.present > 0)
        said << QStringLiteral("已存在%1张").arg(plan.present);
    if (plan.changedLeft > 0)
        said << QStringLiteral("已修改的%1张未覆盖").arg(plan.changedLeft);
    if (plan.deletedLeft > 0)
        said << QStringLiteral("已删除的%1张未重新下载").arg(plan.deletedLeft);
    if (plan.deletedFetched > 0)
        said << QStringLiteral("重新下载已删除的%1张").arg(plan.deletedFetched);
    if (!plan.repairs.empty())
        said << QStringLiteral("重新下载已修改的%1张").arg(plan.repairs.size());
    if (!said.isEmpty())
        ui.statusChanged(StatusLine::Progress, said.join(QStringLiteral("，")));
    tally.changedLeft += static_cast<std::uint32_t>(plan.changedLeft);
    tally.deletedLeft += static_cast<std::uint32_t>(plan.deletedLeft);
    tally.deletedFetched += static_cast<std::uint32_t>(plan.deletedFetched);
}

// A file the user changed that a repair replaces: where it was, where it
// was kept, and its record, for putting it back when no picture came.
struct Replaced {
    QString path;
    QString keptAs; // empty: not kept (keepReplaced off), or not moved
    PictureRecord record;
};

// Moves each file a repair replaces aside ("name (修改前).ext") before the
// pool writes the picture in its place, or removes it when it is not to
// be kept.
std::vector<Replaced> SetReplacedAside(UserInterface& ui, const MissingPlan& plan,
                                       const QHash<QString, PictureRecord>& known, const LedgerPlace& place, bool keep)
{
    std::vector<Replaced> out;
    for (const int i : plan.repairs) {
        const PictureItem item = plan.fetch.item(i);
        Replaced r;
        r.path = plan.fetch.folder + item.fileName;
        r.record = known.value(item.url);
        r.record.file = place.folder + item.fileName;
        if (keep) {
            const QString kept = ReplacedFileName(plan.fetch.folder, item.fileName);
            if (QFile::rename(r.path, plan.fetch.folder + kept))
                r.keptAs = plan.fetch.folder + kept;
            else
                ui.statusChanged(StatusLine::Progress, QStringLiteral("无法保留修改前的文件：%1").arg(r.path));
        } else if (QFileInfo(r.path).isSymLink()) {
            QFile::remove(r.path); // the link goes, not what it points to
        }
        out.push_back(std::move(r));
    }
    return out;
}

// After the pool: a changed file whose picture did not come is put back
// under its name, and the ledger keeps it as the user's (a later fetch of
// what is missing must not take it for a failed picture). Returns the
// files that were replaced.
std::uint32_t PutBackWhatWasNotReplaced(Ledger& ledger, const LedgerPlace& place, const std::vector<Replaced>& replaced)
{
    std::uint32_t done = 0;
    for (const Replaced& r : replaced) {
        if (QFileInfo::exists(r.path)) {
            ++done;
            continue;
        }
        if (!r.keptAs.isEmpty() && QFile::rename(r.keptAs, r.path))
            ledger.recordOutcome(place.key, r.record);
    }
    return done;
}

// Downloads the listed pictures of one album (in the fetch-what-is-missing
// mode those the ledger does not find there) and does its post-processing.
void DownloadAlbum(DownloadJob& job, PoolContext& context, const AlbumRecord& album)
{
    UserInterface& ui = context.ui;
    Ledger& ledger = context.services.ledger();
    RunControl& control = context.control;
    const LedgerPlace place = PlaceOf(album, job, context);
    const DownloadRunInput& input = context.input;
    const QHash<QString, PictureRecord> known = ledger.pictures(place.key);
    const MissingPlan plan = input.missingOnly || input.repair
                                 ? PlanMissingFetch(job, known, FetchRules{true, input.keepDeleted, input.repair})
                                 : PlanFullFetch(job, known, false);
    // The files a repair replaces go aside first, so that a symbolic link
    // among them is no target; and only what is written is checked: a link
    // the user put in place of a picture left alone does not hold the
    // album up.
    const std::vector<Replaced> replaced = SetReplacedAside(ui, plan, known, place, input.keepReplaced);
    if (!TargetsInsideSaveFolder(ui, plan.fetch, context.saveFolder)) {
        PutBackWhatWasNotReplaced(ledger, place, replaced);
        return;
    }
    SayLeftAlone(ui, plan, context.result.tally);

    ledger.recordAlbum(place.key, album.title, album.count);
    for (int i = 0; i < plan.fetch.size(); ++i) {
        const PictureItem item = plan.fetch.item(i);
        PictureRecord listed;
        listed.address = item.url;
        listed.root = place.root;
        listed.file = place.folder + item.fileName;
        ledger.recordListed(place.key, listed);
    }

    std::uint32_t failed = 0;
    const CopyCount copies = std::make_shared<std::atomic<std::uint32_t>>(0);
    if (!plan.fetch.isEmpty()) {
        ui.statusChanged(StatusLine::Progress, QStringLiteral("已开始下载图片"));
        JoinFinishedPools(context.stopped);
        PoolStopSignals signals;
        signals.stopRequested = [&control] { return control.stopRequested(); };
        signals.abandon = control.abandonFlag();
        std::unique_ptr<DownloadPool> pool = DownloadPool::start(plan.fetch, context.params, &ui, std::move(signals),
                                                                 RecordOutcomes(ledger, place, plan.fetch, copies));
        if (!pool) {
            ui.messageBox(kThreadFailed, QString(), MsgButtons::Ok);
            return;
        }
        if (context.input.poolFolderChanged)
            context.input.poolFolderChanged(job.folder);
        pool->join();
        // The copies' shared read of the ledger ends before its log is emptied.
        if (context.params.copies)
            context.params.copies->pauseLookups();
        if (context.input.poolFolderChanged)
            context.input.poolFolderChanged(QString());
        failed = pool->failed();
        context.blocked = pool->blockedReason();
        context.result.tally.repaired += PutBackWhatWasNotReplaced(ledger, place, replaced);
        const std::uint32_t finished = pool->finished();
        context.result.tally.saved += finished - std::min(failed, finished);
        const std::vector<PictureFailure> failures = pool->failures();
        if (!pool->workersDone())
            context.stopped.push_back(std::move(pool));
        context.result.failedPictures += failed;
        const std::uint32_t copied = copies->load();
        context.result.tally.copies += copied;
        const QString copiesText = copied > 0 ? QStringLiteral("其中%1张与已保存的图片相同").arg(copied) : QString();
        if (failed > 0) {
            for (PictureFailure failure : failures) {
                failure.fileName = plan.fetch.folder + failure.fileName;
                context.result.failures.push_back(std::move(failure));
            }
            ui.statusChanged(StatusLine::Progress,
                             QStringLiteral("已下载%1/%2......其中%3张下载失败：%4")
                                     .arg(finished)
                                     .arg(plan.fetch.size())
                                     .arg(failed)
                                     .arg(FailureSummary(failures)) +
                                 (copiesText.isEmpty() ? QString() : QStringLiteral("；") + copiesText));
        } else if (copied > 0) {
            ui.statusChanged(StatusLine::Progress,
                             QStringLiteral("已下载%1/%2......").arg(finished).arg(plan.fetch.size()) + copiesText);
        }
    }
    // A stopped album, or one with failed pictures, gets no marker, so the
    // next run lists it again in full; its fixes still run over whatever was
    // downloaded.
    if (!control.stopRequested() && failed == 0 && context.blocked.isEmpty() &&
        !WriteDownloadMarker(job.addresses.front(), job.folder))
        ui.messageBox(QStringLiteral("无法写入下载记录：%1").arg(QDir::toNativeSeparators(job.folder)), QString(),
                      MsgButtons::Ok);
    // The fixes go over the album's pictures but the files the user changed.
    DownloadJob fixed;
    fixed.reset(job.folder);
    for (int i = 0, left = 0; i < job.size(); ++i) {
        if (left < static_cast<int>(plan.userFiles.size()) && plan.userFiles[static_cast<std::size_t>(left)] == i) {
            ++left;
            continue;
        }
        fixed.append(job.item(i));
    }
    if (context.input.settings.option(Option::FixFormats)) {
        const QStringList before = fixed.fileNames;
        FixPictureFormats(fixed);
        for (qsizetype i = 0; i < fixed.fileNames.size() && i < before.size(); ++i)
            if (fixed.fileNames.at(i) != before.at(i))
                ledger.recordRename(place.key, fixed.addresses.at(i), place.folder + fixed.fileNames.at(i));
    }
    if (context.input.settings.option(Option::FixOrder))
        FixPictureOrder(fixed);
    // The album's records go from the log into the file, so that a log
    // damaged later costs no more than the album after this one.
    ledger.checkpoint();
}

// Takes the files of one album's folder into the ledger in place of its
// download (a scan of a folder filled before the ledger knew it).
void ScanListedAlbum(const DownloadJob& job, PoolContext& context, const AlbumRecord& album)
{
    const LedgerPlace place = PlaceOf(album, job, context);
    RunControl& control = context.control;
    ScanAlbum(context.services.ledger(), context.ui, job, {place.key, place.root, place.folder}, album.title,
              album.count, *context.input.scan, [&control] { return control.stopRequested(); });
}

// The save path the ledger keeps: the save folder without the owner's
// folders, when it ends in them.
void SetLedgerRoot(PoolContext& context)
{
    const QString& owner = context.input.owner.folder;
    context.ledgerBase = context.saveFolder;
    if (!owner.isEmpty() && context.saveFolder.endsWith(owner))
        context.ledgerBase.chop(owner.size());
    context.ledgerRoot = QDir(context.ledgerBase).absolutePath();
    if (!context.ledgerRoot.endsWith(QLatin1Char('/')))
        context.ledgerRoot += QLatin1Char('/');
}

// The album folders of the whole list, unique as the disk compares names,
// with the folders the ledger records kept for their albums.
void PlanFolders(PoolContext& context)
{
    const DownloadRunInput& input = context.input;
    const QHash<QString, QString> files =
        context.services.ledger().albumFiles(input.owner.site, input.owner.name(), context.ledgerRoot);
    QHash<QString, QString> recorded;
    for (auto it = files.constBegin(); it != files.constEnd(); ++it)
        if (const std::optional<QString> folder = RecordedAlbumFolder(it.value(), input.owner.folder))
            recorded.insert(it.key(), *folder);
    std::vector<AlbumFolderWish> wishes;
    const int count = input.albums->size();
    wishes.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::optional<AlbumRecord> album = input.albums->at(i);
        if (!album) {
            wishes.push_back({});
            continue;
        }
        wishes.push_back({LedgerKeyOf(input.owner, *album).album, AlbumFolderName(input.settings.naming, *album)});
    }
    const QStringList onDisk = QDir(context.saveFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    context.albumFolders = PlanAlbumFolders(wishes, recorded, onDisk);
}

// Reports the run Idle and writes "下载完毕" ("已停止" after a stop) to the
// phase line and the page failure and the ledger's shortfall (if any) to
// the progress line.
void LeaveDownloadState(RunControl& control, UserInterface& ui, DownloadRunResult& result)
{
    // A run that was stopped (the button, Ctrl-C, SIGTERM) says so, not that it is done.
    result.stopped = control.finish();
    ui.runPhaseChanged(Run::Download, RunPhase::Idle);
    ui.statusChanged(StatusLine::Phase, result.stopped ? QStringLiteral("已停止") : QStringLiteral("下载完毕"));
    // A photo list page that could not be read is named, not passed over,
    // and so are records the ledger could not keep.
    QStringList notes;
    for (const QString& note : {result.pageFailure.text(), result.ledgerShortfall.text()})
        if (!note.isEmpty())
            notes << note;
    ui.statusChanged(StatusLine::Progress, notes.join(QStringLiteral("；")));
}

} // namespace

DownloadSettings TakeDownloadSettings(const SettingsStore& settings, int site)
{
    return DownloadSettings{settings.naming(site), settings.options(site), settings.downloadOptions(site)};
}

std::vector<std::uint32_t> CollectChosenAlbums(const DownloadRunInput& input)
{
    const std::vector<SelectedAlbum>& picks = input.chosenAlbums;
    const bool preview = input.previewGrid;
    const auto albums = static_cast<std::uint32_t>(input.albums->size());
    std::vector<std::uint32_t> chosen;
    chosen.reserve(picks.size());
    for (const SelectedAlbum& pick : picks) {
        // Preview cells past the last album are the empty cells of the last row.
        if (preview &&
            (pick.cellNumber < 0 || static_cast<std::uint32_t>(pick.cellNumber) >= albums || pick.albumIndex >= albums))
            continue;
        chosen.push_back(pick.albumIndex);
    }
    return chosen;
}

DownloadRunResult RunDownload(Services& services, const DownloadRunInput& input, RunControl& control, UserInterface& ui)
{
    DownloadRunResult result;
    PageContext page;
    page.hosts = services.loadExtensionSettings().hosts;
    page.retry = services.retryRules();
    page.cookies = &services.cookies();
    page.network = &services.network();
    page.secrets = &services.secrets();
    services.network().newRun(); // the platform is asked again for this run's proxies
    page.ui = &ui;
    page.stopRequested = [&control] { return control.stopRequested(); };

    QString savePath = input.savePath.trimmed();
    if (savePath.isEmpty()) {
        ui.messageBox(kNoSavePath, QString(), MsgButtons::Ok);
        control.finish();
        return result;
    }
    savePath = QDir::fromNativeSeparators(savePath);
    if (!savePath.endsWith(QLatin1Char('/')))
        savePath += QLatin1Char('/');
    const QString& ownerFolder = input.owner.folder;
    QString saveFolder = savePath + ownerFolder;
    if (!IsPlainFolderPart(ownerFolder) || (saveFolder != savePath && !IsInsideFolder(saveFolder, savePath))) {
        ui.messageBox(kOutsideSaveFolder.arg(QDir::toNativeSeparators(saveFolder)), QString(), MsgButtons::Ok);
        control.finish();
        return result;
    }
    if (!CreateFolderPath(saveFolder, &ui)) {
        ui.messageBox(kBadSavePath, QString(), MsgButtons::Ok);
        control.finish();
        return result;
    }

    control.markRunning();
    ui.runPhaseChanged(Run::Download, RunPhase::Running);
    Ledger& ledger = services.ledger();
    ledger.takeLoss(); // what an earlier run lost was told by that run
    DownloadJob job;
    job.reset(saveFolder);
    PoolContext pools{
        services, ui, control, input, result, saveFolder, {}, {}, PoolParams::fromSettings(input.settings.download),
        {},       {}, {}};
    pools.params.retry = page.retry;
    pools.params.cookies = page.cookies;
    pools.params.network = page.network;
    SetLedgerRoot(pools);
    PlanFolders(pools);
    // Copies of saved pictures are looked up in the ledger as each picture
    // arrives (DownloadRunInput::printPictures off: neither prints nor copies).
    pools.params.printPictures = input.printPictures;
    if (pools.params.printPictures)
        pools.params.copies = std::make_shared<SavedCopies>(input.duplicates, ledger, pools.ledgerRoot);

    const std::vector<std::uint32_t> chosen = CollectChosenAlbums(input);
    const auto count = static_cast<int>(chosen.size());
    std::uint32_t listed = 0; // pictures of the albums that were listed and not stopped
    if (chosen.empty())
        ui.messageBox(kNoAlbumChosen, QString(), MsgButtons::Ok);

    for (int k = 0; k < count; ++k) {
        if (control.stopRequested())
            break;
        const auto albumIndex = static_cast<int>(chosen[static_cast<std::size_t>(k)]);
        job.reset(saveFolder);
        job.listWhole = input.scan != nullptr; // a scan takes in every picture, those before a marker too
        if (!control.markRunning())
            break;
        ui.statusChanged(StatusLine::Phase, QStringLiteral("正在下载第%1/%2个图集").arg(k + 1).arg(count));
        ui.statusChanged(StatusLine::Progress, QStringLiteral("......"));

        const std::optional<AlbumRecord> album = input.albums->at(albumIndex);
        const QString unreadable =
            album ? ListAlbumPictures(pools, page, job, *album, static_cast<std::uint32_t>(chosen.size())) : QString();
        // The way out failed (the proxy, a certificate): every album would
        // fail alike, so the run stops here and says why.
        if (page.failure.blocked)
            break;
        if (!control.stopRequested()) {
            if (unreadable.isEmpty())
                result.tally.read.push_back(static_cast<std::uint32_t>(albumIndex));
            else
                result.tally.unreadable.push_back({static_cast<std::uint32_t>(albumIndex), unreadable});
        }
        // The description file holds the lines of every picture listed, a
        // stopped listing's too, and is never left half-written.
        if (!input.scan && !job.descriptions.isEmpty() && !WriteDescriptionFile(job.descriptionFile, job.descriptions))
            ui.messageBox(QStringLiteral("无法写入图片说明：%1").arg(QDir::toNativeSeparators(job.descriptionFile)),
                          QString(), MsgButtons::Ok);
        if (job.isEmpty() || control.stopRequested())
            continue;
        listed += static_cast<std::uint32_t>(job.size());

        if (input.scan) {
            if (album)
                ScanListedAlbum(job, pools, *album);
            continue;
        }
        if (input.settings.option(Option::ListOnly)) {
            const QString title = album ? album->title : QString();
            const QString listPath = job.folder + title + QStringLiteral(".lst");
            if (!WriteDownloadList(job, listPath))
                ui.messageBox(QStringLiteral("无法写入图片列表：%1").arg(QDir::toNativeSeparators(listPath)), QString(),
                              MsgButtons::Ok);
            continue;
        }
        if (album)
            DownloadAlbum(job, pools, *album);
        if (!pools.blocked.isEmpty()) {
            page.failure.record(pools.blocked, true);
            break;
        }
    }

    // What the run recorded is committed before it says it is done, and
    // what could not be is told: the pictures are saved, and the next
    // fetch of what is missing gets them again.
    ledger.flush();
    result.ledgerShortfall = ledger.takeLoss();
    result.pageFailure = page.failure;
    const OwnerLedger known = OwnerLedgerOf(ledger, input.owner);
    const std::vector<ListedAlbum> albums = ListedAlbumsOf(*input.albums, input.owner);
    ReportAlbumLocalStates(known, albums, ui);
    const bool loginExpired = !ExpiredServiceCookies(services.appFolder() + QString::fromUtf16(kCookieFileName),
                                                     services.hosts(), QDateTime::currentSecsSinceEpoch())
                                   .isEmpty();
    result.loginLapsed = !input.scan && DownloadLoginLapsed(known, albums, result.tally, loginExpired);
    LeaveDownloadState(control, ui, result);
    if (result.loginLapsed) {
        ui.statusChanged(StatusLine::Progress, LoginLapsedText());
        if (!input.unattended)
            ui.loginLapsed();
    }
    // The folder the last album left: its own folder when it listed
    // pictures, else the save folder.
    if (listed > 0 && !input.scan && input.settings.option(Option::OpenFolder))
        ui.openFolder(job.folder);
    return result;
}

DownloadRunController::~DownloadRunController()
{
    abandonRun();
    wait();
}

QString DownloadRunController::fillingFolder() const
{
    std::lock_guard lock(m_mutex);
    return m_fillingFolder;
}

DownloadRunResult DownloadRunController::lastResult() const
{
    std::lock_guard lock(m_mutex);
    return m_result;
}

bool DownloadRunController::onDownloadButton(const DownloadRunInput& input)
{
    if (m_control.requestStop()) {
        m_services.ui().runPhaseChanged(Run::Download, RunPhase::Stopping);
        return false;
    }
    m_control.start();
    DownloadRunInput own = input;
    own.poolFolderChanged = [this](const QString& folder) {
        std::lock_guard lock(m_mutex);
        m_fillingFolder = folder;
    };
    if (!start([this, own = std::move(own)] {
            DownloadRunResult result = RunDownload(m_services, own, m_control, m_services.ui());
            std::lock_guard lock(m_mutex);
            m_result = std::move(result);
        })) {
        m_services.ui().messageBox(kThreadFailed, QString(), MsgButtons::Ok);
        m_control.finish();
        return false;
    }
    return true;
}

} // namespace corvina
