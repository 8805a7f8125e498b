// What corvina-cli does from its arguments to its exit status.

#include "climain.h"

#include "cliapp.h"
#include "commandline.h"
#include "consoleoutput.h"
#include "net/cookiejar.h"
#include "startup/programfolder.h"
#include "stopsignals.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

void print(std::FILE* stream, const QString& text)
{
    corvina::cli::WriteText(stream, text);
}

} // namespace

namespace corvina::cli {

int RunCli(int argc, char** argv, const CliRunOptions& options)
{
    corvina::cli::PrepareConsoleOutput();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromUtf16(corvina::kApplicationName));

    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (options.scheduledWatch) {
        if (!arguments.isEmpty() && !(arguments.size() == 2 && arguments[0] == QLatin1String("--app-folder"))) {
            print(stderr, QStringLiteral("corvina-watch: runs \"watch run --notify\"; it takes --app-folder DIR and "
                                         "nothing else\n"));
            return corvina::cli::kExitUsage;
        }
        arguments << QStringLiteral("watch") << QStringLiteral("run") << QStringLiteral("--notify");
    }
    const std::variant<int, corvina::cli::CommandToRun> read = corvina::cli::ReadCommandLine(arguments);
    if (const int* status = std::get_if<int>(&read))
        return *status;
    const corvina::cli::CommandToRun& toRun = std::get<corvina::cli::CommandToRun>(read);

    const corvina::ProgramFolderChoice folder = corvina::ProgramFolder(toRun.appFolder);
    if (folder.fault) {
        // One line naming what is wrong, before any file is touched.
        print(stderr, QStringLiteral("corvina-cli: ") + corvina::ConsoleText(*folder.fault) + QLatin1Char('\n'));
        return corvina::cli::kExitMessageShown;
    }
    if (options.outputToLog)
        corvina::cli::SendOutputTo(QDir(folder.folder).filePath(QString::fromLatin1(kWatchRunLog)));
    // The one jar of this command: every exchange of its runs uses it.
    corvina::CookieJar cookies;
    std::optional<corvina::NetworkSettings> proxy;
    if (toRun.line.isSet("proxy")) {
        proxy = corvina::ParseProxySetting(toRun.line.value("proxy"));
        if (!proxy)
            return toRun.line.usageError(QStringLiteral("--proxy takes system, none or a proxy address such as "
                                                        "http://host:port"));
    }
    corvina::cli::CliContext context{folder.folder, cookies, proxy};
    context.printPictures = options.printPictures;
    corvina::cli::InstallStopSignals();
    const int status = toRun.line.command().run(context, toRun.line);
    // Keep what the run's exchanges and --cookies brought for the next
    // run, a stopped run's too.
    cookies.save();
    if (const int signal = corvina::cli::StopSignal(); signal != 0) {
        print(stderr, QStringLiteral("corvina-cli: stopped by signal %1\n").arg(signal));
        return 128 + signal;
    }
    return status;
}

} // namespace corvina::cli
