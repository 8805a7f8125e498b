#include "scancommand.h"

#include "consoleui.h"
#include "runs/downloadrun.h"
#include "runs/folderscan.h"
#include "service/servicerequests.h"
#include "state/services.h"
#include "stopsignals.h"
#include "text/terminaltext.h"

#include <QDir>

#include <cstdio>
#include <unistd.h>

namespace corvina::cli {

int RunScanCommand(const CliContext& context, const CommandLine& line)
{
    const QString address = line.argument(0);
    const QString savePath = line.value("save");

    ConsoleUi console;
    console.setProgressInPlace(isatty(STDERR_FILENO) != 0);
    std::unique_ptr<Services> services = StartCoreState(context, console);
    const ListRunResult listed = ListAlbumsAndWait(*services, address);
    if (StopSignal() != 0)
        return kExitDone;
    const QString listFailure = ReportPageFailure(listed.pageFailure);
    const int albums = listed.albums->size();
    if (albums == 0) {
        PrintError(QStringLiteral("corvina-cli: no albums to scan"));
        return kExitMessageShown;
    }

    ScanReport report;
    DownloadRunInput input;
    for (int i = 0; i < albums; ++i)
        input.chosenAlbums.push_back(SelectedAlbum{-1, static_cast<std::uint32_t>(i)});
    input.savePath = savePath.isEmpty() ? InitialSavePath(*services) : savePath;
    input.albums = listed.albums;
    input.owner = listed.owner;
    input.settings = TakeDownloadSettings(services->settings(), listed.owner.site);
    input.scan = &report;
    // A scan asks nothing: an album it cannot read (a private one, a photo
    // list that does not answer) is named below and the rest taken in.
    input.unattended = true;
    DownloadRunResult done;
    {
        DownloadRunController controller(*services);
        controller.onDownloadButton(input);
        WaitStoppingOnSignal([&](std::chrono::milliseconds timeout) { return controller.waitFor(timeout); },
                             [&] { controller.abandonRun(); });
        controller.wait();
        done = controller.lastResult();
    }
    console.endProgress();

    for (const QString& path : report.differ)
        console.printLine(QStringLiteral("size differs: ") + EscapeForTerminal(QDir::toNativeSeparators(path)));
    for (const QString& path : report.gone)
        console.printLine(QStringLiteral("gone: ") + EscapeForTerminal(QDir::toNativeSeparators(path)));
    for (const DownloadTally::Unreadable& u : done.tally.unreadable) {
        const std::optional<AlbumRecord> album = listed.albums->at(static_cast<int>(u.albumIndex));
        console.printLine(QStringLiteral("unreadable: ") + EscapeForTerminal(album ? album->title : QString()) +
                          QStringLiteral("：") + EscapeForTerminal(u.reason));
    }
    console.printLine(QStringLiteral("listed %1, found %2, recorded %3, already known %4, size differs %5, gone %6")
                          .arg(report.listed)
                          .arg(report.found)
                          .arg(report.recorded)
                          .arg(report.known)
                          .arg(report.differ.size())
                          .arg(report.gone.size()));
    if (StopSignal() != 0)
        return kExitDone;
    const QString photoListFailure = ReportPageFailure(done.pageFailure);
    if (LedgerNoticeShown(*services, done.ledgerShortfall))
        return kExitLedgerNotice;
    // The albums it could not read are named above; the scan failed only
    // when it took in none.
    const bool pageFailed = !listFailure.isEmpty() || (!photoListFailure.isEmpty() && done.tally.read.empty());
    return console.messageCount() > 0 || pageFailed ? kExitMessageShown : kExitDone;
}

} // namespace corvina::cli
