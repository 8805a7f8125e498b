#include "listcommand.h"

#include "consoleui.h"
#include "service/servicerequests.h"
#include "state/services.h"
#include "text/terminaltext.h"

namespace corvina::cli {

int RunListCommand(const CliContext& context, const CommandLine& line)
{
    ConsoleUi ui;
    std::unique_ptr<Services> services = StartCoreState(context, ui, LedgerAccess::ReadOnly);
    const ListRunResult listed = ListAlbumsAndWait(*services, line.argument(0));

    const AlbumList& albums = *listed.albums;
    for (int i = 0, n = albums.size(); i < n; ++i) {
        const std::optional<AlbumRecord> album = albums.at(i);
        if (!album)
            continue;
        ui.printLine(QString::asprintf("%04d", i + 1) + QLatin1Char('\t') + EscapeForTerminal(album->title) +
                     QLatin1Char('\t') + AlbumCountText(album->count) + QLatin1Char('\t') +
                     AlbumAccessText(album->access));
    }
    ui.printLine(ui.statusText(StatusLine::Phase));
    // "共0个" alone cannot tell an unreachable service from a member without albums.
    if (!ReportPageFailure(listed.pageFailure).isEmpty())
        return kExitMessageShown;
    return ui.messageCount() > 0 ? kExitMessageShown : kExitDone;
}

} // namespace corvina::cli
