#pragma once

// When the watch runs by itself: off, daily at a time of day, or every N
// minutes. The value the command line ("watch schedule --daily 06:30",
// "--every 3h") and the watch window's "定时检查" make, and the system's
// timer (systemd on Linux, the Task Scheduler on Windows) is written from.

#include <QString>
#include <QStringList>

#include <optional>

namespace corvina {

struct WatchSchedule {
    enum class Kind { Off, Daily, Every };
    Kind kind = Kind::Off;
    int minuteOfDay = 0;  // Daily: 0..1439
    int everyMinutes = 0; // Every: kShortestEvery..kLongestEvery

    static constexpr int kShortestEvery = 5;          // minutes: a run is given time to end
    static constexpr int kLongestEvery = 7 * 24 * 60; // minutes

    static WatchSchedule off() { return {}; }
    static WatchSchedule daily(int minuteOfDay) { return {Kind::Daily, minuteOfDay, 0}; }
    static WatchSchedule every(int minutes) { return {Kind::Every, 0, minutes}; }

    bool operator==(const WatchSchedule&) const = default;
};

// "HH:MM" (one or two digits each, 00:00 to 23:59); none otherwise.
std::optional<int> ParseTimeOfDay(const QString& text);
// "N h" or "N min" (N a whole number, blanks allowed, "h"/"min" in any
// case), within kShortestEvery..kLongestEvery minutes; none otherwise,
// with why (Chinese) for the person.
std::optional<int> ParseEvery(const QString& text, QString& why);

// "HH:MM".
QString TimeOfDayText(int minuteOfDay);
// For a person: "关闭", "每天 06:30", "每3小时", "每45分钟".
QString WatchScheduleText(const WatchSchedule& schedule);

// What the timer runs: the program (absolute path) and the program folder
// it was given (empty: the default one).
struct ScheduledCommand {
    QString program;
    QString appFolder;
    // The program is the windowless launcher (corvina-watch.exe): it takes
    // only the program folder and runs "watch run --notify" by itself.
    bool launcher = false;

    // The arguments after the program: [--app-folder DIR] watch run --notify,
    // for the launcher [--app-folder DIR] alone.
    QStringList arguments() const;
};

// The launcher's file name beside corvina-cli.exe in the Windows builds.
inline constexpr char16_t kWatchLauncherName[] = u"corvina-watch.exe";

// The command a timer starts for the programs in programDir: on Windows the
// windowless launcher there (a console program run by the Task Scheduler
// opens a console window every time), corvina-cli.exe where there is no
// launcher; elsewhere corvina-cli.
ScheduledCommand ScheduledWatchCommand(const QString& programDir, const QString& appFolder);

} // namespace corvina
