// The systemd user units of the scheduled watch, written into a unit
// folder of the test's own: systemd-analyze verify accepts them (a path
// with blanks, quotes, '%' and '$' included: verify finds the program at
// exactly that path), the schedule reads back, systemctl is asked as it
// should be (a stand-in systemctl that records its arguments; no test
// touches a real user instance), without an instance the timer is linked
// for the next session, and a unit file the program did not write is
// never replaced or removed.

#include "schedule/scheduler.h"
#include "schedule/systemdunits.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::Sandbox;

class SystemdSchedule : public ::testing::Test {
protected:
    void SetUp() override
    {
        places.unitFolder = box.path() + QStringLiteral("config/systemd/user");
        places.systemctl.clear(); // no instance, unless a test gives its stand-in
        // The program the service runs must be there for verify: a copy of
        // true under a name with what the unit file has to quote (systemd
        // takes no quote or backslash in a program's path; the program
        // folder has them).
        const QString odd = box.path() + QStringLiteral("bin dir/100% $HOME/");
        ASSERT_TRUE(QDir().mkpath(odd));
        command.program = odd + QStringLiteral("corvina-cli");
        ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), command.program));
        command.appFolder = box.path() + QStringLiteral("app %h $USER it's \"q\" back\\slash");
    }

    QString unit(const char16_t* name) const { return places.unitFolder + QLatin1Char('/') + QString::fromUtf16(name); }
    QString wantsLink() const
    {
        return places.unitFolder + QStringLiteral("/timers.target.wants/") + QString::fromUtf16(kWatchTimerUnit);
    }

    // A systemctl that writes its arguments to a log, one call a line,
    // and answers as a running user instance.
    QString fakeSystemctl()
    {
        const QString log = box.file(QStringLiteral("systemctl.log"));
        box.write(QStringLiteral("systemctl"), ("#!/bin/sh\n"
                                                "echo \"$*\" >> '" +
                                                log.toUtf8() +
                                                "'\n"
                                                "case \"$2\" in show)\n"
                                                "  echo 'NextElapseUSecRealtime=Wed 2027-01-06 06:30:00 UTC'\n"
                                                "  echo 'UnitFileState=enabled'\n"
                                                "  echo 'ExecMainStatus=3'\n"
                                                "  echo 'ExecMainExitTimestamp=Tue 2027-01-05 06:31:02 UTC';;\n"
                                                "esac\n"));
        QFile::setPermissions(box.file(QStringLiteral("systemctl")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return box.file(QStringLiteral("systemctl"));
    }
    QStringList systemctlCalls() const
    {
        return QString::fromUtf8(box.read(QStringLiteral("systemctl.log")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    Sandbox box;
    SchedulePlaces places;
    ScheduledCommand command;
};

TEST_F(SystemdSchedule, SystemdAnalyzeVerifiesTheUnitsOfEverySchedule)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd)";
    // verify of user units looks for the user's runtime folder.
    const QString runtime = box.path() + QStringLiteral("runtime");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const WatchSchedule& schedule : {WatchSchedule::daily(6 * 60 + 30), WatchSchedule::every(15),
                                          WatchSchedule::every(6 * 60), WatchSchedule::every(90)}) {
        const ScheduleReport report = ApplyWatchSchedule(schedule, command, places);
        ASSERT_TRUE(report.ok) << report.lines.join(u'\n').toStdString();
        QProcess verify;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        verify.setProcessEnvironment(env);
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(analyze, {QStringLiteral("--user"), QStringLiteral("verify"), unit(kWatchTimerUnit),
                               unit(kWatchServiceUnit)});
        ASSERT_TRUE(verify.waitForFinished(60000));
        const QString said = QString::fromUtf8(verify.readAll());
        // verify ends 0 after a line it ignored: every word it said is a finding.
        EXPECT_EQ(verify.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(said.trimmed().isEmpty())
            << WatchScheduleText(schedule).toStdString() << ": " << said.toStdString();

        QFile timer(unit(kWatchTimerUnit));
        ASSERT_TRUE(timer.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(timer.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("\nPersistent=true\n")));
        EXPECT_EQ(ScheduleOfTimer(text), schedule);
        EXPECT_EQ(ReadWatchSchedule(places).schedule, schedule);
    }
}

TEST_F(SystemdSchedule, TheServiceRunsTheProgramWithEveryArgumentAsItIs)
{
    QString why;
    const std::optional<QString> service = WatchServiceText(command, why);
    ASSERT_TRUE(service) << why.toStdString();
    EXPECT_TRUE(service->contains(
        QStringLiteral("\nExecStart=\"") + box.path() +
        QStringLiteral("bin dir/100%% $HOME/corvina-cli\" \"--app-folder\" \"") + box.path() +
        QStringLiteral("app %%h $$USER it's \\\"q\\\" back\\\\slash\" \"watch\" \"run\" \"--notify\"\n")))
        << service->toStdString();
    // A program path systemd cannot run is said, and nothing is written.
    ScheduledCommand quoted = command;
    quoted.program = box.path() + QStringLiteral("it's/corvina-cli");
    EXPECT_FALSE(WatchServiceText(quoted, why));
    EXPECT_FALSE(ApplyWatchSchedule(WatchSchedule::daily(0), quoted, places).ok);
    EXPECT_FALSE(QFileInfo::exists(places.unitFolder));
}

TEST_F(SystemdSchedule, WithoutAUserInstanceTheTimerIsLinkedForTheNextSessionAndOffRemovesOnlyItsOwn)
{
    const ScheduleReport on = ApplyWatchSchedule(WatchSchedule::daily(7 * 60), command, places);
    ASSERT_TRUE(on.ok);
    EXPECT_TRUE(on.lines.join(u'\n').contains(QStringLiteral("下次登录时启动"))) << on.lines.join(u'\n').toStdString();
    const QFileInfo link(wantsLink());
    ASSERT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), unit(kWatchTimerUnit));
    const ScheduleState state = ReadWatchSchedule(places);
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(ScheduleStateLines(state).first(), QStringLiteral("定时检查：每天 07:00"));

    // A user's own unit of the same name beside it is never touched.
    box.write(QStringLiteral("config/systemd/user/corvina-watch.service"), "[Service]\nExecStart=/bin/mine\n");
    const ScheduleReport off = ApplyWatchSchedule(WatchSchedule::off(), command, places);
    EXPECT_FALSE(off.ok);
    EXPECT_TRUE(off.lines.join(u'\n').contains(QStringLiteral("不是本程序写的")))
        << off.lines.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(unit(kWatchTimerUnit)));
    EXPECT_FALSE(QFileInfo(wantsLink()).isSymLink());
    EXPECT_EQ(box.read(QStringLiteral("config/systemd/user/corvina-watch.service")),
              QByteArray("[Service]\nExecStart=/bin/mine\n"));
    // And it is not replaced by a new schedule either.
    const ScheduleReport again = ApplyWatchSchedule(WatchSchedule::every(60), command, places);
    EXPECT_FALSE(again.ok);
    EXPECT_FALSE(QFileInfo::exists(unit(kWatchTimerUnit)));
    EXPECT_EQ(ReadWatchSchedule(places).schedule, std::nullopt);
}

