#include "statuscommand.h"

#include "consoleui.h"
#include "downloadcommand.h"
#include "ledger/ledger.h"
#include "service/servicerequests.h"
#include "state/albumledger.h"
#include "state/services.h"
#include "state/verifyfiles.h"
#include "stopsignals.h"
#include "text/terminaltext.h"

#include <QDir>

#include <algorithm>
#include <unistd.h>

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

    std::optional<std::vector<int>> rows;
    if (line.isSet("albums")) {
        rows = ParseRowList(line.value("albums"));
        if (!rows)
            return line.usageError(QStringLiteral("--albums takes row numbers such as 1,3,5-7"));
    }
    const bool verify = line.isSet("verify");

    ConsoleUi ui;
    // The whole file's check goes on the ledger's checker thread while the
    // album list is read; a damaged file is told (the ledger's notice) and
    // read no further, as one found damaged at the open.
    ui.setProgressInPlace(verify && isatty(STDERR_FILENO) != 0);
    std::unique_ptr<Services> services = StartCoreState(context, ui, LedgerAccess::ReadOnly);
    if (verify)
        services->ledger().beginVerify();
    const ListRunResult listed = ListAlbumsAndWait(*services, address);
    // A damaged ledger is written to no more: the files are not looked at.
    const bool sound = !verify || services->ledger().verify().isEmpty();

    const AlbumList& albums = *listed.albums;
    const auto chosen = [&](int i) { return !rows || std::find(rows->begin(), rows->end(), i + 1) != rows->end(); };
    if (verify && sound) {
        AlbumList picked;
        for (int i = 0, n = albums.size(); i < n; ++i)
            if (const std::optional<AlbumRecord> album = albums.at(i); album && chosen(i))
                picked.append(*album);
        // The look at the pictures' bytes keeps what it finds: through a
        // connection that may write, opened once the file was found sound.
        Ledger writer(services->ledger().path());
        const QString note = writer.open(LedgerAccess::ReadWrite);
        if (!note.isEmpty())
            PrintError(QStringLiteral("corvina-cli: ") + note);
        const VerifyReport report = VerifySavedFiles(services->ledger(), writer, picked, listed.owner, saveRoot, ui,
                                                     [] { return StopSignal() != 0; });
        ui.endProgress();
        PrintError(
            QStringLiteral("已核对%1张（%2 MB），其中%3张已修改%4")
                .arg(report.read)
                .arg(report.bytes / (1024 * 1024))
                .arg(report.changed)
                .arg(report.unreadable > 0 ? QStringLiteral("，%1张无法读取").arg(report.unreadable) : QString()));
    }
    const std::vector<AlbumStatus> statuses = ListedAlbumStatuses(services->ledger(), albums, listed.owner, saveRoot);
    for (int i = 0, n = albums.size(); i < n && i < static_cast<int>(statuses.size()); ++i) {
        const std::optional<AlbumRecord> album = albums.at(i);
        if (!album || !chosen(i))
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
