#include "watchnotify.h"

#include "cliapp.h"
#include "notify/desktopnotifier.h"
#include "runs/watchnotice.h"
#include "state/services.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <chrono>

namespace corvina::cli {

namespace {

// How long a run the timer started waits for a click on its notification.
constexpr std::chrono::minutes kOpenWait{10};

QString WindowProgram()
{
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QStringLiteral("/corvina.exe");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/corvina");
#endif
}

// The window program on the run's record: option is --watch-record (open
// the watch window on it) or --watch-notice (tell it from the tray icon,
// with the notice's text).
bool StartWindow(const QString& appFolder, const char* option, qint64 record, const QStringList& more = {})
{
    return QProcess::startDetached(WindowProgram(),
                                   QStringList{QStringLiteral("--app-folder"), QDir::cleanPath(appFolder),
                                               QString::fromLatin1(option), QString::number(record)} +
                                       more);
}

} // namespace

void TellDesktop(const Services& services, const WatchRunOutcome& outcome, const QString& appFolder)
{
    const std::optional<WatchNotice> notice = NoticeOfWatchRun(outcome, services.programSettings().watchNotify());
    if (!notice)
        return;
#ifdef Q_OS_WIN
    // No notification service on a bus: the window program's tray icon
    // shows it (Windows 10 and 11 as a toast).
    const QString text = notice->summary + QLatin1Char('\n') + notice->lines.join(QLatin1Char('\n'));
    if (!StartWindow(appFolder, "--watch-notice", notice->record, {QStringLiteral("--notice-text"), text}))
        PrintError(QStringLiteral("corvina-cli: the notification could not be shown: no window program ") +
                   QDir::toNativeSeparators(WindowProgram()));
#else
    notify::DesktopNotifier notifier;
    QString why;
    if (!notifier.show(*notice, why)) {
        PrintError(QStringLiteral("corvina-cli: the notification could not be shown: ") + why);
        return;
    }
    // A run on a terminal is seen there; one the timer started waits for
    // the person, who may come to the desktop later.
    if (!qEnvironmentVariableIsSet("INVOCATION_ID"))
        return;
    if (const qint64 record = notifier.waitForOpen(kOpenWait);
        record > 0 && !StartWindow(appFolder, "--watch-record", record))
        PrintError(QStringLiteral("corvina-cli: the window could not be started: ") + WindowProgram());
#endif
}

} // namespace corvina::cli
