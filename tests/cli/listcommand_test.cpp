// corvina-cli list, run as the built program.

#include "settings/settingsfile.h"
#include "support/clirunner.h"
#include "support/qstringprinter.h"
#include "support/serviceini.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QScopeGuard>
#include <QTcpServer>

#include <csignal>

#include <unistd.h>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::CliResult;
using test::RunCli;
using test::Sandbox;

// Reads the address history back from the soft.dat the program wrote, using the program's own
// settings code. folder must end in a slash, as it is joined without one.
QStringList History(const QString& folder)
{
    SettingsFile file;
    LoadSettings(file, folder + QStringLiteral("soft.dat"));
    return HistoryEntries(file, kAddressHistory);
}

// A local port on which nothing listens: bound once by the system's choice,
// then closed again.
int UnusedPort()
{
    // Port 0 lets the system choose a free port. If listening fails, 0 is returned, and the caller
    // has to assert against it.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    // Read before close(), since a server that no longer listens reports port 0.
    const int port = server.serverPort();
    server.close();
    return port;
}

class CliList : public test::CliTest {
protected:
    // A working directory apart from the program folder m_app, so the tests can tell which of the
    // two a file was written to.
    Sandbox m_cwd;
};

#ifndef Q_OS_WIN // POSIX signals: Windows has no way to send SIGINT or SIGTERM to another process
TEST_F(CliList, StopSignalDuringTheListEndsItWithTheSignalStatus)
{
    // Each page takes a second: the signal arrives while the member page is read.
    server().clearLog();
    // The log is cleared first because an earlier test's request for /demo would satisfy the wait
    // below before this run had asked for anything.
    server().setLatency(1000);
    // Resets the delay even when an ASSERT leaves the test early; otherwise later tests on the
    // shared server would be slowed.
    const auto fast = qScopeGuard([] { server().setLatency(0); });
    const std::unique_ptr<QProcess> cli = test::StartCli(
        {QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("list"), photo(QStringLiteral("/demo"))},
        m_cwd.path());
    ASSERT_TRUE(cli);
    // The handlers are in place once the run asks for the member page.
    ASSERT_TRUE(test::waitFor([] { return server().requestLog().contains("\"target\": \"/demo\""); }));
    ::kill(static_cast<pid_t>(cli->processId()), SIGINT);
    ASSERT_TRUE(cli->waitForFinished(30000));
    // A process ended by the signal itself would report CrashExit, so NormalExit shows that the
    // program handled SIGINT and left on its own.
    EXPECT_EQ(cli->exitStatus(), QProcess::NormalExit);
    // The shell convention of 128 plus the signal number: SIGINT is 2, so 130.
    EXPECT_EQ(cli->exitCode(), 130);
    EXPECT_TRUE(QString::fromUtf8(cli->readAllStandardError()).contains(QStringLiteral("stopped by signal 2")));
}
#endif

TEST_F(CliList, PrintsOneLinePerAlbumAndTheFinalStatus)
{
    const QString address = photo(QStringLiteral("/demo"));
    const CliResult r =
        RunCli({QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("list"), address}, m_cwd.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // Number, title, picture count padded to four places, and the access note, which is empty for
    // open albums. The second album of the same title gets " (1)" after it, and an album without
    // pictures is still listed with 0.
    const QStringList expected{
        "0001\t春天的花\t   6\t",         "0002\t旅行2013 夏\t   7\t",      "0003\t同名相册\t   2\t",
        "0004\t同名相册 (1)\t   2\t",     "0005\t私密相册\t   3\t私密相册", "0006\t好友相册\t   2\t好友可见",
        "0007\t加密相册\t   2\t加密相册", "0008\t其他权限\t   1\t加密相册", "0009\t空相册\t   0\t",
        "0010\t需要数据调用\t   2\t",     "0011\t有地址的其他权限\t   1\t", "0012\t过期列表\t   2\t",
        "0013\t大小窗口\t   8\t",         "0014\t格式错配\t   8\t",         "0015\t好友有封面\t   1\t好友可见",
        "获取相册列表完成，共15个",
    };
    EXPECT_EQ(r.out, expected);
    // Started like the window: soft.dat written in the program folder (not
    // the working directory), the address added to its history.
    EXPECT_EQ(QFileInfo(m_app.file(QStringLiteral("soft.dat"))).size(), kSettingsFileSize);
    EXPECT_FALSE(QFileInfo::exists(m_cwd.file(QStringLiteral("soft.dat"))));
    // Exactly one entry: the history starts empty, and the address is added once.
    EXPECT_EQ(History(m_app.path()), QStringList{address});
}

TEST_F(CliList, ProgramFolderDefaultsToTheWorkingDirectory)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "on Windows the default program folder is the program's own folder, never the working "
                    "directory (ProgramFolderWindows covers the choice)";
#endif
    test::WriteServiceIni(m_cwd.path(), server());
    const CliResult r =
        RunCli({QStringLiteral("list"), QStringLiteral("  ") + photo(QStringLiteral("/hostonly"))}, m_cwd.path());
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out,
              (QStringList{"0001\t只有主机名甲\t   2\t", "0002\t只有主机名乙\t   2\t", "获取相册列表完成，共2个"}));
    // The address was given with two leading spaces; the history holds it trimmed.
    EXPECT_EQ(History(m_cwd.path()), QStringList{photo(QStringLiteral("/hostonly"))});
}

