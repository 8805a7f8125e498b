// Watched members through corvina-cli: a check reports exactly the albums
// never listed before and the pictures added since, a run fetches what was
// never downloaded and what grew (the stand-in's request log) and a second
// run nothing; an unreadable member is reported and the next one still
// checked; an interrupted run is finished by the next; the histories of
// soft.dat stay as they were.

#include "support/clirunner.h"
#include "support/serviceini.h"
#include "support/wine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace corvina {
namespace {

using test::CliResult;
using test::Sandbox;

class CliWatch : public test::CliTest {
protected:
    // Each test watches members of its own, so a shared stand-in keeps tests apart.
    void SetUp() override
    {
        test::CliTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_member = QStringLiteral("ledgerwatch") + QString::fromLatin1(info->name()).toLower();
    }

    CliResult watch(const QStringList& args) const
    {
        return test::RunCli(QStringList{QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("watch")} + args,
                            m_app.path());
    }
    QString address(const QString& member) const { return photo(QLatin1Char('/') + member); }
    QString control(const QString& name, const QString& argument) const
    {
        return QString::fromUtf8(server().sendControl(QStringLiteral("%1?member=%2&%3").arg(name, m_member, argument)));
    }
    // The check lines of a run's output: address, new albums, new pictures,
    // unreadable albums and, for a run, the pictures fetched.
    static QStringList checkLines(const CliResult& run)
    {
        QStringList lines;
        for (const QString& line : run.out)
            if (line.count(QLatin1Char('\t')) >= 3)
                lines << line;
        return lines;
    }
    // Picture requests of the member since the log was cleared, as "album/n", sorted.
    QStringList pictureRequests() const
    {
        QStringList pictures;
        const QRegularExpression path(QStringLiteral("^/photo/%1/(\\d+/\\d+)\\.jpg$").arg(m_member));
        for (const QByteArray& line : server().requestLog().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            const auto match = path.match(entry.value(QStringLiteral("target")).toString());
            if (match.hasMatch() && entry.value(QStringLiteral("host")).toString().startsWith(QLatin1String("img")))
                pictures << match.captured(1);
        }
        pictures.sort();
        return pictures;
    }

