/*
 * Writes a watch schedule as a Task Scheduler XML definition and reads the schedule back out of
 * one. WatchTaskXml builds the text from top to bottom, taking the trigger from the schedule and
 * the action from the command, whose arguments pass one by one through WindowsQuoted. Besides the
 * trigger it stores the schedule as plain words in the Source element. ScheduleOfTaskXml reads
 * those words and not the trigger, so both must agree on the prefix and the wording.
 */
#include "schedule/taskxml.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace corvina {

namespace {

const QString kTaskNamespace = QStringLiteral("http://schemas.microsoft.com/windows/2004/02/mit/task");
// The schedule in the task's own words, for reading it back.
const QString kSourcePrefix = QStringLiteral("Corvina watch schedule: ");

// The words must stay readable to ParseTimeOfDay and ParseEvery, or tasks already registered can't
// be read back. Intervals are kept in minutes even for whole hours: 180 gives "every 180min".
QString SourceWords(const WatchSchedule& s)
{
    return s.kind == WatchSchedule::Kind::Daily ? QStringLiteral("daily ") + TimeOfDayText(s.minuteOfDay)
                                                : QStringLiteral("every %1min").arg(s.everyMinutes);
}

// Prints the clock fields of at without converting them, so at has to be in local time already.
QString LocalTime(const QDateTime& at)
{
    // The Task Scheduler takes a time without an offset as the machine's local time.
    return at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

} // namespace

QString WindowsQuoted(const QString& argument)
{
    // Backslashes alone need no quotes, since the parser takes them literally unless a quote
    // follows. An empty argument does need them, or it would vanish from the command line.
    if (!argument.isEmpty() && !argument.contains(QRegularExpression(QStringLiteral("[\\s\"]"))))
        return argument;
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote escaped.
        quoted += QString(c == QLatin1Char('"') ? backslashes * 2 + 1 : backslashes, QLatin1Char('\\'));
        backslashes = 0;
        quoted += c;
    }
    // Before the closing quote, backslashes are doubled too.
    quoted += QString(backslashes * 2, QLatin1Char('\\'));
    return quoted + QLatin1Char('"');
}

