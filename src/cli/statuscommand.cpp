#include "statuscommand.h"

#include "consoleui.h"
#include "service/servicerequests.h"
#include "state/albumledger.h"
#include "state/services.h"
#include "text/terminaltext.h"

#include <QDir>

namespace corvina::cli {

int RunStatusCommand(const CliContext& context, const CommandLine& line)
{
    const QString address = line.argument(0);
    QString saveRoot;
    if (line.isSet("save")) {
        saveRoot = QDir(line.value("save")).absolutePath();
        if (!saveRoot.endsWith(QLatin1Char('/')))
            saveRoot += QLatin1Char('/');
    }

    ConsoleUi ui;
    std::unique_ptr<Services> services = StartCoreState(context, ui, LedgerAccess::ReadOnly);
    // The whole file's check goes on the ledger's checker thread while the
    // album list is read; a damaged file is told (the ledger's notice) and
    // read no further, as one found damaged at the open.
    const bool verify = line.isSet("verify");
    if (verify)
        services->ledger().beginVerify();
    const ListRunResult listed = ListAlbumsAndWait(*services, address);
    if (verify)
        services->ledger().verify();

    const AlbumList& albums = *listed.albums;
    const std::vector<AlbumStatus> statuses = ListedAlbumStatuses(services->ledger(), albums, listed.owner, saveRoot);
    for (int i = 0, n = albums.size(); i < n && i < static_cast<int>(statuses.size()); ++i) {
        const std::optional<AlbumRecord> album = albums.at(i);
        if (!album)
            continue;
        const AlbumStatus& status = statuses[static_cast<std::size_t>(i)];
        const QString count = album->count < 0 ? AlbumCountText(album->count) : QString::number(album->count);
        ui.printLine(QString::asprintf("%04d", i + 1) + QLatin1Char('\t') + EscapeForTerminal(album->title) +
                     QLatin1Char('\t') + count + QLatin1Char('\t') + QString::number(status.saved) + QLatin1Char('\t') +
                     StatusWords(status));
    }
    const QString failure = ReportPageFailure(listed.pageFailure);
    // What the ledger could not show makes the rows above uncertain.
    if (LedgerNoticeShown(*services))
        return kExitLedgerNotice;
    return ui.messageCount() > 0 || !failure.isEmpty() ? kExitMessageShown : kExitDone;
}

} // namespace corvina::cli
