/*
 * Puts a schedule's state into lines for a person: unknown is tested before a missing schedule,
 * since both have none. Next run and last result appear only with a schedule, the notes in every
 * case.
 */
#include "schedule/scheduler.h"

namespace corvina {

QStringList ScheduleStateLines(const ScheduleState& state)
{
    QStringList lines;
    if (state.unknown) {
        lines << QStringLiteral("定时检查：无法读出");
    } else if (!state.schedule) {
        lines << QStringLiteral("定时检查：关闭");
    } else {
        lines << QStringLiteral("定时检查：") + WatchScheduleText(*state.schedule) +
                     (state.enabled ? QString() : QStringLiteral("（未启用）"));
        if (!state.nextRun.isEmpty())
            lines << QStringLiteral("下次运行：") + state.nextRun;
        if (!state.lastResult.isEmpty())
            lines << QStringLiteral("上次结果：") + state.lastResult;
    }
    lines += state.notes;
    return lines;
}

} // namespace corvina
