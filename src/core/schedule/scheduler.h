#pragma once

// The folder src/core/schedule: the scheduled watch: its value
// (watchschedule.h), the systemd user units (systemdunits.h), the Task
// Scheduler's task (taskxml.h), the crontab line (cronline.h) and, here,
// turning it on and off.
//
// Turning the scheduled watch on, off, and reading it back, through the
// system's own timer: on Linux the systemd user units (systemdunits.h) in
// the user's unit folder, enabled with "systemctl --user" when a user
// instance of systemd runs, else linked into timers.target.wants so that
// the next session starts them; on Windows a Task Scheduler task of the
// current user (taskxml.h) through schtasks. One implementation per
// platform (scheduler_unix.cpp, scheduler_win.cpp). Runs the system's
// programs and waits for them: not on a UI thread for long (each call
// takes well under a second on a working system).

#include "schedule/watchschedule.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace corvina {

// Where the schedule goes and which programs keep it; the defaults are the
// system's, tests give their own.
struct SchedulePlaces {
    // Linux: the user's unit folder, $XDG_CONFIG_HOME/systemd/user (or
    // ~/.config/systemd/user).
    QString unitFolder;
    // Linux: the systemctl program; empty: none is asked (as if no user
    // instance ran).
    QString systemctl;
    // Windows: the schtasks program.
    QString schtasks;
};
SchedulePlaces DefaultSchedulePlaces();

// What became of a change: done or not, and what to tell the person, one
// line each (Chinese).
struct ScheduleReport {
    bool ok = false;
    QStringList lines;
};

// Writes and enables the schedule (replacing one the program wrote
// before), or with an off schedule removes it. Never replaces or removes a
// file or task the program did not write.
ScheduleReport ApplyWatchSchedule(const WatchSchedule& schedule, const ScheduledCommand& command,
                                  const SchedulePlaces& places);

struct ScheduleState {
    // The schedule the program wrote; none: no schedule (off).
    std::optional<WatchSchedule> schedule;
    bool enabled = false; // the system will start it
    bool unknown = false; // the system did not tell (then schedule is none)
    QString nextRun;      // when the system says (its own words); empty when it cannot tell
    QString lastResult;   // how the last scheduled run ended, where the system tells it
    QStringList notes;    // anything else worth saying (no user instance, a foreign file)
};
ScheduleState ReadWatchSchedule(const SchedulePlaces& places);

// The lines --status prints and the window shows.
QStringList ScheduleStateLines(const ScheduleState& state);

} // namespace corvina
