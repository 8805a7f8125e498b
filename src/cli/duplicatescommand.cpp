/*
 * Lists saved pictures that share the same bytes, from the ledger alone. The options are checked
 * first, so a usage error ends the command before StartCoreState opens anything; then each group
 * FindDuplicateGroups returns becomes one line through ConsoleUi, and a ledger notice decides the
 * exit status.
 */
#include "duplicatescommand.h"

#include "consoleui.h"
#include "download/duplicategroups.h"
#include "state/services.h"
#include "text/terminaltext.h"

#include <QDir>

namespace corvina::cli {

namespace {

const QString kUsage = QStringLiteral("usage: corvina-cli [--app-folder DIR] duplicates [--save DIR]");

} // namespace

int RunDuplicatesCommand(const CliContext& context, const QStringList& args)
{
    QString root;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--save") && i + 1 < args.size()) {
            root = QDir(QDir::fromNativeSeparators(args[++i])).absolutePath();
            // A root folder already ends in a slash here. Others gain one, so "/pics" becomes
            // "/pics/", which is no prefix of "/pics2/a.jpg".
            if (!root.endsWith(QLatin1Char('/')))
                root += QLatin1Char('/');
        } else {
            PrintError(QStringLiteral("corvina-cli: unexpected ") + args[i] + QLatin1Char('\n') + kUsage);
            return kExitUsage;
        }
    }

    ConsoleUi ui;
    std::unique_ptr<Services> state = StartCoreState(context, ui, LedgerAccess::ReadOnly);
    for (const DuplicateGroup& group : FindDuplicateGroups(state->ledger(), root)) {
        QStringList fields{QString::number(group.size), QString::number(group.files.size())};
        for (const QString& file : group.files)
            fields << EscapeForTerminal(QDir::toNativeSeparators(file));
        ui.printLine(fields.join(QLatin1Char('\t')));
    }
    return LedgerNoticeShown(*state) ? kExitLedgerNotice : kExitDone;
}

} // namespace corvina::cli
