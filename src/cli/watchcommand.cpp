/*
 * Parses the watch verbs and carries them out on the WatchList kept in the album ledger.
 * RunWatchCommand checks the arguments before it starts the services, then hands over to one
 * helper per verb; check and run share Check, which differs only in whether new pictures are
 * fetched. The helpers that change or check the list need an open ledger and stop with a message
 * without one, while listing accepts an absent ledger as an empty list.
 */
#include "watchcommand.h"

#include "consoleui.h"
#include "ledger/watchlist.h"
#include "runs/watchrun.h"
#include "service/sitedetection.h"
#include "state/services.h"
#include "stopsignals.h"
#include "text/terminaltext.h"

#include <QDateTime>
#include <QDir>

namespace corvina::cli {

namespace {

const QString kUsage = QStringLiteral("usage: corvina-cli [--app-folder DIR] watch add ADDRESS [--save DIR]\n"
                                      "       corvina-cli [--app-folder DIR] watch remove ADDRESS\n"
                                      "       corvina-cli [--app-folder DIR] watch list|check|run");

int UsageError(const QString& why)
{
    PrintError(QStringLiteral("corvina-cli: ") + why + QLatin1Char('\n') + kUsage);
    return kExitUsage;
}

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
bool LedgerReady(const Services& state)
{
    if (state.ledger().isOpen())
        return true;
    PrintError(QStringLiteral("corvina-cli: the album ledger cannot be used, so no member can be watched"));
    return false;
}

int Add(Services& state, const QString& address, const QString& save)
{
    if (!LedgerReady(state))
        return kExitMessageShown;
    WatchedMember member;
    member.address = address;
    // When the address does not tell its site, the currently selected site is stored with the
    // member.
    member.site = SiteForAddress(address, state.siteIndex(), SiteTable(state.hosts())).value_or(state.siteIndex());
    // The default folder is resolved now and stored with the member, not left open for each check
    // to look up.
    member.saveFolder = FolderPath(save.isEmpty() ? InitialSavePath(state) : save);
    QString why;
    if (!WatchList(state.ledger()).add(member, why)) {
        PrintError(QStringLiteral("corvina-cli: the member could not be added: ") + why);
        return kExitMessageShown;
    }
    return kExitDone;
}

int Remove(Services& state, const QString& address)
{
    if (!LedgerReady(state))
        return kExitMessageShown;
    // False is reported as an address that is not on the list, so removing the same member twice
    // fails the second time.
    if (!WatchList(state.ledger()).remove(address)) {
        PrintError(QStringLiteral("corvina-cli: not watched: ") + EscapeForTerminal(address));
        return kExitMessageShown;
    }
    return kExitDone;
}

// address, save folder, added, last check, new albums, new pictures,
// unreadable albums, and the reason when the last check could not read the
// member.
int List(Services& state, ConsoleUi& ui)
{
    // Opened for reading only: an absent ledger is an empty list, and one
    // that could not be read was told when it was opened.
    if (!state.ledger().isOpen())
        return state.ledger().openNote().isEmpty() ? kExitDone : kExitLedgerNotice;
    for (const WatchedMember& m : WatchList(state.ledger()).members()) {
        // A negative count shows as "-", which keeps it apart from a real 0.
        auto count = [](int n) { return n < 0 ? QStringLiteral("-") : QString::number(n); };
        QString line = EscapeForTerminal(m.address) + QLatin1Char('\t') + EscapeForTerminal(m.saveFolder) +
                       QLatin1Char('\t') + TimeText(m.added) + QLatin1Char('\t') + TimeText(m.checked) +
                       QLatin1Char('\t') + count(m.newAlbums) + QLatin1Char('\t') + count(m.newPictures) +
                       QLatin1Char('\t') + count(m.unreadable);
        // The eighth column exists only when there is a reason, so a row has seven or eight
        // fields.
        if (!m.result.isEmpty())
            line += QLatin1Char('\t') + EscapeForTerminal(m.result);
        ui.printLine(line);
    }
    return kExitDone;
}

// Runs one pass over the watched members, with fetch deciding whether new pictures are also
// downloaded. The exit status reports the first that applies of: stop signal, failed pictures,
// ledger notice, unreadable members or pages, messages. With 3 failed pictures and 1 unreadable
// album the result is kExitPicturesFailed.
int Check(Services& state, ConsoleUi& ui, bool fetch)
{
    if (!LedgerReady(state))
        return kExitMessageShown;
    WatchRunInput input;
    // The member list is read once, before the run starts, and handed over to it.
    input.members = WatchList(state.ledger()).members();
    input.fetch = fetch;
    // A fetch tells its progress as the download command does.
    ui.setEchoStatus(fetch);

    WatchRunController controller(state, ui);
    if (!controller.start(std::move(input))) {
        PrintError(QStringLiteral("corvina-cli: the watch run could not be started"));
        return kExitMessageShown;
    }
    // The first signal only requests the stop; the wait goes on until the run has ended, so the
    // outcome is not read while it is still working.
    WaitStoppingOnSignal([&](std::chrono::milliseconds timeout) { return controller.waitFor(timeout); },
                         [&] { controller.requestStop(); });
    controller.wait();
    if (StopSignal() != 0)
        return kExitDone; // main turns a stop signal into its own status
    const WatchRunOutcome outcome = controller.outcome();

    if (outcome.failedPictures > 0) {
        PrintError(QStringLiteral("corvina-cli: %1 pictures failed").arg(outcome.failedPictures));
        return kExitPicturesFailed;
    }
    if (LedgerNoticeShown(state, outcome.ledgerShortfall))
        return kExitLedgerNotice;
    if (outcome.unreadable > 0 || outcome.pageFailed)
        return kExitMessageShown;
    // A check asks nothing; the messages of a fetch count as download's do.
    return fetch && ui.messageCount() > 0 ? kExitMessageShown : kExitDone;
}

} // namespace

int RunWatchCommand(const CliContext& context, const QStringList& args)
{
    if (args.isEmpty())
        return UsageError(QStringLiteral("watch needs add, remove, list, check or run"));
    const QString verb = args.front();
    QString address;
    QString save;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // For any verb but add, --save falls through to the "unexpected" error.
        if (a == QLatin1String("--save") && verb == QLatin1String("add")) {
            if (i + 1 >= args.size())
                return UsageError(QStringLiteral("--save needs a folder"));
            save = args[++i];
        } else if (!a.startsWith(QLatin1String("--")) && address.isEmpty() &&
                   (verb == QLatin1String("add") || verb == QLatin1String("remove"))) {
            // Trimmed before it is stored or compared. An argument of blanks alone leaves address
            // empty and ends in the "no address" error below.
            address = a.trimmed();
        } else {
            return UsageError(QStringLiteral("unexpected ") + a);
        }
    }
    // Only add checks the form of the address; remove takes any text and leaves it to the list to
    // find a match.
    const bool needsAddress = verb == QLatin1String("add") || verb == QLatin1String("remove");
    if (needsAddress && address.isEmpty())
        return UsageError(QStringLiteral("no address"));
    // The album list run reads only addresses of this form.
    if (verb == QLatin1String("add") && !address.startsWith(QLatin1String("http://")))
        return UsageError(QStringLiteral("not a member's address: ") + address);

    // Declared before the services, which are given a reference to it, so it is destroyed after
    // them.
    ConsoleUi ui;
    // Listing the watched members only reads the ledger.
    std::unique_ptr<Services> state =
        StartCoreState(context, ui, verb == QLatin1String("list") ? LedgerAccess::ReadOnly : LedgerAccess::ReadWrite);
    if (verb == QLatin1String("add"))
        return Add(*state, address, save);
    if (verb == QLatin1String("remove"))
        return Remove(*state, address);
    if (verb == QLatin1String("list"))
        return List(*state, ui);
    if (verb == QLatin1String("check"))
        return Check(*state, ui, false);
    if (verb == QLatin1String("run"))
        return Check(*state, ui, true);
    // Reached by an unknown verb standing alone; with a further argument the loop above has
    // already refused it.
    return UsageError(QStringLiteral("unknown watch command ") + verb);
}

} // namespace corvina::cli
