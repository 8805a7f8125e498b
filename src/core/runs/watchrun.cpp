#include "runs/watchrun.h"

#include "runs/downloadrun.h"
#include "runs/listrun.h"
#include "runs/processalive.h"
#include "runs/runthreads.h"
#include "runs/watchfailures.h"
#include "service/servicerequests.h"
#include "state/albumledger.h"
#include "state/services.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <algorithm>

namespace corvina {

namespace {

// The list button's preparation, then the list run on this thread.
ListRunResult ListMember(Services& services, const QString& address, const RunControl& watch, UserInterface& ui)
{
    ui.gridReset();
    ui.albumLocalStates({});
    ui.thumbnailsCleared();
    RunControl control(watch);
    control.start();
    ListRunInput input;
    input.address = address;
    input.watchRun = true;
    return RunAlbumList(services, input, control, ui);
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
    bool downloaded = false; // the ledger knows it: its photo list was read before
};

// The photo parsers' word for a photo list the jar does not open.
const QString kNeedsLogin = QStringLiteral("需要登录");

// The failed pictures a record names; the rest are counted.
constexpr int kRecordedFailures = 50;

// The member's albums just listed, against the ledger (what was downloaded)
// and what was seen before: fills the finding's counts and collects the
// albums a fetch takes.
void CompareWithLedger(const OwnerLedger& known, const std::vector<ListedAlbum>& albums, WatchFinding& finding,
                       std::vector<Pick>& picks, QStringList& unreadableWhy)
{
    // What the service lists against what the ledger recorded: no file is
    // looked at (a fetch looks at those of the albums it takes).
    const std::vector<AlbumStatus> statuses = known.statuses(albums, QString(), FileLook::LedgerOnly);
    const QHash<QString, SeenAlbum> seen = known.seen();
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        const ListedAlbum& album = albums[i];
        if (album.album.isEmpty())
            continue;
        const AlbumStatus& status = statuses[i];
        Pick pick{static_cast<std::uint32_t>(i), known.key(album.album), album.title, album.listed};
        const int listed = std::max(album.listed, 0);
        const auto before = seen.constFind(pick.key.album);
        const bool seenBefore = before != seen.constEnd();
        // Pictures the service lists beyond the last look.
        const int sinceLook = seenBefore ? std::max(0, listed - std::max(before->listed, 0)) : listed;
        // A watch run found its photo list unreadable, and the service lists
        // no more pictures of it since: asked for again once it does.
        const bool stillUnreadable = seenBefore && !before->unreadable.isEmpty() && listed <= before->unreadableListed;
        pick.wasUnreadable = seenBefore && !before->unreadable.isEmpty();
        pick.downloaded = status.known;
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
            unreadableWhy << UnreadableLine(album.title, before->unreadable);
            pick.newPictures = 0;
            fetch = false;
        }
        finding.newAlbums += pick.newAlbum ? 1 : 0;
        finding.newPictures += pick.newPictures;
        finding.albumsWithNew += pick.newPictures > 0 ? 1 : 0;
        if (fetch)
            picks.push_back(std::move(pick));
    }
}

// What the fetch could not read is unreadable, not new; what it read is no
// longer unreadable. A downloaded album that now needs the login tells
// that the login lapsed; a private album never read is no failure of the
// run (it never was readable).
void CountFetch(const OwnerLedger& known, const DownloadTally& tally, const std::vector<Pick>& picks,
                WatchFinding& finding, QStringList& unreadableWhy, WatchRunOutcome& outcome)
{
    QHash<std::uint32_t, const Pick*> byIndex;
    byIndex.reserve(static_cast<qsizetype>(picks.size()));
    for (const Pick& p : picks)
        byIndex.insert(p.index, &p);
    auto pickOf = [&](std::uint32_t index) { return byIndex.value(index, nullptr); };
    for (const DownloadTally::Unreadable& u : tally.unreadable) {
        const Pick* pick = pickOf(u.albumIndex);
        if (!pick)
            continue;
        known.recordPhotoList(pick->key.album, u.reason, pick->listed);
        if (u.reason == kNeedsLogin) {
            if (pick->downloaded) {
                outcome.loginLapsed = true;
                CountFailure(outcome.failures, FailureKind::Login);
            }
        } else {
            CountFailure(outcome.failures, KindOfFailure(u.reason));
        }
        ++finding.unreadable;
        unreadableWhy << UnreadableLine(pick->title, u.reason);
        finding.newAlbums -= pick->newAlbum ? 1 : 0;
        finding.newPictures -= pick->newPictures;
        finding.albumsWithNew -= pick->newPictures > 0 ? 1 : 0;
    }
    for (const std::uint32_t index : tally.read)
        if (const Pick* pick = pickOf(index); pick && pick->wasUnreadable)
            known.recordPhotoList(pick->key.album, QString(), pick->listed);
    finding.fetchedPictures = static_cast<int>(tally.saved);
}

