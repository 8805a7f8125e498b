// The schedule's values from what a person types, and the crontab line
// printed for them: times and intervals outside their range are refused in
// their own unit, and an interval cron cannot say is said so.

#include "schedule/cronline.h"
#include "schedule/watchschedule.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

TEST(WatchSchedule, TimesAndIntervalsAreReadOnlyInTheirRange)
{
    const struct {
        const char* text;
        std::optional<int> minute;
    } times[] = {
        {"06:30", 390},          {"6:05", 365},           {" 23:59 ", 1439},      {"00:00", 0},
        {"24:00", std::nullopt}, {"12:60", std::nullopt}, {"1230", std::nullopt}, {"-1:30", std::nullopt},
        {"", std::nullopt},      {"６:30", std::nullopt}, // a full-width digit is not a digit of the line
    };
    for (const auto& t : times)
        EXPECT_EQ(ParseTimeOfDay(QString::fromUtf8(t.text)), t.minute) << t.text;

    const struct {
        const char* text;
        std::optional<int> minutes;
    } intervals[] = {
        {"3h", 180},
        {"3 H", 180},
        {"30min", 30},
        {"5min", 5},
        {"168h", 10080},
        {"10080min", 10080},
        {"4min", std::nullopt},
        {"0h", std::nullopt},
        {"169h", std::nullopt},
        {"999999h", std::nullopt},
        {"9999999999h", std::nullopt},
        {"3", std::nullopt},
        {"3d", std::nullopt},
        {"1.5h", std::nullopt},
        {"-3h", std::nullopt},
    };
    for (const auto& i : intervals) {
        QString why;
        EXPECT_EQ(ParseEvery(QString::fromUtf8(i.text), why), i.minutes) << i.text;
        EXPECT_EQ(why.isEmpty(), i.minutes.has_value()) << i.text;
    }
    EXPECT_EQ(WatchScheduleText(WatchSchedule::daily(390)), QStringLiteral("每天 06:30"));
    EXPECT_EQ(WatchScheduleText(WatchSchedule::every(180)), QStringLiteral("每3小时"));
    EXPECT_EQ(WatchScheduleText(WatchSchedule::every(45)), QStringLiteral("每45分钟"));
    EXPECT_EQ(WatchScheduleText(WatchSchedule::off()), QStringLiteral("关闭"));
}

TEST(WatchSchedule, TheCrontabLineQuotesEveryWordForTheShellAndCron)
{
    ScheduledCommand command{QStringLiteral("/opt/it's here/corvina-cli"), QStringLiteral("/home/u/100% app")};
    QString why;
    EXPECT_EQ(WatchCronLine(WatchSchedule::daily(6 * 60 + 5), command, why),
              QStringLiteral("5 6 * * * '/opt/it'\\''s here/corvina-cli' '--app-folder' '/home/u/100\\% app' "
                             "'watch' 'run' '--notify'"));
    command = {QStringLiteral("/usr/bin/corvina-cli"), QString()};
    const struct {
        int minutes;
        const char* when; // nullptr: cron cannot say it
    } every[] = {{15, "*/15 * * * *"}, {120, "0 */2 * * *"}, {24 * 60, "0 0 * * *"}, {90, nullptr}, {7 * 60, nullptr}};
    for (const auto& e : every) {
        why.clear();
        const std::optional<QString> line = WatchCronLine(WatchSchedule::every(e.minutes), command, why);
        if (e.when) {
            ASSERT_TRUE(line) << e.minutes;
            EXPECT_EQ(*line,
                      QString::fromLatin1(e.when) + QStringLiteral(" '/usr/bin/corvina-cli' 'watch' 'run' '--notify'"));
        } else {
            EXPECT_FALSE(line) << e.minutes;
            EXPECT_FALSE(why.isEmpty());
        }
    }
    EXPECT_FALSE(WatchCronLine(WatchSchedule::daily(0), {QStringLiteral("/bin/x\n* * * * * rm"), QString()}, why));
}

TEST(WatchSchedule, TheTimerStartsTheWindowlessLauncherWhereThereIsOne)
{
    test::Sandbox programs;
    const QString app = QStringLiteral("C:/Users/u/Corvina");
#ifdef Q_OS_WIN
    // Without it (a build of corvina-cli alone), corvina-cli.exe with its words.
    ScheduledCommand command = ScheduledWatchCommand(programs.path(), app);
    EXPECT_EQ(command.program, programs.file(QStringLiteral("corvina-cli.exe")));
    EXPECT_EQ(command.arguments(), QStringList({QStringLiteral("--app-folder"), app, QStringLiteral("watch"),
                                                QStringLiteral("run"), QStringLiteral("--notify")}));
    programs.write(QStringLiteral("corvina-watch.exe"), "MZ");
    command = ScheduledWatchCommand(programs.path(), app);
    EXPECT_EQ(command.program, programs.file(QStringLiteral("corvina-watch.exe")));
    EXPECT_EQ(command.arguments(), QStringList({QStringLiteral("--app-folder"), app}));
    EXPECT_EQ(ScheduledWatchCommand(programs.path(), QString()).arguments(), QStringList{});
#else
    // No console window to avoid: corvina-cli itself.
    programs.write(QStringLiteral("corvina-watch.exe"), "MZ");
    const ScheduledCommand command = ScheduledWatchCommand(programs.path(), app);
    EXPECT_EQ(command.program, programs.file(QStringLiteral("corvina-cli")));
    EXPECT_EQ(command.arguments(), QStringList({QStringLiteral("--app-folder"), app, QStringLiteral("watch"),
                                                QStringLiteral("run"), QStringLiteral("--notify")}));
#endif
}

} // namespace
} // namespace corvina
