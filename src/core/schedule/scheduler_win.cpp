/*
 * Keeps the scheduled watch as one Task Scheduler task, reached only through schtasks. QueryXml
 * comes first in both applying and reading: its three answers (a definition, empty for no task,
 * none for untold) steer everything after. A task counts as the program's when ScheduleOfTaskXml
 * can read a schedule from its definition. Creating goes through a temporary XML file, and reading
 * back adds the next run and last result from a second, CSV query.
 */
#include "schedule/scheduler.h"

#include "schedule/schedulerprogram.h"
#include "schedule/taskxml.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

#include <utility>

namespace corvina {

namespace {

using Ran = ProgramRun;

Ran Schtasks(const SchedulePlaces& places, const QStringList& args)
{
    return RunSchedulerProgram(places.schtasks, args);
}

QString TaskName()
{
    return QString::fromUtf16(kWatchTaskName);
}

// The task's definition as the Task Scheduler keeps it; empty when there is
// none; none when schtasks ended well but told nothing (Wine's, which has
// no /Query and says so only on its debug channel).
std::optional<QString> QueryXml(const SchedulePlaces& places)
{
    const Ran query =
        Schtasks(places, {QStringLiteral("/Query"), QStringLiteral("/TN"), TaskName(), QStringLiteral("/XML")});
    // Any failed query counts as no task, including one where schtasks was not found or did not
    // end in time.
    if (!query.ok)
        return QString();
    if (query.out.trimmed().isEmpty())
        return std::nullopt;
    return query.out;
}

// One CSV line's fields ("a","b",...).
QStringList CsvFields(const QString& line)
{
    // Commas inside quotes stay in the field: "a,b","c" gives a,b and c. The quotes themselves are
    // dropped, and the last field is added after the loop because no comma follows it. An empty
    // line gives one empty field.
    QStringList fields;
    QString field;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted)
            fields << std::exchange(field, QString());
        else
            field += c;
    }
    fields << field;
    return fields;
}

} // namespace

SchedulePlaces DefaultSchedulePlaces()
{
    SchedulePlaces places;
    places.schtasks = QStandardPaths::findExecutable(QStringLiteral("schtasks"));
    return places;
}

ScheduleReport ApplyWatchSchedule(const WatchSchedule& schedule, const ScheduledCommand& command,
                                  const SchedulePlaces& places)
{
    // Untold (no /Query): the task of that name in the program's own task
    // folder is taken for the program's.
    const std::optional<QString> queried = QueryXml(places);
    const QString existing = queried.value_or(QString());
    const bool ours = !existing.isEmpty() && ScheduleOfTaskXml(existing).has_value();
    // Tested before both the off and the create branch, as /F below would delete or replace a
    // foreign task without asking.
    if (!existing.isEmpty() && !ours)
        return {false, {QStringLiteral("任务计划程序中的任务 %1 不是本程序建立的，未改动它。").arg(TaskName())}};

    if (schedule.kind == WatchSchedule::Kind::Off) {
        // Only a query that answered can prove the task absent; when it told nothing, the deletion
        // is tried anyway.
        if (queried && existing.isEmpty())
            return {true, {QStringLiteral("定时检查本来就是关闭的。")}};
        const Ran removed =
            Schtasks(places, {QStringLiteral("/Delete"), QStringLiteral("/TN"), TaskName(), QStringLiteral("/F")});
        // With an untold query, a failed deletion is taken to mean that there was no task.
        if (!removed.ok && !queried)
            return {true, {QStringLiteral("定时检查本来就是关闭的。")}};
        if (!removed.ok)
            return {false, {QStringLiteral("无法删除任务 %1：%2").arg(TaskName(), removed.err)}};
        return {true, {QStringLiteral("定时检查已关闭。")}};
    }

    // The folder and the XML in it are removed when this function returns; schtasks is waited for
    // before that, so the file is there while it reads.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {false, {QStringLiteral("无法建立临时文件夹（%1）。").arg(folder.errorString())}};
    const QString path = folder.filePath(QStringLiteral("corvina-watch.xml"));
    QFile file(path);
    // schtasks reads the definition as UTF-16 with its byte order mark.
    const QString xml = WatchTaskXml(schedule, command, QDateTime::currentDateTime());
    // The length is given because the two bytes are data, not text; they mark little-endian
    // UTF-16, the order in which utf16() lies in memory on Windows.
    QByteArray bytes("\xff\xfe", 2);
    // size() counts 16-bit units, so 100 units are 200 bytes.
    bytes.append(reinterpret_cast<const char*>(xml.utf16()), xml.size() * 2);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return {false, {QStringLiteral("无法写入 %1。").arg(path)}};
    }
    // Closing writes out what QFile still buffers; schtasks could otherwise find an incomplete
    // file.
    file.close();
    // /F replaces the program's earlier task without the question schtasks would ask, which nobody
    // is there to answer.
    const Ran created =
        Schtasks(places, {QStringLiteral("/Create"), QStringLiteral("/TN"), TaskName(), QStringLiteral("/XML"),
                          QDir::toNativeSeparators(path), QStringLiteral("/F")});
    if (!created.ok)
        return {false,
                {QStringLiteral("任务计划程序未能建立任务：") + (created.err.isEmpty() ? created.out : created.err)}};
    return {
        true,
        {QStringLiteral("定时检查：%1，运行 %2 %3。")
             .arg(WatchScheduleText(schedule), QDir::toNativeSeparators(command.program),
                  command.arguments().join(QLatin1Char(' '))),
         QStringLiteral("已在任务计划程序中建立任务 %1（仅在登录时运行，错过的运行会尽快补上）。").arg(TaskName())}};
}

// Three early ends: untold sets unknown, no task leaves the default state, and a task without a
// readable schedule gets only a note.
ScheduleState ReadWatchSchedule(const SchedulePlaces& places)
{
    ScheduleState state;
    const std::optional<QString> queried = QueryXml(places);
    if (!queried) {
        state.unknown = true;
        state.notes
            << QStringLiteral("任务计划程序没有给出任务 %1 的定义（它的 schtasks 不支持 /Query）。").arg(TaskName());
        return state;
    }
    const QString xml = *queried;
    if (xml.isEmpty())
        return state;
    state.schedule = ScheduleOfTaskXml(xml);
    if (!state.schedule) {
        state.notes << QStringLiteral("任务 %1 不是本程序建立的。").arg(TaskName());
        return state;
    }
    // Looks through the whole definition, so a disabled trigger counts the same as a disabled
    // task.
    state.enabled = !xml.contains(QStringLiteral("<Enabled>false</Enabled>"));
    // The verbose CSV row: its columns keep their places in every language
    // (2 next run time, 6 last result).
    const Ran row =
        Schtasks(places, {QStringLiteral("/Query"), QStringLiteral("/TN"), TaskName(), QStringLiteral("/FO"),
                          QStringLiteral("CSV"), QStringLiteral("/V"), QStringLiteral("/NH")});
    // Only the first row is used; the inner trim drops leading line breaks, the outer one the
    // carriage return left at the row's end.
    const QStringList fields = CsvFields(row.out.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed());
    // Index 6 needs at least seven fields; with fewer, or a failed query, both texts stay empty
    // while the schedule is still reported.
    if (row.ok && fields.size() > 6) {
        state.nextRun = fields[2];
        state.lastResult = QStringLiteral("退出状态 %1").arg(fields[6]);
    }
    return state;
}

} // namespace corvina
