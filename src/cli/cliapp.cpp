#include "cliapp.h"

#include "consoleoutput.h"
#include "net/cookiejar.h"
#include "runs/listrun.h"
#include "runs/runthreads.h"
#include "startup/programfolder.h"
#include "startup/startfolders.h"
#include "state/services.h"
#include "stopsignals.h"

#include <QDir>

#include <cstdio>

namespace corvina::cli {

std::unique_ptr<Services> StartCoreState(const CliContext& context, UserInterface& ui, LedgerAccess access)
{
    auto services = std::make_unique<Services>(context.appFolder, context.cookies, &ui);
    if (context.proxy) {
        NetworkSettings network = services->network().settings();
        network.mode = context.proxy->mode;
        network.proxyUrl = context.proxy->proxyUrl;
        services->network().setSettings(network);
    }
    services->settings().loadAndRewrite();
    // Cookies of earlier runs and logins live beside the settings.
    context.cookies.open(services->appFolder() + QString::fromUtf16(kCookieFileName));
    // A ledger that cannot be used is told, and the run goes on without it.
    if (const QString note = services->ledger().open(access); !note.isEmpty())
        PrintError(QStringLiteral("corvina-cli: ") + note);
    services->setReady();
    return services;
}

bool LedgerNoticeShown(const Services& services, const LedgerLoss& shortfall)
{
    const QString lost = shortfall.text();
    if (!lost.isEmpty())
        PrintError(QStringLiteral("corvina-cli: ") + lost);
    return !lost.isEmpty() || !services.ledger().openNote().isEmpty();
}

QString InitialSavePath(const Services& services)
{
    const QString first = services.settings().history(kFolderHistory).value(0);
    if (!first.isEmpty())
        return first;
        // The program folder, unless it is the hidden data folder of an installed
        // program, or on Windows a temporary folder (the program's own folder,
        // started straight out of an archive): then the documents folder's
        // "鹭影", as the window has it. On Linux the command line's program
        // folder is the working directory, which the person chose at the shell.
#ifdef Q_OS_WIN
    const QString temp = QDir::tempPath();
#else
    const QString temp;
#endif
    return InitialSaveFolder(services.appFolder(), temp, DocumentsFolder(), UserDataFolder()).folder;
}

ListRunResult ListAlbumsAndWait(Services& services, const QString& address)
{
    ListRunController controller(services);
    // Without a window there is no sub-kind combo.
    ListRunInput input;
    input.address = address;
    controller.onListButton(input);
    // A stop signal stops the run as the button does during a run; a run
    // that has just ended is left alone (the button would start a new one).
    WaitStoppingOnSignal([&](std::chrono::milliseconds timeout) { return controller.waitFor(timeout); },
                         [&] { controller.requestStop(); });
    controller.wait();
    return controller.lastResult();
}

QString ReportPageFailure(const PageFailure& failure)
{
    const QString text = failure.text();
    if (!text.isEmpty())
        PrintError(QStringLiteral("corvina-cli: ") + text);
    return text;
}

void PrintError(const QString& text)
{
    WriteText(stderr, text + QLatin1Char('\n'));
}

} // namespace corvina::cli