// One line of the record per member.
QString MemberLine(const WatchFinding& f)
{
    if (!f.read)
        return f.address + QStringLiteral("：无法读取（%1）").arg(f.reason);
    QString line = f.address + QStringLiteral("：新增%1个相册、%2张图片").arg(f.newAlbums).arg(f.newPictures);
    if (f.fetched)
        line += QStringLiteral("，已下载%1张").arg(f.fetchedPictures);
    if (f.unreadable > 0)
        line += QStringLiteral("，%1个相册无法读取").arg(f.unreadable);
    return line;
}

// What the record says at this point of the run.
void FillRecord(WatchRunRecord& record, const WatchRunOutcome& outcome, const QStringList& failedLines,
                int failedBeyond)
{
    record.membersRead = 0;
    record.newAlbums = record.newPictures = record.fetched = 0;
    QStringList lines;
    for (const WatchFinding& f : outcome.findings) {
        record.membersRead += f.read ? 1 : 0;
        record.newAlbums += f.newAlbums;
        record.newPictures += f.newPictures;
        record.fetched += f.fetchedPictures;
        lines << MemberLine(f);
        if (!f.unreadableWhy.isEmpty())
            for (const QString& why : f.unreadableWhy.split(QLatin1Char('\n')))
                lines << QStringLiteral("    ") + why;
    }
    if (!failedLines.isEmpty()) {
        lines << QStringLiteral("下载失败的图片：");
        for (const QString& failed : failedLines)
            lines << QStringLiteral("    ") + failed;
        if (failedBeyond > 0)
            lines << QStringLiteral("    ……另有%1张").arg(failedBeyond);
    }
    record.failures = outcome.failures;
    record.details = lines.join(QLatin1Char('\n'));
}

} // namespace

int WatchRunStatus(const WatchRunOutcome& outcome, int members, bool ledgerNotice)
{
    if (outcome.loginLapsed)
        return kWatchLoginLapsed;
    if (members > 0 && outcome.unreadable >= members)
        return kWatchNothingRead;
    if (outcome.failedPictures > 0)
        return kWatchPicturesFailed;
    if (ledgerNotice || outcome.ledgerShortfall.pictures > 0)
        return kWatchLedgerNotice;
    if (outcome.unreadable > 0 || outcome.pageFailed)
        return kWatchSomeUnreadable;
    return kWatchClean;
}