TEST_F(CliList, MessagesGoToStandardErrorAndSetTheExitStatus)
{
    // One rejected address with the message expected on standard error and the last line expected
    // on standard output.
    struct Case {
        QString address;
        const char* message;
        const char* lastLine;
    };
    const Case cases[] = {
        {photo(QStringLiteral("/nohost")), "输入网址有误，应该输入相册网址或首页网址", "获取相册列表完成，共0个"},
        {QStringLiteral("photo.localhost/demo"), "请输入相册网址或首页网址", "获取相册列表完成，共0个"},
        {QStringLiteral(" "), "请输入相册网址或首页网址", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        const CliResult r =
            RunCli({QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("list"), c.address}, m_cwd.path());
        EXPECT_EQ(r.exitCode, 1);
        // Compared whole, so nothing but the one message and its newline may appear.
        EXPECT_EQ(r.err, QString::fromUtf8(c.message) + QLatin1Char('\n'));
        EXPECT_EQ(r.out, QStringList{QString::fromUtf8(c.lastLine)});
    }
    // Rejected addresses are not added to the history. This is checked before the /empty run,
    // whose address is accepted.
    EXPECT_TRUE(History(m_app.path()).isEmpty());

    // A member without albums is no error.
    const CliResult r =
        RunCli({QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("list"), photo(QStringLiteral("/empty"))},
               m_cwd.path());
    // The closing line is the same as for a rejected address, so the exit status and an empty
    // standard error are what tell the two apart.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QStringList{QStringLiteral("获取相册列表完成，共0个")});
}

TEST_F(CliList, UsageErrorsAndHelp)
{
    // A folder that does not exist, for the case where --app-folder names no usable program
    // folder.
    const QString missing = m_app.path() + QStringLiteral("missing");
    // In order: no command, no address, too many addresses, an unknown option, an option without
    // its value, a missing program folder, and an unknown command.
    const QStringList usageErrors[] = {
        {},
        {QStringLiteral("list")},
        {QStringLiteral("list"), QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("--bogus"), QStringLiteral("list"), QStringLiteral("x")},
        {QStringLiteral("--app-folder")},
        {QStringLiteral("--app-folder"), missing, QStringLiteral("list"), QStringLiteral("x")},
        {QStringLiteral("frobnicate")},
    };
    for (const QStringList& args : usageErrors) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const CliResult r = RunCli(args, m_cwd.path());
        // 2 marks a wrong command line, apart from the 1 of a list that failed.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("usage:"))) << r.err.toStdString();
    }
    // Help is accepted with or without a command. Being asked for, it goes to standard output with
    // status 0, while usage errors go to standard error.
    for (const QStringList& args :
         {QStringList{QStringLiteral("--help")}, QStringList{QStringLiteral("list"), QStringLiteral("--help")}}) {
        const CliResult r = RunCli(args, m_cwd.path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_TRUE(r.out.join(u'\n').contains(QStringLiteral("list ADDRESS")));
    }
    // No run, no settings file.
    EXPECT_FALSE(QFileInfo::exists(m_cwd.file(QStringLiteral("soft.dat"))));
}

// An unreachable service is not a member without albums: the reason is on
// standard error at the default log level, and the exit status says so.
TEST_F(CliList, UnreachablePageIsReportedWithItsReason)
{
    const int port = UnusedPort();
    ASSERT_NE(port, 0);
    const QString address = QStringLiteral("http://127.0.0.1:%1/demo").arg(port);
    const CliResult r =
        RunCli({QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("list"), address}, m_cwd.path());
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("无法读取页面：无法连接服务器"))) << r.err.toStdString();
    EXPECT_EQ(r.out.value(r.out.size() - 1), QStringLiteral("获取相册列表未完成，已取得0个"));
}

} // namespace
} // namespace corvina
