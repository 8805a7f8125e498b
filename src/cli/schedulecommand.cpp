#include "schedulecommand.h"

#include "schedule/cronline.h"
#include "schedule/scheduler.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace corvina::cli {

namespace {

void PrintLines(const QStringList& lines)
{
    for (const QString& line : lines) {
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    }
    std::fflush(stdout);
}

} // namespace

int RunWatchSchedule(const CliContext& context, const CommandLine& line)
{
    const int given = (line.isSet("daily") ? 1 : 0) + (line.isSet("every") ? 1 : 0) + (line.isSet("off") ? 1 : 0) +
                      (line.isSet("status") ? 1 : 0);
    if (given != 1)
        return line.usageError(QStringLiteral("give one of --daily, --every, --off and --status"));

    WatchSchedule schedule;
    if (line.isSet("daily")) {
        const std::optional<int> minute = ParseTimeOfDay(line.value("daily"));
        if (!minute)
            return line.usageError(QStringLiteral("--daily needs a time of day HH:MM, 00:00 to 23:59"));
        schedule = WatchSchedule::daily(*minute);
    } else if (line.isSet("every")) {
        QString why;
        const std::optional<int> minutes = ParseEvery(line.value("every"), why);
        if (!minutes)
            return line.usageError(QStringLiteral("--every: ") + why);
        schedule = WatchSchedule::every(*minutes);
    }

    // The scheduled run uses this program folder, whatever the default is then.
    const ScheduledCommand command =
        ScheduledWatchCommand(QCoreApplication::applicationDirPath(), QDir::cleanPath(context.appFolder));

    if (line.isSet("cron")) {
        if (line.isSet("status") || line.isSet("off"))
            return line.usageError(QStringLiteral("--cron goes with --daily or --every"));
        QString why;
        const std::optional<QString> cron = WatchCronLine(schedule, command, why);
        if (!cron) {
            PrintError(QStringLiteral("corvina-cli: ") + why);
            return kExitMessageShown;
        }
        PrintLines({*cron});
        return kExitDone;
    }

    const SchedulePlaces places = DefaultSchedulePlaces();
    if (line.isSet("status")) {
        PrintLines(ScheduleStateLines(ReadWatchSchedule(places)));
        return kExitDone;
    }
    const ScheduleReport report = ApplyWatchSchedule(schedule, command, places);
    if (!report.ok) {
        for (const QString& l : report.lines)
            PrintError(QStringLiteral("corvina-cli: ") + l);
        return kExitMessageShown;
    }
    PrintLines(report.lines);
    return kExitDone;
}

} // namespace corvina::cli