WatchRunOutcome RunWatch(Services& services, const WatchRunInput& input, RunControl& control, UserInterface& ui)
{
    Ledger& ledger = services.ledger();
    const WatchList list(ledger);
    WatchRunOutcome outcome;
    // Each member's fetch tells only its own loss; the run tells them all.
    LedgerLoss unrecorded;
    const int members = static_cast<int>(input.members.size());

    // A record left "running" by a program that is gone was killed midway.
    const WatchRunLog log(ledger);
    log.markKilled(&ProcessAlive);
    WatchRunRecord record;
    record.started = QDateTime::currentSecsSinceEpoch();
    record.fetch = input.fetch;
    record.pid = QCoreApplication::applicationPid();
    record.members = members;
    record.id = log.begin(record);
    outcome.record = record.id;
    QStringList failedLines;
    int failedBeyond = 0;
    for (int m = 0; m < members && !control.stopRequested(); ++m) {
        const WatchedMember& member = input.members[static_cast<std::size_t>(m)];
        ui.watchMemberStarted(m, members);
        const ListRunResult listed = ListMember(services, member.address, control, ui);
        if (control.stopRequested())
            break; // a stopped list is no finding

        WatchFinding finding;
        finding.member = m;
        finding.address = member.address;
        const OwnerLedger known = OwnerLedgerOf(ledger, listed.owner);
        std::vector<Pick> picks;
        QStringList unreadableWhy;
        if (const QString failure = listed.pageFailure.text(); !failure.isEmpty()) {
            // A member page answered with an error status: said as the
            // service's answer.
            const int status = listed.pageFailure.errorStatus;
            finding.reason = status != 0 && listed.pageFailure.reason == QStringLiteral("HTTP %1").arg(status)
                                 ? QStringLiteral("服务器回答 HTTP %1").arg(status)
                                 : failure;
        } else if (listed.owner.folder.isEmpty()) {
            // Not a member's page (or no address): the list run has said so.
            // An error status of the page is the likelier cause.
            const int status = listed.pageFailure.errorStatus;
            finding.reason =
                status != 0 ? QStringLiteral("服务器回答 HTTP %1").arg(status) : QStringLiteral("页面中没有会员的相册");
        } else {
            finding.read = true;
            const std::vector<ListedAlbum> albums = ListedAlbumsOf(*listed.albums, listed.owner);
            CompareWithLedger(known, albums, finding, picks, unreadableWhy);
            known.recordLook(albums);
        }
        if (!finding.read) {
            ++outcome.unreadable;
            CountFailure(outcome.failures, KindOfFailure(finding.reason));
        }

        if (input.fetch && !picks.empty() && !control.stopRequested()) {
            DownloadRunInput download;
            download.savePath = member.saveFolder;
            download.albums = listed.albums;
            download.owner = listed.owner;
            // The naming settings of the moment.
            download.settings = TakeDownloadSettings(services.settings(), listed.owner.site);
            download.chosenAlbums.reserve(picks.size());
            for (const Pick& pick : picks)
                download.chosenAlbums.push_back(SelectedAlbum{-1, pick.index});
            download.missingOnly = true;
            download.keepDeleted = true; // a picture the user deleted stays deleted
            // Copies are handled as the program settings say, as in every download.
            download.duplicates = services.programSettings().duplicates();
            download.unattended = true;
            // The fetch stops, and its pictures in flight give up, with the watch run.
            RunControl fetch(control);
            fetch.start();
            const DownloadRunResult fetched = RunDownload(services, download, fetch, ui);
            outcome.failedPictures += static_cast<std::uint32_t>(fetched.failures.size());
            for (const PictureFailure& failure : fetched.failures) {
                CountFailure(outcome.failures, KindOfFailure(failure.reason));
                if (failedLines.size() < kRecordedFailures)
                    failedLines << failure.fileName + QStringLiteral("：") + failure.reason;
                else
                    ++failedBeyond;
            }
            if (!fetched.pageFailure.reason.isEmpty())
                outcome.pageFailed = true;
            // The stored login expired, and an album needs it.
            if (fetched.loginLapsed)
                outcome.loginLapsed = true;
            // What the fetch wrote is committed before the next member's check
            // (or a later program) reads the ledger.
            ledger.flush();
            unrecorded.add(fetched.ledgerShortfall);
            CountFetch(known, fetched.tally, picks, finding, unreadableWhy, outcome);
            // What the user did to the saved files of the albums fetched
            // stands: told, not undone.
            finding.userChanged = static_cast<int>(fetched.tally.changedLeft);
            finding.userDeleted = static_cast<int>(fetched.tally.deletedLeft);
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
        FillRecord(record, outcome, failedLines, failedBeyond);
        log.update(record);
    }
    outcome.stopped = control.stopRequested();
    unrecorded.add(ledger.takeLoss());
    outcome.ledgerShortfall = unrecorded;
    outcome.status = WatchRunStatus(outcome, members, !ledger.openNote().isEmpty());
    FillRecord(record, outcome, failedLines, failedBeyond);
    record.ended = QDateTime::currentSecsSinceEpoch();
    record.ending = outcome.stopped ? WatchRunEnding::Stopped : WatchRunEnding::Done;
    record.status = outcome.status;
    log.update(record);
    control.finish();
    ui.watchRunEnded();
    return outcome;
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
    m_control.start();
    return RunThreads::start([this, input = std::move(input)] {
        WatchRunOutcome outcome = RunWatch(m_services, input, m_control, m_ui);
        std::lock_guard lock(m_mutex);
        m_outcome = std::move(outcome);
    });
}

void WatchRunController::requestStop()
{
    m_control.abandon();
}

WatchRunOutcome WatchRunController::outcome() const
{
    std::lock_guard lock(m_mutex);
    return m_outcome;
}

} // namespace corvina
