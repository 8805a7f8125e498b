// The Task Scheduler's definition of the scheduled watch, checked for the
// elements schtasks needs and the settings the watch relies on (logged on
// only, a missed run made up, no second run at once), and read back; the
// arguments quoted as the C runtime splits them. schtasks itself is never
// run here.

#include "schedule/taskxml.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

namespace corvina {
namespace {

// Every element's text by its path below Task ("Triggers/CalendarTrigger/StartBoundary"),
// and the attributes as "path@name".
std::map<QString, QString> Elements(const QString& xml, QString& error)
{
    std::map<QString, QString> out;
    QXmlStreamReader reader(xml);
    QStringList path;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path << reader.name().toString();
            const QString key = path.mid(1).join(QLatin1Char('/'));
            if (path.size() == 1)
                out[QStringLiteral("@ns")] = reader.namespaceUri().toString();
            for (const QXmlStreamAttribute& a : reader.attributes())
                out[key + QLatin1Char('@') + a.name().toString()] = a.value().toString();
            out[key];
        } else if (reader.isCharacters() && !reader.isWhitespace()) {
            out[path.mid(1).join(QLatin1Char('/'))] += reader.text().toString();
        } else if (reader.isEndElement()) {
            path.removeLast();
        }
    }
    error = reader.hasError() ? reader.errorString() : QString();
    return out;
}

TEST(TaskXml, TheDefinitionHasWhatTheTaskSchedulerNeedsAndRunsOnlyWhileLoggedOn)
{
    // The windowless launcher, which takes the program folder alone.
    const ScheduledCommand command{QStringLiteral("C:/Program Files/Corvina/corvina-watch.exe"),
                                   QStringLiteral("C:/Users/A & B/<app>"), true};
    const QDateTime from(QDate(2027, 1, 5), QTime(14, 12, 9));
    for (const WatchSchedule& schedule : {WatchSchedule::daily(6 * 60 + 30), WatchSchedule::every(90)}) {
        const QString xml = WatchTaskXml(schedule, command, from);
        EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>")));
        QString error;
        std::map<QString, QString> e = Elements(xml, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString() << xml.toStdString();
        EXPECT_EQ(e[QStringLiteral("@ns")], QStringLiteral("http://schemas.microsoft.com/windows/2004/02/mit/task"));
        EXPECT_EQ(e[QStringLiteral("@version")], QStringLiteral("1.2"));
        EXPECT_EQ(e[QStringLiteral("Principals/Principal@id")], QStringLiteral("Author"));
        EXPECT_EQ(e[QStringLiteral("Principals/Principal/LogonType")], QStringLiteral("InteractiveToken"));
        EXPECT_EQ(e[QStringLiteral("Principals/Principal/RunLevel")], QStringLiteral("LeastPrivilege"));
        EXPECT_EQ(e[QStringLiteral("Settings/StartWhenAvailable")], QStringLiteral("true"));
        EXPECT_EQ(e[QStringLiteral("Settings/MultipleInstancesPolicy")], QStringLiteral("IgnoreNew"));
        EXPECT_EQ(e[QStringLiteral("Settings/DisallowStartIfOnBatteries")], QStringLiteral("false"));
        EXPECT_EQ(e[QStringLiteral("Actions@Context")], QStringLiteral("Author"));
        EXPECT_EQ(e[QStringLiteral("Actions/Exec/Command")],
                  QStringLiteral("C:\\Program Files\\Corvina\\corvina-watch.exe"));
        EXPECT_EQ(e[QStringLiteral("Actions/Exec/Arguments")], QStringLiteral("--app-folder \"C:/Users/A & B/<app>\""));
        // What the schema requires of an Exec action, and no more.
        EXPECT_EQ(e.count(QStringLiteral("Actions/Exec/WorkingDirectory")), 0u);
        if (schedule.kind == WatchSchedule::Kind::Daily) {
            EXPECT_EQ(e[QStringLiteral("Triggers/CalendarTrigger/StartBoundary")],
                      QStringLiteral("2027-01-05T06:30:00"));
            EXPECT_EQ(e[QStringLiteral("Triggers/CalendarTrigger/ScheduleByDay/DaysInterval")], QStringLiteral("1"));
        } else {
            EXPECT_EQ(e[QStringLiteral("Triggers/TimeTrigger/StartBoundary")], QStringLiteral("2027-01-05T14:12:09"));
            EXPECT_EQ(e[QStringLiteral("Triggers/TimeTrigger/Repetition/Interval")], QStringLiteral("PT90M"));
            EXPECT_EQ(e.count(QStringLiteral("Triggers/TimeTrigger/Repetition/Duration")), 0u); // for ever
        }
        EXPECT_EQ(ScheduleOfTaskXml(xml), schedule);
    }

    // The default program folder: the launcher without an argument (an
    // empty Arguments element is left out); corvina-cli, where there is no
    // launcher, with the command's words.
    const struct {
        ScheduledCommand command;
        const char* program;
        const char* arguments; // null: no Arguments element
    } commands[] = {
        {{QStringLiteral("C:/Corvina/corvina-watch.exe"), QString(), true}, "C:\\Corvina\\corvina-watch.exe", nullptr},
        {{QStringLiteral("C:/Corvina/corvina-cli.exe"), QString(), false},
         "C:\\Corvina\\corvina-cli.exe",
         "watch run --notify"},
    };
    for (const auto& c : commands) {
        QString error;
        std::map<QString, QString> e = Elements(WatchTaskXml(WatchSchedule::daily(0), c.command, from), error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(e[QStringLiteral("Actions/Exec/Command")], QString::fromLatin1(c.program));
        EXPECT_EQ(e.count(QStringLiteral("Actions/Exec/Arguments")), c.arguments ? 1u : 0u) << c.program;
        if (c.arguments) {
            EXPECT_EQ(e[QStringLiteral("Actions/Exec/Arguments")], QString::fromLatin1(c.arguments));
        }
    }
    EXPECT_EQ(
        ScheduleOfTaskXml(QStringLiteral("<Task><RegistrationInfo><Source>Someone</Source></RegistrationInfo></Task>")),
        std::nullopt);
    EXPECT_EQ(ScheduleOfTaskXml(QStringLiteral("not xml")), std::nullopt);
}

TEST(TaskXml, ArgumentsAreQuotedAsTheCRuntimeSplitsThem)
{
    const struct {
        const char* argument;
        const char* quoted;
    } cases[] = {
        {"watch", "watch"},
        {"", "\"\""},
        {"C:\\My Pictures", "\"C:\\My Pictures\""},
        {"C:\\My Pictures\\", "\"C:\\My Pictures\\\\\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"C:\\no\\space", "C:\\no\\space"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowsQuoted(QString::fromUtf8(c.argument)), QString::fromUtf8(c.quoted)) << c.argument;
}

} // namespace
} // namespace corvina
