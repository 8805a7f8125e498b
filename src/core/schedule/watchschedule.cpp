/*
 * Turns typed schedule text into minutes and back into text, and works out the command a timer
 * starts. The two parsers check form and range, so a value they return fits WatchSchedule as it
 * is. TimeOfDayText gives text that ParseTimeOfDay accepts, which reading a daily task back relies
 * on. ScheduledWatchCommand picks the program and sets the launcher flag, from which arguments()
 * decides what to pass.
 */
#include "schedule/watchschedule.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace corvina {

// The hour may have one digit but the minutes need two: "6:30" gives 390, while "6:5" and "24:00"
// give none.
std::optional<int> ParseTimeOfDay(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*([0-9]{1,2}):([0-9]{2})\\s*$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int hours = match.captured(1).toInt();
    const int minutes = match.captured(2).toInt();
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

// Sets why only on failure; on success it keeps what the caller had in it.
std::optional<int> ParseEvery(const QString& text, QString& why)
{
    static const QRegularExpression form(QStringLiteral("^\\s*([0-9]{1,6})\\s*(h|min)\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        why = QStringLiteral("间隔应写成“N h”或“N min”，例如 3h、30min");
        return std::nullopt;
    }
    // Six digits at most, so the count fits before it is turned into minutes.
    const qint64 count = match.captured(1).toLongLong();
    const bool hours = match.captured(2).compare(QLatin1String("h"), Qt::CaseInsensitive) == 0;
    // The limit is put in the unit typed, so 168h and 10080min pass and 169h is refused.
    const qint64 limit = hours ? WatchSchedule::kLongestEvery / 60 : WatchSchedule::kLongestEvery;
    if (count > limit) {
        why = QStringLiteral("间隔最长为%1小时").arg(WatchSchedule::kLongestEvery / 60);
        return std::nullopt;
    }
    const int minutes = static_cast<int>(hours ? count * 60 : count);
    // Zero passes the form and is caught here, as is 4min.
    if (minutes < WatchSchedule::kShortestEvery) {
        why = QStringLiteral("间隔最短为%1分钟").arg(WatchSchedule::kShortestEvery);
        return std::nullopt;
    }
    return minutes;
}

QString TimeOfDayText(int minuteOfDay)
{
    return QStringLiteral("%1:%2")
        .arg(minuteOfDay / 60, 2, 10, QLatin1Char('0'))
        .arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
}

QString WatchScheduleText(const WatchSchedule& schedule)
{
    switch (schedule.kind) {
    case WatchSchedule::Kind::Off:
        return QStringLiteral("关闭");
    case WatchSchedule::Kind::Daily:
        return QStringLiteral("每天 ") + TimeOfDayText(schedule.minuteOfDay);
    case WatchSchedule::Kind::Every:
        // Only whole hours are shown as hours: 180 reads as 3 hours, 90 stays 90 minutes.
        return schedule.everyMinutes % 60 == 0 ? QStringLiteral("每%1小时").arg(schedule.everyMinutes / 60)
                                               : QStringLiteral("每%1分钟").arg(schedule.everyMinutes);
    }
    return {};
}

QStringList ScheduledCommand::arguments() const
{
    QStringList args;
    if (!appFolder.isEmpty())
        args << QStringLiteral("--app-folder") << appFolder;
    if (!launcher)
        args << QStringLiteral("watch") << QStringLiteral("run") << QStringLiteral("--notify");
    return args;
}

ScheduledCommand ScheduledWatchCommand(const QString& programDir, const QString& appFolder)
{
    ScheduledCommand command;
    command.appFolder = appFolder;
    const QDir dir(programDir);
#ifdef Q_OS_WIN
    const QString launcher = dir.absoluteFilePath(QString::fromUtf16(kWatchLauncherName));
    // The file is looked for when the command is made, not when the timer fires. Flag and program
    // must go together, since arguments() leaves out "watch run --notify" for the launcher.
    command.launcher = QFileInfo(launcher).isFile();
    command.program = command.launcher ? launcher : dir.absoluteFilePath(QStringLiteral("corvina-cli.exe"));
#else
    command.program = dir.absoluteFilePath(QStringLiteral("corvina-cli"));
#endif
    return command;
}

} // namespace corvina
