// corvina-cli: the core without a window. Global options come before the
// command; each command parses the rest of the line itself.

#include "cliapp.h"
#include "consoleoutput.h"
#include "downloadcommand.h"
#include "duplicatescommand.h"
#include "listcommand.h"
#include "net/cookiejar.h"
#include "scancommand.h"
#include "startup/programfolder.h"
#include "statuscommand.h"
#include "stopsignals.h"
#include "watchcommand.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

using corvina::cli::CliContext;

// One command as main and the usage text see it. main compares name exactly, so "List" is unknown,
// and hands run what follows the name; run returns the exit status, which main replaces when a
// stop signal came.
struct Command {
    const char* name;
    const char* usage; // the part after "corvina-cli [--app-folder DIR] "
    int (*run)(const CliContext&, const QStringList&);
};

// One entry per command.
const Command kCommands[] = {
    {"list", "list ADDRESS", &corvina::cli::RunListCommand},
    {"download",
     "download ADDRESS [--albums LIST] [--save DIR] [--yes|--no] [--cookies FILE] [--missing]"
     " [--duplicates save|skip|link]",
     &corvina::cli::RunDownloadCommand},
    {"status", "status ADDRESS [--save DIR]", &corvina::cli::RunStatusCommand},
    {"duplicates", "duplicates [--save DIR]", &corvina::cli::RunDuplicatesCommand},
    {"scan", "scan ADDRESS [--save DIR]", &corvina::cli::RunScanCommand},
    {"watch", "watch add ADDRESS [--save DIR] | remove ADDRESS | list | check | run", &corvina::cli::RunWatchCommand},
};

// Lists the commands from kCommands, so a new entry shows up here by itself, while the notes below
// are written by hand. text is still empty for the first entry only, which gets "usage:"; the
// others get six spaces, the same width, so the names line up.
QString usageText()
{
    QString text;
    for (const Command& c : kCommands)
        text +=
            QStringLiteral("%1 corvina-cli [--app-folder DIR] %2\n")
                .arg(text.isEmpty() ? QStringLiteral("usage:") : QStringLiteral("      "), QString::fromUtf8(c.usage));
    // Starts a new line at the description column, so that each line of the default folder help
    // lines up under the --app-folder text.
    const QString indent = QStringLiteral("\n                    ");
    text += QStringLiteral("\n"
                           "  --app-folder DIR  program folder holding soft.dat and the extension INI") +
            indent + corvina::DefaultProgramFolderHelp().replace(QLatin1Char('\n'), indent) +
            QStringLiteral("\n"
                           "  --help            show this text\n"
                           "  --missing         download: fetch only what the album ledger finds missing\n"
                           "  --duplicates M    download: a picture whose bytes are already saved under\n"
                           "                    the save path is saved all the same (save), not written\n"
                           "                    (skip) or a hard link to the saved file (link); default:\n"
                           "                    Duplicates in corvina.ini\n"
                           "  duplicates        one line per group of identical saved pictures: size,\n"
                           "                    number of files, each path (tab-separated)\n"
                           "  scan              takes the files of a folder filled before the ledger (or\n"
                           "                    by another copy) into the ledger, downloading nothing\n"
                           "  status            per album: service count, saved count and complete, none,\n"
                           "                    missing N and/or new N, from the ledger and the files\n"
                           "  watch             watched members in the ledger: check prints address, new\n"
                           "                    albums and new pictures per member (exit 1 when one could\n"
                           "                    not be read); run also fetches what is new\n"
                           "\n"
                           "Exit status: 0 the run completed without a message, 1 a message was shown or\n"
                           "a page could not be read, 2 usage error, 3 some pictures failed to download,\n"
                           "4 the album ledger printed a notice (it could not be used as asked, or could\n"
                           "not record some pictures: they are saved, and --missing fetches them again),\n"
                           "130 or 143 stopped by Ctrl-C or SIGTERM (the run stops, no part file stays).\n");
    return text;
}

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

// Returns the status as well as printing, so main can leave with it in one statement. The reason
// comes first, and all of it goes to standard error, so standard output stays empty for a script.
int usageError(const QString& why)
{
    print(stderr, QStringLiteral("corvina-cli: ") + why + QLatin1Char('\n') + usageText());
    return corvina::cli::kExitUsage;
}

} // namespace

// Reads the global options, finds the command, settles the program folder and runs the command
// with a jar and stop handling in place. The returns before that point save no cookies.
int main(int argc, char** argv)
{
    corvina::cli::PrepareConsoleOutput();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf16(corvina::kApplicationName));
    QStringList args = QCoreApplication::arguments().mid(1);

    QString appFolder; // empty: the default program folder
    // Stops at the first word without "--", so a global option after the command goes to the
    // command instead: "list --app-folder /x" reaches RunListCommand with two arguments and ends
    // as a usage error.
    while (!args.isEmpty() && args.front().startsWith(QLatin1String("--"))) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--help")) {
            print(stdout, usageText());
            return corvina::cli::kExitDone;
        }
        if (option == QLatin1String("--app-folder")) {
            if (args.isEmpty())
                return usageError(QStringLiteral("--app-folder needs a folder"));
            appFolder = args.takeFirst();
            // An empty value fails here too, so an empty appFolder below means that the option was
            // not given.
            if (!QFileInfo(appFolder).isDir())
                return usageError(QStringLiteral("no such folder: ") + appFolder);
            continue;
        }
        return usageError(QStringLiteral("unknown option ") + option);
    }
    if (args.isEmpty())
        return usageError(QStringLiteral("no command"));

    const QString name = args.takeFirst();
    for (const Command& c : kCommands) {
        if (name != QLatin1String(c.name))
            continue;
        // Tested before the folder is looked at, so help appears even when the program folder has
        // a fault. It wins over the command's own parsing: "download --save --help" shows this
        // text.
        if (args.contains(QLatin1String("--help"))) {
            print(stdout, usageText());
            return corvina::cli::kExitDone;
        }
        const corvina::ProgramFolderChoice folder = corvina::ProgramFolder(appFolder);
        if (folder.fault) {
            // One line naming what is wrong, before any file is touched.
            print(stderr, QStringLiteral("corvina-cli: ") + corvina::ConsoleText(*folder.fault) + QLatin1Char('\n'));
            return corvina::cli::kExitMessageShown;
        }
        // The one jar of this command: every exchange of its runs uses it.
        corvina::CookieJar cookies;
        // Holds a reference to cookies, so the jar is declared first and must outlive the run.
        const CliContext context{folder.folder, cookies};
        corvina::cli::InstallStopSignals();
        // Kept, not returned at once, because the jar still has to be saved and a stop signal may
        // replace it.
        const int status = c.run(context, args);
        // Keep what the run's exchanges and --cookies brought for the next
        // run, a stopped run's too.
        cookies.save();
        // A stop wins over the command's status, which may be 0: RunDownloadCommand returns
        // kExitDone when stopped. Signal 2 (SIGINT) gives 128 + 2 = 130 and 15 (SIGTERM) gives
        // 143.
        if (const int signal = corvina::cli::StopSignal(); signal != 0) {
            print(stderr, QStringLiteral("corvina-cli: stopped by signal %1\n").arg(signal));
            return 128 + signal;
        }
        return status;
    }
    // Reached only when no entry matched, as a matching one returns inside the loop.
    return usageError(QStringLiteral("unknown command ") + name);
}
