#pragma once

// A crontab line for the scheduled watch, printed for a person who wants
// cron instead of the systemd timer (watch schedule --cron): the program
// never edits a crontab itself.

#include "schedule/watchschedule.h"

#include <optional>

namespace corvina {

// The line; none with why when cron cannot say the interval (an interval
// that does not divide an hour or a day) or the schedule is off.
std::optional<QString> WatchCronLine(const WatchSchedule& schedule, const ScheduledCommand& command, QString& why);

// One word for the shell cron runs the line with: single-quoted, and a '%'
// (a line break to cron) escaped.
QString CronQuoted(const QString& word);

} // namespace corvina
