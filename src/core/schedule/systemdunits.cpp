/*
 * Writes the text of the systemd service and timer units and reads the schedule back from the
 * timer's text. Both units open with kWrittenByLine, by which a file is later known as the
 * program's own. The timer also carries the schedule as a comment line: WatchTimerText writes it
 * through ScheduleWords, and ScheduleOfTimer parses that line instead of the systemd timing. The
 * words and the pattern must therefore change together.
 */
#include "schedule/systemdunits.h"

#include <QRegularExpression>
#include <QStringList>

namespace corvina {

namespace {

// The line the timer keeps its schedule in, for reading it back.
const QString kScheduleLine = QStringLiteral("# Schedule: ");

// An interval stays in minutes whatever its size, so 120 is "every 120min"; the pattern in
// ScheduleOfTimer knows no other unit.
QString ScheduleWords(const WatchSchedule& s)
{
    return s.kind == WatchSchedule::Kind::Daily ? QStringLiteral("daily ") + TimeOfDayText(s.minuteOfDay)
                                                : QStringLiteral("every %1min").arg(s.everyMinutes);
}

// A line break in a word would end the ExecStart= line and let the rest be read as another
// directive.
bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

} // namespace

// Quotes one word for ExecStart=. Each special character gets a prefix and is then added itself:
// a"b becomes "a\"b", and 50% becomes "50%%". A dollar sign is doubled in arguments only.
QString SystemdQuoted(const QString& word, bool executable)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : word) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%') || (c == QLatin1Char('$') && !executable))
            quoted += c; // "%%" and "$$" stand for the character itself; no variable is put into the program's path
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// Refuses what quoting cannot carry before any text is built; why is set only on a refusal.
std::optional<QString> WatchServiceText(const ScheduledCommand& command, QString& why)
{
    QStringList words{command.program};
    words += command.arguments();
    for (const QString& word : words) {
        if (HasControlCharacter(word)) {
            why = QStringLiteral("路径中有控制字符，无法写入定时任务：") + word.toHtmlEscaped();
            return std::nullopt;
        }
    }
    // systemd refuses a program path with a quote or a backslash in it.
    if (command.program.contains(QRegularExpression(QStringLiteral("[\"'\\\\]")))) {
        why = QStringLiteral("程序的路径中有引号或反斜杠，systemd 无法运行它：") + command.program;
        return std::nullopt;
    }
    QStringList quoted;
    // quoted is empty only for the first word, so just the program's path is quoted as the
    // executable.
    for (const QString& word : words)
        quoted << SystemdQuoted(word, quoted.isEmpty());
    return QString::fromUtf16(kWrittenByLine) +
           QStringLiteral("\n[Unit]\n"
                          "Description=Corvina: fetch what the watched members added\n"
                          "\n"
                          "[Service]\n"
                          "Type=oneshot\n"
                          "# The run's exit status is the unit's result in the journal: 3 some pictures\n"
                          "# failed, 5 the login lapsed, 6 no member could be read.\n"
                          "ExecStart=") +
           quoted.join(QLatin1Char(' ')) + QLatin1Char('\n');
}

// Chooses calendar events where the interval divides an hour or a day, so that runs fall on fixed
// clock times: 15 gives *:00/15:00 and 120 gives 00/2:00:00. An interval such as 90 fits neither
// and is counted with monotonic timers.
QString WatchTimerText(const WatchSchedule& s)
{
    QString timing;
    if (s.kind == WatchSchedule::Kind::Daily) {
        timing = QStringLiteral("OnCalendar=*-*-* %1:00\n").arg(TimeOfDayText(s.minuteOfDay));
    } else if (s.everyMinutes < 60 && 60 % s.everyMinutes == 0) {
        timing = QStringLiteral("OnCalendar=*-*-* *:00/%1:00\n").arg(s.everyMinutes);
    } else if (s.everyMinutes % 60 == 0 && s.everyMinutes <= 24 * 60 && (24 * 60) % s.everyMinutes == 0) {
        timing = QStringLiteral("OnCalendar=*-*-* 00/%1:00:00\n").arg(s.everyMinutes / 60);
    } else {
        // No calendar event repeats at this interval: counted from the
        // login and from the last run (Persistent= has no say here).
        timing = QStringLiteral("OnStartupSec=%1min\nOnUnitActiveSec=%1min\n").arg(s.everyMinutes);
    }
    // The marker has to be the first line and the schedule a whole line of its own, since the
    // readers match them that way.
    return QString::fromUtf16(kWrittenByLine) + QLatin1Char('\n') + kScheduleLine + ScheduleWords(s) +
           QStringLiteral("\n[Unit]\n"
                          "Description=Corvina: the watch run, %1\n"
                          "\n"
                          "[Timer]\n")
               .arg(ScheduleWords(s)) +
           timing +
           QStringLiteral("Persistent=true\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=timers.target\n");
}

// Timing edited by hand under [Timer] goes unseen here, because only the comment line is read. A
// missing marker, a missing line or a value out of range gives none.
std::optional<WatchSchedule> ScheduleOfTimer(const QString& text)
{
    if (!text.startsWith(QString::fromUtf16(kWrittenByLine)))
        return std::nullopt;
    // MultilineOption lets ^ and $ match at each line, as the schedule stands below the first one.
    static const QRegularExpression line(QStringLiteral("^# Schedule: (?:daily ([0-9:]+)|every ([0-9]+)min)$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Group 1 is filled only by the daily form; otherwise group 2 holds the minutes.
    if (match.capturedLength(1) > 0) {
        const std::optional<int> minute = ParseTimeOfDay(match.captured(1));
        return minute ? std::optional(WatchSchedule::daily(*minute)) : std::nullopt;
    }
    // Six digits at most, 999999, fit an int, so toInt cannot overflow on a long number.
    const int minutes = match.captured(2).left(6).toInt();
    // The file may have been edited, so the limits are checked before a schedule is made of the
    // number.
    if (minutes < WatchSchedule::kShortestEvery || minutes > WatchSchedule::kLongestEvery)
        return std::nullopt;
    return WatchSchedule::every(minutes);
}

} // namespace corvina
