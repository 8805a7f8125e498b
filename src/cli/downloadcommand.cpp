#include "downloadcommand.h"

#include "consoleui.h"
#include "net/cookiejar.h"
#include "runs/downloadrun.h"
#include "runs/loginlapse.h"
#include "service/servicerequests.h"
#include "state/services.h"
#include "stopsignals.h"
#include "text/terminaltext.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cstdio>
#include <unistd.h>

namespace corvina::cli {

namespace {

// Rows are numbered as the list command prints them; a run can hold no
// more albums than this without the list being absurd.
constexpr int kLargestRow = 1'000'000;

struct DownloadOptions {
    QString address;
    std::optional<QString> albums; // none: every album
    QString savePath;
    QString cookies;
    std::optional<Answer> answer; // none: neither --yes nor --no was given
    bool missingOnly = false;
    bool repair = false;
    bool keepReplaced = true;
    std::optional<DuplicateMode> duplicates; // none: the program setting
};

// What the command line holds, or why it cannot be run.
std::optional<DownloadOptions> ReadOptions(const CommandLine& line, QString& why)
{
    DownloadOptions o;
    o.address = line.argument(0);
    if (line.isSet("albums"))
        o.albums = line.value("albums");
    o.savePath = line.value("save");
    o.cookies = line.value("cookies");
    o.missingOnly = line.isSet("missing");
    o.repair = line.isSet("repair");
    o.keepReplaced = !line.isSet("discard-changed");
    if (!o.repair && !o.keepReplaced) {
        why = QStringLiteral("--discard-changed goes with --repair");
        return std::nullopt;
    }
    if (line.isSet("duplicates")) {
        o.duplicates = ParseDuplicateMode(line.value("duplicates"));
        if (!o.duplicates) {
            why = QStringLiteral("--duplicates takes save, skip or link");
            return std::nullopt;
        }
    }
    if (line.isSet("yes") && line.isSet("no")) {
        why = QStringLiteral("--yes and --no exclude each other");
        return std::nullopt;
    }
    if (line.isSet("yes") || line.isSet("no"))
        o.answer = line.isSet("yes") ? Answer::Yes : Answer::No;
    return o;
}

} // namespace

std::optional<std::vector<int>> ParseRowList(const QString& list)
{
    std::vector<int> rows;
    QSet<int> seen;
    auto number = [](const QString& text) -> int {
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok || n < 1 || n > kLargestRow)
            return 0;
        for (QChar c : text)
            if (!c.isDigit() || c.unicode() > 0x7f)
                return 0;
        return n;
    };
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QString t = item.trimmed();
        const qsizetype dash = t.indexOf(QLatin1Char('-'));
        const int first = number(dash < 0 ? t : t.left(dash));
        const int last = dash < 0 ? first : number(t.mid(dash + 1));
        if (first == 0 || last == 0 || last < first)
            return std::nullopt;
        for (int row = first; row <= last; ++row) {
            if (!seen.contains(row)) {
                seen.insert(row);
                rows.push_back(row);
            }
        }
    }
    return rows;
}

namespace {

// Questions take the answer of --yes or --no; without either they are asked
// on the terminal, if there is one. They arrive on the download run's thread
// while the main thread waits for the run, so reading standard input there
// is safe.
void SetUpConsole(ConsoleUi& console, const DownloadOptions& options)
{
    console.setEchoStatus(true);
    console.setYesNoAnswer(options.answer.value_or(Answer::No));
    if (!options.answer && isatty(STDIN_FILENO))
        console.setQuestionInput(stdin);
}

// The chosen albums as grid picks: row n as the list command prints it is
// album n - 1; no rows means every album. Nothing when a row lies beyond
// the list (told on standard error).
std::optional<std::vector<SelectedAlbum>> PicksForRows(const std::optional<std::vector<int>>& rows, int albums)
{
    std::vector<SelectedAlbum> picks;
    if (!rows) {
        for (int i = 0; i < albums; ++i)
            picks.push_back(SelectedAlbum{-1, static_cast<std::uint32_t>(i)});
        return picks;
    }
    for (int row : *rows) {
        if (row > albums) {
            PrintError(QStringLiteral("corvina-cli: no album in row %1 (the list has %2)").arg(row).arg(albums));
            return std::nullopt;
        }
        picks.push_back(SelectedAlbum{-1, static_cast<std::uint32_t>(row - 1)});
    }
    return picks;
}

// Ctrl-C or SIGTERM abandons the run: pictures in flight give up and leave
// no part file, finished ones stay, and no album gets a marker it has not
// earned.
DownloadRunResult DownloadAndWait(Services& services, const DownloadRunInput& input)
{
    DownloadRunController controller(services);
    controller.onDownloadButton(input);
    WaitStoppingOnSignal([&](std::chrono::milliseconds timeout) { return controller.waitFor(timeout); },
                         [&] { controller.abandonRun(); });
    controller.wait();
    return controller.lastResult();
}

} // namespace

