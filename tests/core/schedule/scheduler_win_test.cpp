// The Task Scheduler's task through schtasks, where a test may register
// one: under Wine, in the test run's own prefix. On Windows itself it
// would be the machine's own Task Scheduler, which no test touches (the
// definition is checked as text in taskxml_test). Wine's schtasks takes
// "/Create /XML" and "/Delete" but has no "/Query", and its Task Scheduler
// keeps the registration and settings only (no trigger, principal or
// action): what the program says of it must not claim more.

#include "schedule/scheduler.h"
#include "schedule/taskxml.h"
#include "support/wine.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace corvina {
namespace {

// Where Wine's Task Scheduler keeps a task's definition (XML in UTF-8).
QString WineTaskFile()
{
    return QDir::fromNativeSeparators(qEnvironmentVariable("WINDIR")) + QStringLiteral("/system32/tasks/") +
           QDir::fromNativeSeparators(QString::fromUtf16(kWatchTaskName));
}

QString WineTaskXml()
{
    QFile file(WineTaskFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

TEST(TaskSchedulerUnderWine, TheTaskIsRegisteredAndRemovedAndItsStateIsNotMadeUp)
{
    if (!test::UnderWine())
        GTEST_SKIP() << "registers a task: only under Wine, never with the machine's own Task Scheduler";
    if (!test::WineTaskSchedulerRunning())
        GTEST_SKIP() << "Wine's Task Scheduler service did not start within a minute (seen in a new prefix on a "
                        "busy machine), so no task can be registered";
    const SchedulePlaces places = DefaultSchedulePlaces();
    ASSERT_FALSE(places.schtasks.isEmpty());
    const ScheduledCommand command{QStringLiteral("C:/Corvina/corvina-watch.exe"), QStringLiteral("C:/Users/u/app"),
                                   true};

    ScheduleReport on = ApplyWatchSchedule(WatchSchedule::daily(6 * 60 + 30), command, places);
    // Wine's schtasks gives up after 10 s when its RPC to the service does
    // not come through, even with the service running, and then says
    // nothing: asked once more, and a second silent refusal is Wine's.
    const auto silentRefusal = [](const ScheduleReport& report) {
        return !report.ok && report.lines.join(QString()).trimmed().endsWith(u'：');
    };
    if (silentRefusal(on) && test::WineTaskSchedulerRunning())
        on = ApplyWatchSchedule(WatchSchedule::daily(6 * 60 + 30), command, places);
    if (silentRefusal(on))
        GTEST_SKIP() << "Wine's schtasks refused twice without a word (it could not reach its Task Scheduler service)";
    ASSERT_TRUE(on.ok) << on.lines.join(u'\n').toStdString();
    EXPECT_EQ(on.lines.value(0), QStringLiteral("定时检查：每天 06:30，运行 C:\\Corvina\\corvina-watch.exe "
                                                "--app-folder C:/Users/u/app。"));
    const QString kept = WineTaskXml();
    EXPECT_TRUE(kept.contains(QStringLiteral("<Source>Corvina watch schedule: daily 06:30</Source>")))
        << kept.toStdString();
    EXPECT_TRUE(kept.contains(QStringLiteral("<StartWhenAvailable>true</StartWhenAvailable>"))) << kept.toStdString();

    // No /Query: not read back, and said so, not taken for off.
    const ScheduleState state = ReadWatchSchedule(places);
    EXPECT_TRUE(state.unknown);
    EXPECT_EQ(ScheduleStateLines(state).value(0), QStringLiteral("定时检查：无法读出"));

    // Replaced, then removed.
    const ScheduleReport again = ApplyWatchSchedule(WatchSchedule::every(90), command, places);
    ASSERT_TRUE(again.ok) << again.lines.join(u'\n').toStdString();
    EXPECT_TRUE(WineTaskXml().contains(QStringLiteral("<Source>Corvina watch schedule: every 90min</Source>")));
    const ScheduleReport off = ApplyWatchSchedule(WatchSchedule::off(), command, places);
    EXPECT_TRUE(off.ok);
    EXPECT_EQ(off.lines, QStringList{QStringLiteral("定时检查已关闭。")});
    EXPECT_FALSE(QFile::exists(WineTaskFile()));
    EXPECT_EQ(ApplyWatchSchedule(WatchSchedule::off(), command, places).lines,
              QStringList{QStringLiteral("定时检查本来就是关闭的。")});
}

} // namespace
} // namespace corvina
