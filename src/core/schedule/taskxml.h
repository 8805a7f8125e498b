#pragma once

// The Task Scheduler's definition of a scheduled watch (schema 1.2, what
// "schtasks /Create /XML" reads): a task of the current user that runs
// the scheduled watch (the windowless corvina-watch.exe, which does
// "watch run --notify" without a console) only while the user is logged on
// (InteractiveToken, least privilege), daily at a time or every N
// minutes, starts a missed run as soon as it can (StartWhenAvailable) and
// never two at once. Texts only; scheduler_win.cpp registers it.

#include "schedule/watchschedule.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvina {

// The task's name in the Task Scheduler's library.
inline constexpr char16_t kWatchTaskName[] = u"Corvina\\watch";

// The definition of an on schedule; from: the first start (its date; a
// daily run at the schedule's time of that day, a repeated one at from).
QString WatchTaskXml(const WatchSchedule& schedule, const ScheduledCommand& command, const QDateTime& from);
// The schedule of a definition WatchTaskXml wrote (as schtasks /Query /XML
// gives it back); none for any other.
std::optional<WatchSchedule> ScheduleOfTaskXml(const QString& xml);

// One argument for a Windows command line, quoted so that the C runtime's
// parser (CommandLineToArgvW) gives it back as it is.
QString WindowsQuoted(const QString& argument);

} // namespace corvina
