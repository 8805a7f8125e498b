#include "duplicatescommand.h"

#include "consoleui.h"
#include "download/duplicategroups.h"
#include "state/services.h"
#include "text/terminaltext.h"

#include <QDir>

namespace corvina::cli {

int RunDuplicatesCommand(const CliContext& context, const CommandLine& line)
{
    QString root;
    if (line.isSet("save")) {
        root = QDir(QDir::fromNativeSeparators(line.value("save"))).absolutePath();
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
    }

    ConsoleUi ui;
    std::unique_ptr<Services> services = StartCoreState(context, ui, LedgerAccess::ReadOnly);
    for (const DuplicateGroup& group : FindDuplicateGroups(services->ledger(), root)) {
        QStringList fields{QString::number(group.size), QString::number(group.files.size())};
        for (const QString& file : group.files)
            fields << EscapeForTerminal(QDir::toNativeSeparators(file));
        ui.printLine(fields.join(QLatin1Char('\t')));
    }
    return LedgerNoticeShown(*services) ? kExitLedgerNotice : kExitDone;
}

} // namespace corvina::cli
