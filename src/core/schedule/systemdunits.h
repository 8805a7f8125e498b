#pragma once

// The systemd user units of a scheduled watch: a oneshot service that runs
// "corvina-cli watch run --notify" and a timer that starts it, with
// Persistent=true so a run missed while the machine was off is made up at
// the next start. Texts only; scheduler_unix.cpp writes and enables them.

#include "schedule/watchschedule.h"

#include <QString>

#include <optional>

namespace corvina {

inline constexpr char16_t kWatchServiceUnit[] = u"corvina-watch.service";
inline constexpr char16_t kWatchTimerUnit[] = u"corvina-watch.timer";
// The first line of every unit file the program writes: only a file that
// starts with it is ever replaced or removed.
inline constexpr char16_t kWrittenByLine[] =
    u"# Written by Corvina (corvina-cli watch schedule); \"corvina-cli watch schedule --off\" removes it.";

// The service unit; none when a path cannot be said in a unit file (a
// control character in it), with why.
std::optional<QString> WatchServiceText(const ScheduledCommand& command, QString& why);
// The timer unit of an on schedule.
QString WatchTimerText(const WatchSchedule& schedule);
// The schedule a timer unit written by WatchTimerText holds; none for any
// other text.
std::optional<WatchSchedule> ScheduleOfTimer(const QString& text);

// One word of an ExecStart line, quoted so that systemd takes it as it is
// (no specifier, no variable, no splitting); executable: the first word,
// in which systemd puts no variable.
QString SystemdQuoted(const QString& word, bool executable);

} // namespace corvina
