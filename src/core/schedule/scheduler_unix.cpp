/*
 * Keeps the scheduled watch as a service and a timer file in the user's unit folder and drives
 * systemctl --user when a user instance answers. Applying, turning off and reading back all derive
 * their paths from PathsIn and ask OwnerOf before touching or believing a unit file; ownership
 * rests on the file's first line. Without a user instance, the link in timers.target.wants alone
 * carries the enabled state, and OurLink decides whether that link may be removed or counted.
 * Nothing is cached between calls: the files and systemd hold the state.
 */
#include "schedule/scheduler.h"

#include "schedule/schedulerprogram.h"
#include "schedule/systemdunits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace corvina {

namespace {

using Ran = ProgramRun;

// With no systemctl found the program is empty and the run comes back not ok, so callers take the
// same path as when no user instance answers.
Ran Systemctl(const SchedulePlaces& places, QStringList args)
{
    args.prepend(QStringLiteral("--user"));
    return RunSchedulerProgram(places.systemctl, args);
}

// A user instance of systemd answers on its bus.
bool UserInstanceRuns(const SchedulePlaces& places)
{
    return Systemctl(places, {QStringLiteral("show-environment")}).ok;
}

enum class Owner { Missing, Ours, Foreign };

// Foreign is the answer in doubt: a file that cannot be opened counts as foreign, so it is neither
// overwritten nor removed.
Owner OwnerOf(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one; isSymLink() keeps such a link from
    // passing as a free place.
    if (!info.exists() && !info.isSymLink())
        return Owner::Missing;
    // A link is foreign even when it leads to a file with our first line, because the file behind
    // it may be kept elsewhere.
    if (info.isSymLink() || !info.isFile())
        return Owner::Foreign;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Owner::Foreign;
    const QString first = QString::fromUtf8(file.readLine()).trimmed();
    return first == QString::fromUtf16(kWrittenByLine) ? Owner::Ours : Owner::Foreign;
}

// A file that cannot be opened reads as empty text, in which ScheduleOfTimer finds no schedule.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write leaves
// the former unit file whole.
bool WriteText(const QString& path, const QString& text, QString& why)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        why = file.errorString();
        return false;
    }
    return true;
}

struct UnitPaths {
    QString service;
    QString timer;
    QString wantsFolder;
    QString wantsLink; // what "systemctl --user enable" makes
};

// cleanPath drops a trailing slash, so "/a/user/" and "/a/user" give the same paths; OurLink
// compares paths as text and depends on that.
UnitPaths PathsIn(const QString& folder)
{
    const QString base = QDir::cleanPath(folder) + QLatin1Char('/');
    return {base + QString::fromUtf16(kWatchServiceUnit), base + QString::fromUtf16(kWatchTimerUnit),
            base + QStringLiteral("timers.target.wants"),
            base + QStringLiteral("timers.target.wants/") + QString::fromUtf16(kWatchTimerUnit)};
}

// The link to our timer; one to anything else is not ours.
bool OurLink(const UnitPaths& paths)
{
    const QFileInfo link(paths.wantsLink);
    return link.isSymLink() &&
           QFileInfo(link.symLinkTarget()).absoluteFilePath() == QFileInfo(paths.timer).absoluteFilePath();
}

ScheduleReport Failed(const QString& line)
{
    return {false, {line}};
}