    QString m_member;
    Sandbox m_save;
};

TEST_F(CliWatch, RunFetchesExactlyTheNewAlbumsAndPicturesOnce)
{
    const QString member = address(m_member);
    ASSERT_EQ(watch({QStringLiteral("add"), member, QStringLiteral("--save"), m_save.path()}).exitCode, 0);
    // The failing picture of 账本甲 answers, so the first run completes.
    ASSERT_EQ(control(QStringLiteral("ledger-heal"), QStringLiteral("album=700000001&picture=3")),
              QStringLiteral("ok"));

    // Never listed: every album is new. The run that follows fetches them,
    // though the check has seen them: seen is not downloaded.
    const CliResult first = watch({QStringLiteral("check")});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(checkLines(first), QStringList{member + QStringLiteral("\t3\t608\t0")});
    const CliResult fetched = watch({QStringLiteral("run")});
    EXPECT_EQ(fetched.exitCode, 0) << fetched.err.toStdString();
    EXPECT_EQ(checkLines(fetched), QStringList{member + QStringLiteral("\t0\t0\t0\t608")});
    EXPECT_EQ(QDir(m_save.path() + m_member + QStringLiteral("/账本大")).entryList(QDir::Files | QDir::Hidden).size(),
              601);

    // Two pictures added to 账本乙, one album of four added.
    ASSERT_EQ(control(QStringLiteral("ledger-grow"), QStringLiteral("album=700000002&count=2")), QStringLiteral("ok"));
    ASSERT_EQ(control(QStringLiteral("ledger-add"), QStringLiteral("count=4")), QStringLiteral("700000011"));
    // A file deleted by hand is no news: the watch fetches only what the service added.
    ASSERT_TRUE(QFile::remove(m_save.path() + m_member + QStringLiteral("/账本甲/账本甲-2.jpg")));

    server().clearLog();
    const CliResult check = watch({QStringLiteral("check")});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(checkLines(check), QStringList{member + QStringLiteral("\t1\t6\t0")});
    EXPECT_EQ(pictureRequests(), QStringList{});
    // Looked at once, they are no longer news.
    EXPECT_EQ(checkLines(watch({QStringLiteral("check")})), QStringList{member + QStringLiteral("\t0\t0\t0")});

    const CliResult run = watch({QStringLiteral("run")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(checkLines(run), QStringList{member + QStringLiteral("\t0\t0\t0\t6")});
    EXPECT_EQ(pictureRequests(), QStringList({QStringLiteral("700000002/4"), QStringLiteral("700000002/5"),
                                              QStringLiteral("700000011/1"), QStringLiteral("700000011/2"),
                                              QStringLiteral("700000011/3"), QStringLiteral("700000011/4")}));
    EXPECT_TRUE(QFile::exists(m_save.path() + m_member + QStringLiteral("/账本新1/账本新1-4.jpg")));
    EXPECT_TRUE(QFile::exists(m_save.path() + m_member + QStringLiteral("/账本乙/账本乙-5.jpg")));

    server().clearLog();
    const CliResult again = watch({QStringLiteral("run")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(checkLines(again), QStringList{member + QStringLiteral("\t0\t0\t0\t0")});
    EXPECT_EQ(pictureRequests(), QStringList{});

    // The list keeps the member's folder and what its last check found.
    const CliResult list = watch({QStringLiteral("list")});
    ASSERT_EQ(list.out.size(), 1) << list.out.join(u'\n').toStdString();
    const QStringList fields = list.out[0].split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields[0], member);
    EXPECT_EQ(fields[1], QDir::toNativeSeparators(QDir(m_save.path()).absolutePath() + QLatin1Char('/')));
    EXPECT_NE(fields[3], QStringLiteral("-"));
    EXPECT_EQ(fields.mid(4), QStringList({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
}

TEST_F(CliWatch, UnreadableMemberIsReportedAndTheNextOneChecked)
{
    const QString missing = address(QStringLiteral("nosuchwatchedmember"));
    const QString silent = QStringLiteral("http://127.0.0.1:1/nobody"); // nothing answers there
    const QString member = address(m_member);
    ASSERT_EQ(watch({QStringLiteral("add"), missing}).exitCode, 0);
    ASSERT_EQ(watch({QStringLiteral("add"), silent}).exitCode, 0);
    ASSERT_EQ(watch({QStringLiteral("add"), member, QStringLiteral("--save"), m_save.path()}).exitCode, 0);

    const CliResult check = watch({QStringLiteral("check")});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(checkLines(check),
              QStringList({missing + QStringLiteral("\t-\t-\t-"), silent + QStringLiteral("\t-\t-\t-"),
                           member + QStringLiteral("\t3\t608\t0")}));
    EXPECT_TRUE(check.err.contains(missing + QStringLiteral(": 无法读取：服务器回答 HTTP 404")))
        << check.err.toStdString();
    EXPECT_TRUE(check.err.contains(silent + QStringLiteral(": 无法读取："))) << check.err.toStdString();
    const CliResult list = watch({QStringLiteral("list")});
    ASSERT_EQ(list.out.size(), 3);
    EXPECT_TRUE(list.out[0].contains(QStringLiteral("\t-\t-\t-\t")) && list.out[0].contains(QStringLiteral("404")))
        << list.out[0].toStdString();

    // Removed, it is no longer checked; removing it again is an error.
    EXPECT_EQ(watch({QStringLiteral("remove"), missing}).exitCode, 0);
    EXPECT_EQ(watch({QStringLiteral("remove"), missing}).exitCode, 1);
    EXPECT_EQ(watch({QStringLiteral("remove"), silent}).exitCode, 0);
    const CliResult after = watch({QStringLiteral("check")});
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    // The member's albums were listed by the first check: not new any more.
    EXPECT_EQ(checkLines(after), QStringList{member + QStringLiteral("\t0\t0\t0")});
}

TEST_F(CliWatch, AMemberWithUnreadableAlbumsReportsNothingNewAfterACompleteRun)
{
    // A "ledgerodd" member: besides the three plain albums, one whose photo
    // list answers 404, an empty one, a friends-only and a private one.
    m_member = QStringLiteral("ledgeroddcliwatch");
    const QString member = address(m_member);
    ASSERT_EQ(watch({QStringLiteral("add"), member, QStringLiteral("--save"), m_save.path()}).exitCode, 0);
    ASSERT_EQ(control(QStringLiteral("ledger-heal"), QStringLiteral("album=700000001&picture=3")),
              QStringLiteral("ok"));

    const CliResult run = watch({QStringLiteral("run")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(checkLines(run), QStringList{member + QStringLiteral("\t3\t608\t4\t608")});
    for (const QString& why : {QStringLiteral("坏列表：服务器回答 HTTP 404"), QStringLiteral("空列表：图片列表为空"),
                               QStringLiteral("好友相册：需要登录"), QStringLiteral("私密相册：需要登录")})
        EXPECT_TRUE(run.err.contains(member + QStringLiteral(": 无法读取的相册：") + why)) << run.err.toStdString();

    server().clearLog();
    const CliResult check = watch({QStringLiteral("check")});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(checkLines(check), QStringList{member + QStringLiteral("\t0\t0\t4")});
    const CliResult again = watch({QStringLiteral("run")});
    EXPECT_EQ(checkLines(again), QStringList{member + QStringLiteral("\t0\t0\t4\t0")});
    // Their photo lists are not asked for again while the service lists no more pictures.
    EXPECT_FALSE(server().requestLog().contains("/pl/")) << server().requestLog().toStdString();
    const CliResult list = watch({QStringLiteral("list")});
    ASSERT_EQ(list.out.size(), 1);
    EXPECT_EQ(list.out[0].split(QLatin1Char('\t')).mid(4),
              QStringList({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("4")}));
}

TEST_F(CliWatch, ChecksAndRunsLeaveTheHistoriesOfSoftDatAlone)
{
    const QString member = address(m_member);
    ASSERT_EQ(watch({QStringLiteral("add"), member, QStringLiteral("--save"), m_save.path()}).exitCode, 0);
    const QString soft = m_app.file(QStringLiteral("soft.dat"));
    auto bytes = [&] {
        QFile file(soft);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(watch({QStringLiteral("check")}).exitCode, 0);
    watch({QStringLiteral("run")});
    EXPECT_EQ(bytes(), before);

    // A list the user asks for remembers its address.
    const CliResult list =
        test::RunCli({QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("list"), member}, m_app.path());
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_NE(bytes(), before);
}

// The record lines of watch log: id, start, end, check or run, how it
// ended, status, members read, new albums, new pictures, fetched, failures.
QList<QStringList> RecordLines(const CliResult& log)
{
    QList<QStringList> records;
    for (const QString& line : log.out)
        if (!line.isEmpty() && !line.startsWith(QLatin1Char(' ')))
            records << line.split(QLatin1Char('\t'));
    return records;
}

#ifndef Q_OS_WIN // POSIX signals: Windows has no way to send SIGINT or SIGTERM to another process
TEST_F(CliWatch, TheNextRunFinishesWhatAnInterruptedRunStarted)
{
    const QString member = address(m_member);
    ASSERT_EQ(watch({QStringLiteral("add"), member, QStringLiteral("--save"), m_save.path()}).exitCode, 0);
    ASSERT_EQ(control(QStringLiteral("ledger-heal"), QStringLiteral("album=700000001&picture=3")),
              QStringLiteral("ok"));
    // Stopped in the middle of 账本大 (600 pictures, 40 ms each).
    const QString big = m_save.path() + m_member + QStringLiteral("/账本大");
    auto saved = [&] { return static_cast<int>(QDir(big).entryList({QStringLiteral("*.jpg")}, QDir::Files).size()); };
    const std::unique_ptr<QProcess> cli = test::StartCli(
        {QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("watch"), QStringLiteral("run")}, m_app.path());
    ASSERT_TRUE(cli);
    test::WaitWhileTakingOutput(
        *cli, [&] { return saved() >= 100 || cli->state() != QProcess::Running; }, std::chrono::seconds(30));
    ::kill(static_cast<pid_t>(cli->processId()), SIGTERM);
    ASSERT_TRUE(cli->waitForFinished(30000));
    EXPECT_EQ(cli->exitCode(), 128 + SIGTERM) << cli->readAllStandardError().toStdString();
    const int before = saved();
    ASSERT_GE(before, 100);
    ASSERT_LT(before, 600);

    // Nothing is new, yet the run fetches the rest of the album and says how many.
    server().clearLog();
    const CliResult run = watch({QStringLiteral("run")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(checkLines(run), QStringList{member + QStringLiteral("\t0\t0\t0\t%1").arg(600 - before)});
    EXPECT_EQ(saved(), 600);
    EXPECT_EQ(pictureRequests().size(), 600 - before);

    // A file deleted by hand is not the watch's business.
    ASSERT_TRUE(QFile::remove(big + QStringLiteral("/账本大-7.jpg")));
    const CliResult after = watch({QStringLiteral("run")});
    EXPECT_EQ(checkLines(after), QStringList{member + QStringLiteral("\t0\t0\t0\t0")});
    EXPECT_FALSE(QFile::exists(big + QStringLiteral("/账本大-7.jpg")));
}

TEST_F(CliWatch, AKilledRunIsRecordedAsSuchAtTheNextStartAndTheLogPrintsNewestFirst)
{
    const QString member = address(m_member);
    ASSERT_EQ(watch({QStringLiteral("add"), member, QStringLiteral("--save"), m_save.path()}).exitCode, 0);
    ASSERT_EQ(control(QStringLiteral("ledger-heal"), QStringLiteral("album=700000001&picture=3")),
              QStringLiteral("ok"));
    const QString big = m_save.path() + m_member + QStringLiteral("/账本大");
    auto saved = [&] { return static_cast<int>(QDir(big).entryList({QStringLiteral("*.jpg")}, QDir::Files).size()); };
    const std::unique_ptr<QProcess> cli = test::StartCli(
        {QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("watch"), QStringLiteral("run")}, m_app.path());
    ASSERT_TRUE(cli);
    test::WaitWhileTakingOutput(
        *cli, [&] { return saved() >= 50 || cli->state() != QProcess::Running; }, std::chrono::seconds(30));
    ::kill(static_cast<pid_t>(cli->processId()), SIGKILL);
    ASSERT_TRUE(cli->waitForFinished(30000));

    // Until a run starts, the record says only that it has not ended.
    const QList<QStringList> before = RecordLines(watch({QStringLiteral("log")}));
    ASSERT_EQ(before.size(), 1);
    EXPECT_EQ(before[0][4], QStringLiteral("进行中"));

    const CliResult check = watch({QStringLiteral("check")});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    const CliResult log = watch({QStringLiteral("log")});
    EXPECT_EQ(log.exitCode, 0) << log.err.toStdString();
    const QList<QStringList> records = RecordLines(log);
    ASSERT_EQ(records.size(), 2) << log.out.join(u'\n').toStdString();
    for (const QStringList& fields : records)
        ASSERT_EQ(fields.size(), 11) << fields.join(u'|').toStdString();
    EXPECT_EQ(records[0].mid(3, 4), QStringList({QStringLiteral("check"), QStringLiteral("完成"), QStringLiteral("0"),
                                                 QStringLiteral("1/1")}));
    EXPECT_EQ(records[1].mid(3, 4), QStringList({QStringLiteral("run"), QStringLiteral("中途被终止"),
                                                 QStringLiteral("-"), QStringLiteral("0/1")}));
    EXPECT_EQ(records[1][2], QStringLiteral("-")); // it never ended
    EXPECT_GT(records[0][0].toLongLong(), records[1][0].toLongLong());
    EXPECT_TRUE(log.out.contains(QStringLiteral("  ") + member + QStringLiteral("：新增0个相册、0张图片")))
        << log.out.join(u'\n').toStdString();

    const QList<QStringList> lastOne =
        RecordLines(watch({QStringLiteral("log"), QStringLiteral("--last"), QStringLiteral("1")}));
    ASSERT_EQ(lastOne.size(), 1);
    EXPECT_EQ(lastOne[0][0], records[0][0]);
}
#endif

TEST_F(CliWatch, NoMemberReadAtAllIsAStatusOfItsOwn)
{
    const QString silent = QStringLiteral("http://127.0.0.1:1/nobody"); // nothing answers there
    ASSERT_EQ(watch({QStringLiteral("add"), silent}).exitCode, 0);
    const CliResult run = watch({QStringLiteral("run")});
    EXPECT_EQ(run.exitCode, 6) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("no watched member could be read"))) << run.err.toStdString();
    const QList<QStringList> records = RecordLines(watch({QStringLiteral("log")}));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0][5], QStringLiteral("6"));
    EXPECT_EQ(records[0][10], QStringLiteral("网络1"));
}

#ifndef Q_OS_WIN // the systemd user units; the Task Scheduler's task is checked as text (taskxml_test)
// The units go to $XDG_CONFIG_HOME/systemd/user of the test's own; a
// systemctl of the test's own, first in PATH, answers as no user instance
// does, so that no test reaches a real one.
TEST_F(CliWatch, ScheduleWritesTheTimerForThisProgramFolderAndReadsItBack)
{
    Sandbox home;
    {
        home.write(QStringLiteral("bin/systemctl"), "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/calls\"\nexit 1\n");
        QFile::setPermissions(home.file(QStringLiteral("bin/systemctl")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("config")).toUtf8());
    qputenv("PATH", home.file(QStringLiteral("bin")).toUtf8() + ':' + oldPath);
    const QString units = home.path() + QStringLiteral("config/systemd/user/");

    const CliResult on = watch({QStringLiteral("schedule"), QStringLiteral("--daily"), QStringLiteral("06:30")});
    EXPECT_EQ(on.exitCode, 0) << on.err.toStdString();
    EXPECT_TRUE(on.out.join(u'\n').contains(QStringLiteral("下次登录时启动"))) << on.out.join(u'\n').toStdString();
    const QString service = QString::fromUtf8(home.read(QStringLiteral("config/systemd/user/corvina-watch.service")));
    EXPECT_TRUE(service.contains(QStringLiteral("\" \"--app-folder\" \"") + QDir::cleanPath(m_app.path()) +
                                 QStringLiteral("\" \"watch\" \"run\" \"--notify\"\n")))
        << service.toStdString();
    EXPECT_TRUE(QFileInfo(units + QStringLiteral("timers.target.wants/corvina-watch.timer")).isSymLink());
    EXPECT_EQ(watch({QStringLiteral("schedule"), QStringLiteral("--status")}).out.first(),
              QStringLiteral("定时检查：每天 06:30"));

    // Cron is printed, never written.
    const CliResult cron =
        watch({QStringLiteral("schedule"), QStringLiteral("--every"), QStringLiteral("2h"), QStringLiteral("--cron")});
    EXPECT_EQ(cron.exitCode, 0) << cron.err.toStdString();
    EXPECT_TRUE(cron.out.first().startsWith(QStringLiteral("0 */2 * * * '"))) << cron.out.first().toStdString();
    EXPECT_EQ(watch({QStringLiteral("schedule"), QStringLiteral("--every"), QStringLiteral("90min"),
                     QStringLiteral("--cron")})
                  .exitCode,
              1);
    EXPECT_EQ(watch({QStringLiteral("schedule"), QStringLiteral("--status")}).out.first(),
              QStringLiteral("定时检查：每天 06:30"));

    for (const QStringList& args :
         {QStringList{}, QStringList{QStringLiteral("--daily"), QStringLiteral("24:00")},
          QStringList{QStringLiteral("--every"), QStringLiteral("2min")},
          QStringList{QStringLiteral("--daily"), QStringLiteral("06:30"), QStringLiteral("--off")},
          QStringList{QStringLiteral("--off"), QStringLiteral("--cron")}})
        EXPECT_EQ(watch(QStringList{QStringLiteral("schedule")} + args).exitCode, 2) << args.join(u' ').toStdString();

    const CliResult off = watch({QStringLiteral("schedule"), QStringLiteral("--off")});
    EXPECT_EQ(off.exitCode, 0) << off.err.toStdString();
    EXPECT_TRUE(QDir(units).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(watch({QStringLiteral("schedule"), QStringLiteral("--status")}).out.first(),
              QStringLiteral("定时检查：关闭"));
    // Only ever asked whether an instance runs.
    for (const QString& call :
         QString::fromUtf8(home.read(QStringLiteral("bin/calls"))).split(u'\n', Qt::SkipEmptyParts))
        EXPECT_EQ(call, QStringLiteral("--user show-environment"));

    qputenv("XDG_CONFIG_HOME", oldConfig);
    qputenv("PATH", oldPath);
}
#endif

#ifndef Q_OS_WIN // D-Bus: the Windows build tells through the window's tray icon
// watch run --notify under a private session bus whose notification
// service is the test's own (tests/support/notifyservice.py), which
// records every Notify call.
class CliWatchNotify : public CliWatch {
protected:
    // Debian's own Python, which the packages python3-dbus and python3-gi
    // are installed for (another python3 may come first in PATH).
    static QString python()
    {
        return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                     : QStringLiteral("python3");
    }
    void SetUp() override
    {
        CliWatch::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty() ||
            QProcess::execute(python(), {QStringLiteral("-c"), QStringLiteral("import dbus, gi")}) != 0)
            GTEST_SKIP() << "needs dbus-run-session and python3-dbus, python3-gi (Debian packages dbus, "
                            "python3-dbus, python3-gi)";
    }
    // Runs program's watch run --notify; env: more of the environment. Returns its exit status.
    int notifiedRun(bool click = false, const QString& program = {}, const QStringList& env = {})
    {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& e : env)
            environment.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        run.setProcessEnvironment(environment);
        QStringList args{QStringLiteral("--"), python(),
                         QStringLiteral(CORVINA_SOURCE_DIR "/tests/support/notifyservice.py"),
                         m_calls.file(QStringLiteral("calls"))};
        if (click)
            args << QStringLiteral("--click");
        args << QStringLiteral("--")
             << (program.isEmpty() ? QStringLiteral(CORVINA_BINARY_DIR "/bin/corvina-cli") : program)
             << QStringLiteral("--app-folder") << m_app.path() << QStringLiteral("watch") << QStringLiteral("run")
             << QStringLiteral("--notify");
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral("dbus-run-session"), args);
        QByteArray output;
        EXPECT_TRUE(test::waitFor(
            [&] {
                run.waitForReadyRead(50);
                output += run.readAll();
                return run.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(60)));
        output += run.readAll();
        m_err = QString::fromUtf8(output);
        return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    }
    // The Notify calls so far, and forgets them.
    QList<QJsonObject> takeCalls()
    {
        QList<QJsonObject> calls;
        for (const QByteArray& line : m_calls.read(QStringLiteral("calls")).split('\n'))
            if (!line.isEmpty())
                calls << QJsonDocument::fromJson(line).object();
        QFile::remove(m_calls.file(QStringLiteral("calls")));
        return calls;
    }

    Sandbox m_calls;
    QString m_err;
};

TEST_F(CliWatchNotify, TheRunsEndTellsWhatCameInAndWhatFailedAsTheSettingAsks)
{
    const QString member = address(m_member);
    ASSERT_EQ(watch({QStringLiteral("add"), member, QStringLiteral("--save"), m_save.path()}).exitCode, 0);
    // 账本甲's third picture answers 404 until healed.
    EXPECT_EQ(notifiedRun(), 3) << m_err.toStdString();
    QList<QJsonObject> calls = takeCalls();
    ASSERT_EQ(calls.size(), 1) << m_err.right(2000).toStdString();
    EXPECT_EQ(calls[0].value(QStringLiteral("app")).toString(), QStringLiteral("Corvina"));
    EXPECT_EQ(calls[0].value(QStringLiteral("icon")).toString(), QStringLiteral("org.corvina.Corvina"));
    EXPECT_EQ(calls[0].value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.corvina.Corvina"));
    EXPECT_EQ(calls[0].value(QStringLiteral("summary")).toString(), QStringLiteral("关注列表：出了问题"));
    EXPECT_EQ(calls[0].value(QStringLiteral("body")).toString(),
              QStringLiteral("新增607张图片（3个相册）\n1张下载失败"));
    EXPECT_EQ(calls[0].value(QStringLiteral("actions")).toArray(),
              QJsonArray({QStringLiteral("default"), QStringLiteral("查看记录")}));
    EXPECT_EQ(calls[0].value(QStringLiteral("urgency")).toInt(), 2);

    // Two pictures more in 账本乙 (the failed one is for download --missing).
    ASSERT_EQ(control(QStringLiteral("ledger-grow"), QStringLiteral("album=700000002&count=2")), QStringLiteral("ok"));
    EXPECT_EQ(notifiedRun(), 0) << m_err.toStdString();
    calls = takeCalls();
    ASSERT_EQ(calls.size(), 1) << m_err.right(2000).toStdString();
    EXPECT_EQ(calls[0].value(QStringLiteral("summary")).toString(), QStringLiteral("关注列表：有新图片"));
    EXPECT_EQ(calls[0].value(QStringLiteral("body")).toString(), QStringLiteral("新增2张图片（1个相册）"));
    EXPECT_EQ(calls[0].value(QStringLiteral("urgency")).toInt(), 1);

    // Nothing new: nothing to tell.
    EXPECT_EQ(notifiedRun(), 0) << m_err.toStdString();
    EXPECT_TRUE(takeCalls().isEmpty());

    // "problems": new pictures alone are not told.
    m_app.write(QStringLiteral("corvina.ini"),
                m_app.read(QStringLiteral("corvina.ini")) + "\n[watch]\nNotify=problems\n");
    ASSERT_EQ(control(QStringLiteral("ledger-grow"), QStringLiteral("album=700000003&count=2")), QStringLiteral("ok"));
    EXPECT_EQ(notifiedRun(), 0) << m_err.toStdString();
    EXPECT_TRUE(takeCalls().isEmpty());
}

TEST_F(CliWatchNotify, AClickOnARunTheTimerStartedOpensTheWindowOnItsRecord)
{
    // corvina-cli beside a window program of the test's own, which writes
    // down how it was started.
    Sandbox bin;
    const QString cli = bin.file(QStringLiteral("corvina-cli"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVINA_BINARY_DIR "/bin/corvina-cli"), cli));
    bin.write(QStringLiteral("corvina"), "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/started\"\n");
    for (const QString& p : {cli, bin.file(QStringLiteral("corvina"))})
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(watch({QStringLiteral("add"), address(m_member), QStringLiteral("--save"), m_save.path()}).exitCode, 0);

    // On a terminal (no INVOCATION_ID), the run does not wait for the click.
    EXPECT_EQ(notifiedRun(true, cli), 3) << m_err.toStdString();
    EXPECT_EQ(takeCalls().size(), 1);
    EXPECT_FALSE(QFile::exists(bin.file(QStringLiteral("started"))));

    ASSERT_EQ(control(QStringLiteral("ledger-grow"), QStringLiteral("album=700000002&count=1")), QStringLiteral("ok"));
    EXPECT_EQ(notifiedRun(true, cli, {QStringLiteral("INVOCATION_ID=0123456789abcdef")}), 0) << m_err.toStdString();
    EXPECT_EQ(takeCalls().size(), 1);
    ASSERT_TRUE(test::waitFor([&] { return !bin.read(QStringLiteral("started")).isEmpty(); }));
    const QList<QStringList> records = RecordLines(watch({QStringLiteral("log")}));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(QString::fromUtf8(bin.read(QStringLiteral("started"))).trimmed(),
              QStringLiteral("--app-folder %1 --watch-record %2").arg(QDir::cleanPath(m_app.path()), records[0][0]));
}
#endif

#ifdef Q_OS_WIN
// corvina-watch.exe, what the Task Scheduler's task runs: a program without
// a console, which takes the program folder alone, runs "watch run
// --notify", leaves the run's record and ends with the command line's
// statuses. Its notice goes to the window program beside it: here one of
// the test's own (fake_window), which writes down how it was started.
class WatchLauncher : public CliWatch {
protected:
    void SetUp() override
    {
        CliWatch::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVINA_BINARY_DIR "/bin/corvina-watch.exe"), launcher()));
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVINA_BINARY_DIR "/bin/fake_window.exe"),
                                m_bin.file(QStringLiteral("corvina.exe"))));
    }
    QString launcher() const { return m_bin.file(QStringLiteral("corvina-watch.exe")); }
    // A program folder of its own with the stand-in's INI, one member
    // watched and cookies.txt as given.
    Sandbox& folderWatching(const QString& member, const QByteArray& cookies = {})
    {
        Sandbox& app = *m_folders.emplace_back(std::make_unique<Sandbox>());
        test::WriteServiceIni(app.path(), server());
        EXPECT_EQ(test::RunCli({QStringLiteral("--app-folder"), app.path(), QStringLiteral("watch"),
                                QStringLiteral("add"), member, QStringLiteral("--save"), m_save.path()},
                               app.path())
                      .exitCode,
                  0);
        // After the command, which keeps only the cookies that are still good.
        if (!cookies.isEmpty())
            app.write(QStringLiteral("cookies.txt"), "# Netscape HTTP Cookie File\n" + cookies);
        return app;
    }
    // The newest run record of the folder's ledger.
    static QStringList newestRecord(const Sandbox& app)
    {
        const QList<QStringList> records = RecordLines(test::RunCli(
            {QStringLiteral("--app-folder"), app.path(), QStringLiteral("watch"), QStringLiteral("log")}, app.path()));
        return records.isEmpty() ? QStringList{} : records.first();
    }
    // The window program's arguments at its start since the last call; empty when it was not started.
    QStringList windowStarted()
    {
        const QString file = m_bin.file(QStringLiteral("started.json"));
        test::waitFor([&] { return QFile::exists(file); }, std::chrono::seconds(10));
        QStringList args;
        for (const QJsonValue& v : QJsonDocument::fromJson(m_bin.read(QStringLiteral("started.json"))).array())
            args << v.toString();
        QFile::remove(file);
        return args;
    }

    Sandbox m_bin;
    std::vector<std::unique_ptr<Sandbox>> m_folders;
};

// The subsystem field of a program's PE header: 2 a window program (no
// console), 3 a console program.
int PeSubsystem(const QString& program)
{
    QFile file(program);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = file.read(4096);
    if (head.size() < 0x40 || !head.startsWith("MZ"))
        return -1;
    const quint32 pe = qFromLittleEndian<quint32>(head.constData() + 0x3c);
    // "PE\0\0", the 20-byte file header, then the optional header, whose
    // subsystem is at offset 68 in both its 32- and 64-bit forms.
    if (pe + 24 + 70 > static_cast<quint32>(head.size()) || head.mid(pe, 4) != QByteArray("PE\0\0", 4))
        return -1;
    return qFromLittleEndian<quint16>(head.constData() + pe + 24 + 68);
}

TEST_F(WatchLauncher, IsAProgramWithoutAConsoleThatTakesTheProgramFolderAlone)
{
    EXPECT_EQ(PeSubsystem(QStringLiteral(CORVINA_BINARY_DIR "/bin/corvina-watch.exe")), IMAGE_SUBSYSTEM_WINDOWS_GUI);
    EXPECT_EQ(PeSubsystem(QStringLiteral(CORVINA_BINARY_DIR "/bin/corvina-cli.exe")), IMAGE_SUBSYSTEM_WINDOWS_CUI);

    const Sandbox& app = folderWatching(address(m_member));
    for (const QStringList& args :
         {QStringList{QStringLiteral("--app-folder"), app.path(), QStringLiteral("watch"), QStringLiteral("check")},
          QStringList{QStringLiteral("--app-folder")}, QStringList{QStringLiteral("--help")}}) {
        const CliResult r = test::RunCli(args, app.path(), launcher());
        EXPECT_EQ(r.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("--app-folder DIR"))) << r.err.toStdString();
    }
    EXPECT_TRUE(newestRecord(app).isEmpty()); // nothing ran
}

TEST_F(WatchLauncher, EndsWithTheRunsStatusAndHandsItsNoticeToTheWindowProgram)
{
    const QByteArray expired = "photo.localhost\tFALSE\t/\tFALSE\t1000\tNTES_SESS\tcorvina-demo-session-7f3a\n";
    Sandbox& fetching = folderWatching(address(m_member)); // 账本甲's third picture answers 404
    const struct {
        const char* what;
        Sandbox* app;
        std::function<void()> before;
        int status;
        const char* notice; // in the lines after the title
    } cases[] = {
        {"a picture failed", &fetching, [] {}, 3, "新增607张图片（3个相册）\n1张下载失败"},
        {"two new pictures", &fetching,
         [&] {
             ASSERT_EQ(control(QStringLiteral("ledger-grow"), QStringLiteral("album=700000002&count=2")),
                       QStringLiteral("ok"));
         },
         0, "新增2张图片（1个相册）"},
        {"the login lapsed", &folderWatching(photo(QStringLiteral("/demo")), expired), [] {}, 5, "登录已失效"},
        {"no member read", &folderWatching(QStringLiteral("http://127.0.0.1:1/nobody")), [] {}, 6,
         "无法读取关注的会员（1个）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        const CliResult r = test::RunCli({QStringLiteral("--app-folder"), c.app->path()}, c.app->path(), launcher());
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        const QStringList record = newestRecord(*c.app);
        ASSERT_GE(record.size(), 6);
        EXPECT_EQ(record[3], QStringLiteral("run"));
        EXPECT_EQ(record[5], QString::number(c.status));
        const QStringList window = windowStarted();
        ASSERT_EQ(window.size(), 6) << window.join(u'|').toStdString();
        EXPECT_EQ(window.mid(0, 4), QStringList({QStringLiteral("--app-folder"), QDir::cleanPath(c.app->path()),
                                                 QStringLiteral("--watch-notice"), record[0]}));
        EXPECT_EQ(window[4], QStringLiteral("--notice-text"));
        EXPECT_TRUE(window[5].section(u'\n', 1).contains(QString::fromUtf8(c.notice))) << window[5].toStdString();
    }
}

// As the Task Scheduler starts it: no standard handles at all. The run's
// lines go to watch-run.log in the program folder, the last run's only.
TEST_F(WatchLauncher, WithoutStandardHandlesItsLinesGoToTheProgramFolder)
{
    if (test::UnderWine())
        GTEST_SKIP() << "Wine gives a program started without standard handles the terminal's instead (its Unix "
                        "descriptors 0 to 2), so this case cannot be made there";
    Sandbox& app = folderWatching(address(m_member));
    ASSERT_EQ(control(QStringLiteral("ledger-heal"), QStringLiteral("album=700000001&picture=3")),
              QStringLiteral("ok"));
    app.write(QStringLiteral("watch-run.log"), "an earlier run's lines\n");
    QProcess p;
    p.setWorkingDirectory(app.path());
    p.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* a) {
        a->inheritHandles = false;
        a->startupInfo->dwFlags &= ~STARTF_USESTDHANDLES;
        a->startupInfo->hStdInput = a->startupInfo->hStdOutput = a->startupInfo->hStdError = nullptr;
    });
    p.start(launcher(), {QStringLiteral("--app-folder"), app.path()});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString log = QString::fromUtf8(app.read(QStringLiteral("watch-run.log")));
    EXPECT_TRUE(log.contains(address(m_member) + QStringLiteral("\t3\t608\t0\t608"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("earlier"))) << log.toStdString();
    EXPECT_EQ(newestRecord(app).value(5), QStringLiteral("0"));
    EXPECT_EQ(windowStarted().value(2), QStringLiteral("--watch-notice"));
}
#endif

TEST_F(CliWatch, BadCommandLinesAreUsageErrors)
{
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("add")},
                                    QStringList{QStringLiteral("add"), QStringLiteral("no-address")},
                                    QStringList{QStringLiteral("list"), QStringLiteral("extra")},
                                    QStringList{QStringLiteral("check"), QStringLiteral("--save"), QStringLiteral("x")},
                                    QStringList{QStringLiteral("log"), QStringLiteral("--last"), QStringLiteral("0")},
                                    QStringList{QStringLiteral("log"), QStringLiteral("--last")},
                                    QStringList{QStringLiteral("check"), QStringLiteral("--last"), QStringLiteral("2")},
                                    QStringList{QStringLiteral("watchall")}})
        EXPECT_EQ(watch(args).exitCode, 2) << args.join(u' ').toStdString();
}

} // namespace
} // namespace corvina
