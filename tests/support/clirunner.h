#pragma once

// Runs the built corvina-cli as a child process, and the fixture its
// command tests share: one stand-in for the whole suite and a program
// folder whose extension INI points every service host at it.

#include "support/sandbox.h"
#include "support/standinserver.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace corvina::test {

struct CliResult {
    int exitCode = -1; // -1 when the program is missing, crashed or did not finish
    QStringList out;   // lines of standard output
    QString err;
};

// Runs corvina-cli with args in workingDir, standard input from the null
// device (not a terminal: questions are answered no), and waits up to a
// minute; a missing program or one that does not finish fails the test.
// Standard output is split at '\n' after dropping the last line break, so
// no output at all gives one empty line.
// program: another program to run so (empty: corvina-cli of the build).
CliResult RunCli(const QStringList& args, const QString& workingDir, const QString& program = {});

// Starts corvina-cli the same way and returns at once, for tests that act
// while it runs (signals); null (and a failed test) when it did not start.
std::unique_ptr<QProcess> StartCli(const QStringList& args, const QString& workingDir, const QString& program = {});

// Waits until predicate holds (true) or timeout passes (false), like
// waitFor, while taking in what the started program writes (kept for
// readAllStandardOutput and readAllStandardError): a pipe nobody reads
// fills, with the progress lines of a large album, and stops the program
// in its next write.
bool WaitWhileTakingOutput(QProcess& cli, const std::function<bool()>& predicate, std::chrono::milliseconds timeout);

class CliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Fails the test when the stand-in did not start; writes the INI.
    void SetUp() override;

    static StandinServer& server() { return *s_server; }
    // An address on the stand-in's main photo host.
    static QString photo(const QString& path);

    Sandbox m_app; // the program folder

private:
    static std::unique_ptr<StandinServer> s_server;
};

} // namespace corvina::test