QString WatchTaskXml(const WatchSchedule& schedule, const ScheduledCommand& command, const QDateTime& from)
{
    QString xml;
    // The writer appends to xml through this pointer, so the declaration assigned below has to be
    // in place before the first element is written.
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    // schtasks reads the file as UTF-16 (scheduler_win.cpp writes it so).
    xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n");
    w.writeStartElement(QStringLiteral("Task"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
    w.writeDefaultNamespace(kTaskNamespace);

    w.writeStartElement(QStringLiteral("RegistrationInfo"));
    w.writeTextElement(QStringLiteral("Author"), QStringLiteral("Corvina"));
    w.writeTextElement(
        QStringLiteral("Description"),
        QStringLiteral("关注列表的定时检查（%1）：下载关注的会员新增的相册和图片。").arg(WatchScheduleText(schedule)));
    w.writeTextElement(QStringLiteral("Source"), kSourcePrefix + SourceWords(schedule));
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Triggers"));
    if (schedule.kind == WatchSchedule::Kind::Daily) {
        // The date comes from the given start and the time from the schedule: minute 390 starts at
        // 06:30 on that day.
        const QDateTime start(from.date(), QTime(schedule.minuteOfDay / 60, schedule.minuteOfDay % 60));
        w.writeStartElement(QStringLiteral("CalendarTrigger"));
        w.writeTextElement(QStringLiteral("StartBoundary"), LocalTime(start));
        w.writeTextElement(QStringLiteral("Enabled"), QStringLiteral("true"));
        w.writeStartElement(QStringLiteral("ScheduleByDay"));
        w.writeTextElement(QStringLiteral("DaysInterval"), QStringLiteral("1"));
        w.writeEndElement();
        w.writeEndElement();
    } else {
        // Whatever is not Daily lands here, so the caller must not pass an off schedule.
        w.writeStartElement(QStringLiteral("TimeTrigger"));
        w.writeStartElement(QStringLiteral("Repetition"));
        // 180 minutes become PT180M. With no Duration element beside it, the repetition has no
        // end.
        w.writeTextElement(QStringLiteral("Interval"), QStringLiteral("PT%1M").arg(schedule.everyMinutes));
        w.writeTextElement(QStringLiteral("StopAtDurationEnd"), QStringLiteral("false"));
        w.writeEndElement();
        w.writeTextElement(QStringLiteral("StartBoundary"), LocalTime(from));
        w.writeTextElement(QStringLiteral("Enabled"), QStringLiteral("true"));
        w.writeEndElement();
    }
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Principals"));
    w.writeStartElement(QStringLiteral("Principal"));
    // The Context attribute of Actions below names this id; the two must stay equal for the action
    // to run as this principal.
    w.writeAttribute(QStringLiteral("id"), QStringLiteral("Author"));
    // Only while the user is logged on, with the user's own rights: no
    // password is stored.
    w.writeTextElement(QStringLiteral("LogonType"), QStringLiteral("InteractiveToken"));
    w.writeTextElement(QStringLiteral("RunLevel"), QStringLiteral("LeastPrivilege"));
    w.writeEndElement();
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Settings"));
    // A start that falls due while a run is still going is dropped, not queued, so a run longer
    // than the interval doesn't pile up others.
    w.writeTextElement(QStringLiteral("MultipleInstancesPolicy"), QStringLiteral("IgnoreNew"));
    // The scheduler's default for both battery settings is true, so they are written out to let
    // the watch run on a laptop without mains power.
    w.writeTextElement(QStringLiteral("DisallowStartIfOnBatteries"), QStringLiteral("false"));
    w.writeTextElement(QStringLiteral("StopIfGoingOnBatteries"), QStringLiteral("false"));
    w.writeTextElement(QStringLiteral("StartWhenAvailable"), QStringLiteral("true"));
    w.writeTextElement(QStringLiteral("RunOnlyIfNetworkAvailable"), QStringLiteral("false"));
    w.writeTextElement(QStringLiteral("ExecutionTimeLimit"), QStringLiteral("PT12H"));
    w.writeTextElement(QStringLiteral("Enabled"), QStringLiteral("true"));
    w.writeEndElement();

    w.writeStartElement(QStringLiteral("Actions"));
    w.writeAttribute(QStringLiteral("Context"), QStringLiteral("Author"));
    w.writeStartElement(QStringLiteral("Exec"));
    // Windows' separators, whichever system wrote the definition.
    w.writeTextElement(QStringLiteral("Command"),
                       QString(command.program).replace(QLatin1Char('/'), QLatin1Char('\\')));
    QStringList arguments;
    for (const QString& a : command.arguments())
        arguments << WindowsQuoted(a);
    // The list is empty for the launcher with the default program folder; the element is then left
    // out.
    if (!arguments.isEmpty())
        w.writeTextElement(QStringLiteral("Arguments"), arguments.join(QLatin1Char(' ')));
    w.writeEndElement();
    w.writeEndElement();

    w.writeEndElement(); // Task
    w.writeEndDocument();
    return xml;
}

std::optional<WatchSchedule> ScheduleOfTaskXml(const QString& xml)
{
    QXmlStreamReader reader(xml);
    // Malformed XML also ends this loop, because atEnd turns true on a parse error, and the result
    // is then none.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement() || reader.name() != QLatin1String("Source"))
            continue;
        const QString source = reader.readElementText();
        if (!source.startsWith(kSourcePrefix))
            return std::nullopt;
        const QString words = source.mid(kSourcePrefix.size());
        // Both "daily " and "every " are six characters long, hence mid(6): "daily 06:30" leaves
        // "06:30", which gives 390. The parsers check the range again, so an edited value outside
        // it gives none.
        if (words.startsWith(QLatin1String("daily "))) {
            const std::optional<int> minute = ParseTimeOfDay(words.mid(6));
            return minute ? std::optional(WatchSchedule::daily(*minute)) : std::nullopt;
        }
        // ParseEvery wants a place for its reason; nobody is shown it here.
        QString why;
        const std::optional<int> minutes =
            words.startsWith(QLatin1String("every ")) ? ParseEvery(words.mid(6), why) : std::nullopt;
        return minutes ? std::optional(WatchSchedule::every(*minutes)) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace corvina