// Both owners are settled before anything changes. The timer and the service are then judged
// separately: a foreign or undeletable one makes the report not ok, yet the other is still
// removed.
ScheduleReport TurnOff(const SchedulePlaces& places, const UnitPaths& paths)
{
    ScheduleReport report{true, {}};
    const Owner service = OwnerOf(paths.service);
    const Owner timer = OwnerOf(paths.timer);
    if (service == Owner::Missing && timer == Owner::Missing) {
        report.lines << QStringLiteral("定时检查本来就是关闭的。");
        return report;
    }
    const bool instance = UserInstanceRuns(places);
    // This must come before the files go: systemctl disables a unit by its file, and --now also
    // stops the running timer.
    if (instance && timer == Owner::Ours)
        Systemctl(places, {QStringLiteral("disable"), QStringLiteral("--now"), QString::fromUtf16(kWatchTimerUnit)});
    // Needed where no user instance ran or the disable failed; after a successful disable the link
    // is already gone and OurLink is false.
    if (OurLink(paths))
        QFile::remove(paths.wantsLink);
    for (const auto& [path, owner] : {std::pair{paths.timer, timer}, std::pair{paths.service, service}}) {
        if (owner == Owner::Ours && !QFile::remove(path)) {
            report.ok = false;
            report.lines << QStringLiteral("无法删除 %1。").arg(path);
        } else if (owner == Owner::Foreign) {
            report.ok = false;
            report.lines << QStringLiteral("%1 不是本程序写的，未改动它。").arg(path);
        }
    }
    // Makes the running instance drop the units whose files were just removed.
    if (instance)
        Systemctl(places, {QStringLiteral("daemon-reload")});
    if (report.ok)
        report.lines << QStringLiteral("定时检查已关闭。");
    return report;
}

} // namespace

SchedulePlaces DefaultSchedulePlaces()
{
    SchedulePlaces places;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base directory specification has relative paths ignored, so a relative value falls
    // back to ~/.config as an empty one does.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    places.unitFolder = config + QStringLiteral("/systemd/user");
    places.systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    return places;
}

// Everything that can refuse comes first: ownership of both files, then the service text. Up to
// there nothing is on disk, so a refused path or a foreign file leaves the former schedule running
// as it was.
ScheduleReport ApplyWatchSchedule(const WatchSchedule& schedule, const ScheduledCommand& command,
                                  const SchedulePlaces& places)
{
    const UnitPaths paths = PathsIn(places.unitFolder);
    if (schedule.kind == WatchSchedule::Kind::Off)
        return TurnOff(places, paths);

    for (const QString& path : {paths.service, paths.timer})
        if (OwnerOf(path) == Owner::Foreign)
            return Failed(QStringLiteral("%1 不是本程序写的，未改动它；定时检查没有设置。").arg(path));
    QString why;
    const std::optional<QString> service = WatchServiceText(command, why);
    if (!service)
        return Failed(why);
    if (!QDir().mkpath(places.unitFolder))
        return Failed(QStringLiteral("无法建立文件夹 %1。").arg(places.unitFolder));
    // The service goes first, and the timer is written only if that succeeded, so a new timer is
    // not put beside a service that could not be written.
    if (!WriteText(paths.service, *service, why) || !WriteText(paths.timer, WatchTimerText(schedule), why))
        return Failed(QStringLiteral("无法写入 %1（%2）。").arg(places.unitFolder, why));

    ScheduleReport report{true, {}};
    report.lines << QStringLiteral("定时检查：%1，运行 %2 %3。")
                        .arg(WatchScheduleText(schedule), command.program, command.arguments().join(QLatin1Char(' ')));
    report.lines << QStringLiteral("已写入 %1 和 %2。").arg(paths.service, paths.timer);
    if (UserInstanceRuns(places)) {
        // Without the reload, the instance would enable and restart the timer from the definitions
        // it had read earlier.
        Systemctl(places, {QStringLiteral("daemon-reload")});
        const Ran enable =
            Systemctl(places, {QStringLiteral("enable"), QStringLiteral("--now"), QString::fromUtf16(kWatchTimerUnit)});
        // A timer that ran already takes the new schedule at its restart.
        const Ran restart = Systemctl(places, {QStringLiteral("restart"), QString::fromUtf16(kWatchTimerUnit)});
        // Restart is tried even after a failed enable, but then enable's message is shown, as the
        // earlier cause.
        if (!enable.ok || !restart.ok) {
            report.ok = false;
            report.lines << QStringLiteral("systemctl --user 未能启用定时器：") +
                                (enable.ok ? restart.err : enable.err);
        } else {
            report.lines << QStringLiteral(
                "已用 systemctl --user 启用；journalctl --user -u corvina-watch 显示每次运行。");
        }
        return report;
    }
    // No user instance (a container, some desktops): enabled as systemctl
    // would, so the next session's instance starts it.
    if (!OurLink(paths)) {
        // Reached only when the link is not ours. exists() alone would miss a dangling link, and
        // QFile::link does not replace what is there.
        if (QFileInfo(paths.wantsLink).exists() || QFileInfo(paths.wantsLink).isSymLink()) {
            report.ok = false;
            report.lines << QStringLiteral("%1 不是本程序建立的，未改动它。").arg(paths.wantsLink);
            return report;
        }
        if (!QDir().mkpath(paths.wantsFolder) || !QFile::link(paths.timer, paths.wantsLink)) {
            report.ok = false;
            report.lines << QStringLiteral("无法建立 %1。").arg(paths.wantsLink);
            return report;
        }
    }
    report.lines << QStringLiteral("systemd 的用户实例没有运行：定时器将在下次登录时启动。");
    return report;
}