TEST_F(SystemdSchedule, ARunningUserInstanceIsToldToReloadAndEnableAndSaysTheNextRun)
{
    places.systemctl = fakeSystemctl();
    const ScheduleReport on = ApplyWatchSchedule(WatchSchedule::every(120), command, places);
    ASSERT_TRUE(on.ok) << on.lines.join(u'\n').toStdString();
    EXPECT_EQ(systemctlCalls(),
              QStringList({QStringLiteral("--user show-environment"), QStringLiteral("--user daemon-reload"),
                           QStringLiteral("--user enable --now corvina-watch.timer"),
                           QStringLiteral("--user restart corvina-watch.timer")}));
    // systemctl makes the link itself, not the program.
    EXPECT_FALSE(QFileInfo(wantsLink()).isSymLink());

    const ScheduleState state = ReadWatchSchedule(places);
    EXPECT_EQ(state.schedule, WatchSchedule::every(120));
    EXPECT_TRUE(state.enabled);
    EXPECT_EQ(state.nextRun, QStringLiteral("Wed 2027-01-06 06:30:00 UTC"));
    EXPECT_EQ(state.lastResult, QStringLiteral("Tue 2027-01-05 06:31:02 UTC，退出状态 3"));

    QFile::remove(box.file(QStringLiteral("systemctl.log")));
    const ScheduleReport off = ApplyWatchSchedule(WatchSchedule::off(), command, places);
    EXPECT_TRUE(off.ok) << off.lines.join(u'\n').toStdString();
    EXPECT_EQ(systemctlCalls(), QStringList({QStringLiteral("--user show-environment"),
                                             QStringLiteral("--user disable --now corvina-watch.timer"),
                                             QStringLiteral("--user daemon-reload")}));
    EXPECT_TRUE(QDir(places.unitFolder).entryList(QDir::Files).isEmpty());
}

} // namespace
} // namespace corvina
