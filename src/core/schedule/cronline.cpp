/*
 * Turns a schedule and a command into one crontab line. WatchCronLine refuses control characters
 * first, then forms the five time fields from the schedule, then appends the program and its
 * arguments, each passed through CronQuoted. A refusal returns none and leaves the reason in why.
 */
#include "schedule/cronline.h"

namespace corvina {

QString CronQuoted(const QString& word)
{
    QString quoted = QStringLiteral("'");
    for (const QChar c : word) {
        // A single quote cannot stand inside single quotes: the word is closed, an escaped quote
        // added and the word opened again, so it's becomes 'it'\''s'.
        if (c == QLatin1Char('\''))
            quoted += QStringLiteral("'\\''");
        else if (c == QLatin1Char('%'))
            quoted += QStringLiteral("\\%");
        else
            quoted += c;
    }
    return quoted + QLatin1Char('\'');
}

std::optional<QString> WatchCronLine(const WatchSchedule& s, const ScheduledCommand& command, QString& why)
{
    for (const QChar c : command.program + command.appFolder) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            why = QStringLiteral("路径中有控制字符，无法写成 crontab 的一行");
            return std::nullopt;
        }
    }
    QString when;
    switch (s.kind) {
    case WatchSchedule::Kind::Off:
        why = QStringLiteral("定时检查已关闭");
        return std::nullopt;
    case WatchSchedule::Kind::Daily:
        // Minute first, then hour: minuteOfDay 510 gives "30 8 * * *".
        when = QStringLiteral("%1 %2 * * *").arg(s.minuteOfDay % 60).arg(s.minuteOfDay / 60);
        break;
    case WatchSchedule::Kind::Every:
        if (s.everyMinutes < 60 && 60 % s.everyMinutes == 0) {
            when = QStringLiteral("*/%1 * * * *").arg(s.everyMinutes);
        } else if (s.everyMinutes % 60 == 0 && s.everyMinutes <= 24 * 60 && (24 * 60) % s.everyMinutes == 0) {
            when = s.everyMinutes == 24 * 60 ? QStringLiteral("0 0 * * *")
                                             : QStringLiteral("0 */%1 * * *").arg(s.everyMinutes / 60);
        } else {
            why = QStringLiteral("cron 只能按整除一小时或一天的间隔运行（例如 15min、2h、6h）");
            return std::nullopt;
        }
        break;
    }
    QString line = when + QLatin1Char(' ') + CronQuoted(command.program);
    for (const QString& a : command.arguments())
        line += QLatin1Char(' ') + CronQuoted(a);
    return line;
}

} // namespace corvina