// The schedule comes from the timer file, so it can be read without a user instance; systemctl
// adds only the next run, the last result and a second opinion on enabled. A foreign or missing
// timer returns early with no schedule.
ScheduleState ReadWatchSchedule(const SchedulePlaces& places)
{
    ScheduleState state;
    const UnitPaths paths = PathsIn(places.unitFolder);
    const Owner timer = OwnerOf(paths.timer);
    if (timer == Owner::Foreign) {
        state.notes << QStringLiteral("%1 不是本程序写的。").arg(paths.timer);
        return state;
    }
    if (timer == Owner::Missing)
        return state;
    state.schedule = ScheduleOfTimer(ReadText(paths.timer));
    // The link is what enabling leaves on disk, so this answer holds without a running instance
    // too.
    state.enabled = OurLink(paths);
    if (!UserInstanceRuns(places)) {
        state.notes << QStringLiteral("systemd 的用户实例没有运行：定时器将在下次登录时启动。");
        return state;
    }
    // Show prints one Key=value line per property asked for, which valueOf takes apart.
    const Ran timerShow = Systemctl(places, {QStringLiteral("show"), QString::fromUtf16(kWatchTimerUnit),
                                             QStringLiteral("-p"), QStringLiteral("NextElapseUSecRealtime"),
                                             QStringLiteral("-p"), QStringLiteral("UnitFileState")});
    const Ran serviceShow = Systemctl(places, {QStringLiteral("show"), QString::fromUtf16(kWatchServiceUnit),
                                               QStringLiteral("-p"), QStringLiteral("ExecMainStatus"),
                                               QStringLiteral("-p"), QStringLiteral("ExecMainExitTimestamp")});
    // The "=" belongs to the match so that a key cannot match a longer one it begins.
    // "UnitFileState=enabled" gives "enabled"; a key that is absent gives an empty string, as does
    // a run that printed nothing.
    auto valueOf = [](const QString& out, const QString& key) {
        for (const QString& line : out.split(QLatin1Char('\n')))
            if (line.startsWith(key + QLatin1Char('=')))
                return line.mid(key.size() + 1).trimmed();
        return QString();
    };
    state.nextRun = valueOf(timerShow.out, QStringLiteral("NextElapseUSecRealtime"));
    // Either sign is enough: our link, or systemd's own word that the unit is enabled.
    state.enabled =
        state.enabled || valueOf(timerShow.out, QStringLiteral("UnitFileState")) == QLatin1String("enabled");
    const QString ended = valueOf(serviceShow.out, QStringLiteral("ExecMainExitTimestamp"));
    // An empty timestamp means no finished run to tell of, so the exit status is left out rather
    // than shown on its own.
    if (!ended.isEmpty())
        state.lastResult =
            QStringLiteral("%1，退出状态 %2").arg(ended, valueOf(serviceShow.out, QStringLiteral("ExecMainStatus")));
    return state;
}

} // namespace corvina
