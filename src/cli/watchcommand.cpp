#include "watchcommand.h"

#include "consoleui.h"
#include "ledger/watchlist.h"
#include "ledger/watchruns.h"
#include "runs/loginlapse.h"
#include "runs/watchrun.h"
#include "service/sitedetection.h"
#include "state/services.h"
#include "stopsignals.h"
#include "text/terminaltext.h"
#include "watchnotify.h"

#include <QDateTime>
#include <QDir>

namespace corvina::cli {

namespace {

static_assert(int{kWatchClean} == kExitDone && int{kWatchSomeUnreadable} == kExitMessageShown &&
              int{kWatchPicturesFailed} == kExitPicturesFailed && int{kWatchLedgerNotice} == kExitLedgerNotice &&
              int{kWatchLoginLapsed} == kExitLoginLapsed && int{kWatchNothingRead} == kExitNothingRead);

// Local time of an epoch value; zero and negative values mean no time is known and show as "-".
QString TimeText(qint64 seconds)
{
    return seconds <= 0 ? QStringLiteral("-")
                        : QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString FolderPath(const QString& folder)
{
    // Absolute and cleaned, so the stored folder does not depend on the directory a later command
    // is started in: "a/../b" given in /home/u becomes "/home/u/b/". cleanPath drops a closing
    // slash except for the root, hence the test before one is added.
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// The ledger holds the list; without it there is nothing to watch.
bool LedgerReady(const Services& services)
{
    if (services.ledger().isOpen())
        return true;
    PrintError(QStringLiteral("corvina-cli: the album ledger cannot be used, so no member can be watched"));
    return false;
}

int Add(Services& services, const QString& address, const QString& save)
{
    if (!LedgerReady(services))
        return kExitMessageShown;
    WatchedMember member;
    member.address = address;
    member.site =
        SiteForAddress(address, services.siteIndex(), SiteTable(services.hosts())).value_or(services.siteIndex());
    member.saveFolder = FolderPath(save.isEmpty() ? InitialSavePath(services) : save);
    QString why;
    if (!WatchList(services.ledger()).add(member, why)) {
        PrintError(QStringLiteral("corvina-cli: the member could not be added: ") + why);
        return kExitMessageShown;
    }
    return kExitDone;
}

int Remove(Services& services, const QString& address)
{
    if (!LedgerReady(services))
        return kExitMessageShown;
    if (!WatchList(services.ledger()).remove(address)) {
        PrintError(QStringLiteral("corvina-cli: not watched: ") + EscapeForTerminal(address));
        return kExitMessageShown;
    }
    return kExitDone;
}

// address, save folder, added, last check, new albums, new pictures,
// unreadable albums, and the reason when the last check could not read the
// member.
int List(Services& services, ConsoleUi& ui)
{
    // Opened for reading only: an absent ledger is an empty list, and one
    // that could not be read was told when it was opened.
    if (!services.ledger().isOpen())
        return services.ledger().openNote().isEmpty() ? kExitDone : kExitLedgerNotice;
    for (const WatchedMember& m : WatchList(services.ledger()).members()) {
        auto count = [](int n) { return n < 0 ? QStringLiteral("-") : QString::number(n); };
        QString line = EscapeForTerminal(m.address) + QLatin1Char('\t') +
                       EscapeForTerminal(QDir::toNativeSeparators(m.saveFolder)) + QLatin1Char('\t') +
                       TimeText(m.added) + QLatin1Char('\t') + TimeText(m.checked) + QLatin1Char('\t') +
                       count(m.newAlbums) + QLatin1Char('\t') + count(m.newPictures) + QLatin1Char('\t') +
                       count(m.unreadable);
        if (!m.result.isEmpty())
            line += QLatin1Char('\t') + EscapeForTerminal(m.result);
        ui.printLine(line);
    }
    return kExitDone;
}

// notifyIn: the program folder, when the run ends with a desktop notification.
int Check(Services& services, ConsoleUi& ui, bool fetch, const QString& notifyIn = {})
{
    if (!LedgerReady(services))
        return kExitMessageShown;
    WatchRunInput input;
    input.members = WatchList(services.ledger()).members();
    input.fetch = fetch;
    // A fetch tells its progress as the download command does.
    ui.setEchoStatus(fetch);

    WatchRunController controller(services, ui);
    if (!controller.start(std::move(input))) {
        PrintError(QStringLiteral("corvina-cli: the watch run could not be started"));
        return kExitMessageShown;
    }
    WaitStoppingOnSignal([&](std::chrono::milliseconds timeout) { return controller.waitFor(timeout); },
                         [&] { controller.requestStop(); });
    controller.wait();
    if (StopSignal() != 0)
        return kExitDone; // main turns a stop signal into its own status
    const WatchRunOutcome outcome = controller.outcome();
    if (!notifyIn.isEmpty())
        TellDesktop(services, outcome, notifyIn);

    if (outcome.failedPictures > 0)
        PrintError(QStringLiteral("corvina-cli: %1 pictures failed").arg(outcome.failedPictures));
    // Prints the ledger's loss; the status is the run's own.
    LedgerNoticeShown(services, outcome.ledgerShortfall);
    if (outcome.loginLapsed)
        PrintError(QStringLiteral("corvina-cli: ") + LoginLapsedText());
    if (outcome.status == kWatchNothingRead)
        PrintError(QStringLiteral("corvina-cli: no watched member could be read"));
    // A check asks nothing; the messages of a fetch count as download's do.
    if (outcome.status == kWatchClean && fetch && ui.messageCount() > 0)
        return kExitMessageShown;
    return outcome.status;
}

QString RecordLine(const WatchRunRecord& r)
{
    const QString status = r.status < 0 ? QStringLiteral("-") : QString::number(r.status);
    return QString::number(r.id) + QLatin1Char('\t') + TimeText(r.started) + QLatin1Char('\t') + TimeText(r.ended) +
           QLatin1Char('\t') + (r.fetch ? QStringLiteral("run") : QStringLiteral("check")) + QLatin1Char('\t') +
           WatchRunEndingText(r.ending) + QLatin1Char('\t') + status + QLatin1Char('\t') +
           QStringLiteral("%1/%2").arg(r.membersRead).arg(r.members) + QLatin1Char('\t') +
           QString::number(r.newAlbums) + QLatin1Char('\t') + QString::number(r.newPictures) + QLatin1Char('\t') +
           QString::number(r.fetched) + QLatin1Char('\t') + WatchFailuresText(r.failures);
}

// Newest first: id, start, end, check or run, how it ended, exit status,
// members read of members, new albums, new pictures, fetched, failures by
// kind; then the record's details, each line indented.
int Log(Services& services, ConsoleUi& ui, int last)
{
    if (!services.ledger().isOpen())
        return services.ledger().openNote().isEmpty() ? kExitDone : kExitLedgerNotice;
    for (const WatchRunRecord& r : WatchRunLog(services.ledger()).recent(last)) {
        ui.printLine(RecordLine(r));
        if (!r.details.isEmpty())
            for (const QString& line : r.details.split(QLatin1Char('\n')))
                ui.printLine(QStringLiteral("  ") + EscapeForTerminal(line));
    }
    return kExitDone;
}

} // namespace

int RunWatchAdd(const CliContext& context, const CommandLine& line)
{
    const QString address = line.argument(0).trimmed();
    // The album list run reads only addresses of this form.
    if (!address.startsWith(QLatin1String("http://")))
        return line.usageError(QStringLiteral("not a member's address: ") + address);
    ConsoleUi ui;
    std::unique_ptr<Services> services = StartCoreState(context, ui);
    return Add(*services, address, line.value("save"));
}

int RunWatchRemove(const CliContext& context, const CommandLine& line)
{
    const QString address = line.argument(0).trimmed();
    if (address.isEmpty())
        return line.usageError(QStringLiteral("no address"));
    ConsoleUi ui;
    std::unique_ptr<Services> services = StartCoreState(context, ui);
    return Remove(*services, address);
}

int RunWatchList(const CliContext& context, const CommandLine&)
{
    ConsoleUi ui;
    // Listing the watched members only reads the ledger.
    std::unique_ptr<Services> services = StartCoreState(context, ui, LedgerAccess::ReadOnly);
    return List(*services, ui);
}

int RunWatchCheck(const CliContext& context, const CommandLine&)
{
    ConsoleUi ui;
    std::unique_ptr<Services> services = StartCoreState(context, ui);
    return Check(*services, ui, false);
}

int RunWatchRun(const CliContext& context, const CommandLine& line)
{
    ConsoleUi ui;
    std::unique_ptr<Services> services = StartCoreState(context, ui);
    return Check(*services, ui, true, line.isSet("notify") ? context.appFolder : QString());
}

int RunWatchLog(const CliContext& context, const CommandLine& line)
{
    int last = 0;
    if (line.isSet("last")) {
        bool ok = false;
        last = line.value("last").toInt(&ok);
        if (!ok || last <= 0)
            return line.usageError(QStringLiteral("--last needs a number of records above 0"));
    }
    ConsoleUi ui;
    // The records are only read.
    std::unique_ptr<Services> services = StartCoreState(context, ui, LedgerAccess::ReadOnly);
    return Log(*services, ui, last);
}

} // namespace corvina::cli