int RunDownloadCommand(const CliContext& context, const CommandLine& line)
{
    QString why;
    const std::optional<DownloadOptions> options = ReadOptions(line, why);
    std::optional<std::vector<int>> rows;
    if (options && options->albums) {
        rows = ParseRowList(*options->albums);
        if (!rows)
            why = QStringLiteral("--albums takes row numbers such as 1,3,5-7");
    }
    if (!options || (options->albums && !rows))
        return line.usageError(why);
    if (!options->cookies.isEmpty() && !QFileInfo(options->cookies).isFile())
        return line.usageError(QStringLiteral("no such cookie file: ") + options->cookies);

    ConsoleUi console;
    SetUpConsole(console, *options);
    // The program folder's own cookie file is loaded first, so cookies given
    // with --cookies win over older ones of the same name.
    std::unique_ptr<Services> services = StartCoreState(context, console);
    if (!options->cookies.isEmpty()) {
        const int added = services->cookies().importNetscapeFile(options->cookies);
        console.printLine(QStringLiteral("cookies imported: %1").arg(added < 0 ? 0 : added));
    }

    const ListRunResult listed = ListAlbumsAndWait(*services, options->address);
    if (StopSignal() != 0)
        return kExitDone; // main turns a stop signal into its own status
    const int albums = listed.albums->size();
    const QString listFailure = ReportPageFailure(listed.pageFailure);
    if (albums == 0) {
        PrintError(QStringLiteral("corvina-cli: no albums to download"));
        if (LedgerNoticeShown(*services))
            return kExitLedgerNotice;
        return console.messageCount() > 0 || !listFailure.isEmpty() ? kExitMessageShown : kExitDone;
    }

    DownloadRunInput input;
    std::optional<std::vector<SelectedAlbum>> picks = PicksForRows(rows, albums);
    if (!picks)
        return kExitUsage;
    input.chosenAlbums = std::move(*picks);
    input.savePath = options->savePath.isEmpty() ? InitialSavePath(*services) : options->savePath;
    input.missingOnly = options->missingOnly || options->repair;
    input.repair = options->repair;
    input.keepReplaced = options->keepReplaced;
    input.albums = listed.albums;
    input.owner = listed.owner;
    input.settings = TakeDownloadSettings(services->settings(), listed.owner.site);
    input.duplicates = options->duplicates.value_or(services->programSettings().duplicates());
    input.printPictures = context.printPictures;
    const DownloadRunResult done = DownloadAndWait(*services, input);
    if (StopSignal() != 0)
        return kExitDone;
    if (done.tally.copies > 0)
        console.printLine(
            QStringLiteral("已下载%1张，其中%2张与已保存的图片相同").arg(done.tally.saved).arg(done.tally.copies));

    const QString photoListFailure = ReportPageFailure(done.pageFailure);
    const bool ledgerNotice = LedgerNoticeShown(*services, done.ledgerShortfall);
    if (done.loginLapsed) {
        // What to do is on the status line printed above.
        PrintError(QStringLiteral("corvina-cli: 登录已失效 (exit status 5)"));
        return kExitLoginLapsed;
    }
    if (const std::uint32_t failed = done.failedPictures; failed > 0) {
        for (const PictureFailure& failure : done.failures)
            PrintError(QStringLiteral("corvina-cli: failed: %1: %2")
                           .arg(EscapeForTerminal(QDir::toNativeSeparators(failure.fileName)), failure.reason));
        PrintError(QStringLiteral("corvina-cli: %1 pictures failed").arg(failed));
        return kExitPicturesFailed;
    }
    if (ledgerNotice)
        return kExitLedgerNotice;
    const bool pageFailed = !listFailure.isEmpty() || !photoListFailure.isEmpty();
    return console.messageCount() > 0 || pageFailed ? kExitMessageShown : kExitDone;
}

} // namespace corvina::cli
