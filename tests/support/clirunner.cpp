/*
 * Starts a command-line program as a child process and collects its exit code and output for gtest
 * tests. RunCli builds on StartCli, waits for the end and fills a CliResult; a test that acts
 * during the run calls StartCli itself and polls through WaitWhileTakingOutput. The fixture keeps
 * one server per suite, while each test gets its own program folder.
 */
#include "support/clirunner.h"

#include "support/serviceini.h"

#include <QFileInfo>

#include <iostream>

namespace corvina::test {

std::unique_ptr<QProcess> StartCli(const QStringList& args, const QString& workingDir, const QString& other)
{
#ifdef Q_OS_WIN
    const QString program = other.isEmpty() ? QStringLiteral(CORVINA_BINARY_DIR "/bin/corvina-cli.exe") : other;
#else
    const QString program = other.isEmpty() ? QStringLiteral(CORVINA_BINARY_DIR "/bin/corvina-cli") : other;
#endif
    if (!QFileInfo::exists(program)) {
        ADD_FAILURE() << "build corvina-cli first: " << program.toStdString();
        return nullptr;
    }
    // The program is there, so a start that fails is the system's doing,
    // not the program's: under Wine, about one process start in a few
    // hundred fails at once. It is tried once more, and said.
    for (int attempt = 1;; ++attempt) {
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(workingDir);
        p->setStandardInputFile(QProcess::nullDevice());
        p->start(program, args);
        if (p->waitForStarted())
            return p;
        // Only FailedToStart earns the second attempt; any other error, such as a timeout, fails
        // the test at once.
        if (attempt == 2 || p->error() != QProcess::FailedToStart) {
            ADD_FAILURE() << "corvina-cli did not start: " << p->errorString().toStdString();
            return nullptr;
        }
        std::cerr << "corvina-cli did not start (" << p->errorString().toStdString() << "), starting it again\n";
    }
}

bool WaitWhileTakingOutput(QProcess& cli, const std::function<bool()>& predicate, std::chrono::milliseconds timeout)
{
    return waitFor(
        [&] {
            // A timeout of 0 moves waiting pipe data into the QProcess buffers without blocking,
            // so the predicate is still polled when the program is silent.
            cli.waitForReadyRead(0);
            return predicate();
        },
        timeout);
}

CliResult RunCli(const QStringList& args, const QString& workingDir, const QString& program)
{
    CliResult result;
    const std::unique_ptr<QProcess> p = StartCli(args, workingDir, program);
    if (!p)
        return result;
    if (!p->waitForFinished(60000)) {
        ADD_FAILURE() << "corvina-cli did not finish";
        p->kill();
        p->waitForFinished();
        return result;
    }
    result.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    QString out = QString::fromUtf8(p->readAllStandardOutput());
    // Without this, "a\nb\n" would split into "a", "b" and an extra empty line.
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    result.out = out.split(QLatin1Char('\n'));
    result.err = QString::fromUtf8(p->readAllStandardError());
    return result;
}

std::unique_ptr<StandinServer> CliTest::s_server;

void CliTest::SetUpTestSuite()
{
    s_server = std::make_unique<StandinServer>();
}

void CliTest::TearDownTestSuite()
{
    s_server.reset();
}

void CliTest::SetUp()
{
    // A failed assertion leaves SetUp here, and gtest then skips the test body.
    ASSERT_TRUE(s_server->ok());
    WriteServiceIni(m_app.path(), *s_server);
}

QString CliTest::photo(const QString& path)
{
    return s_server->url(QStringLiteral("photo.localhost"), path);
}

} // namespace corvina::test
