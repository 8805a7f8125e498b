#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace corvina::test {

namespace {

// A scratch folder that could not be made (a full disk, a temporary folder
// that is gone) leaves QTemporaryDir with an empty path, which would make
// every name a test writes, and every folder it changes, one of the root
// folder's: the test program stops instead.
void RequireFolder(const QTemporaryDir& dir, const char* what)
{
    if (dir.isValid())
        return;
    std::fprintf(stderr, "%s could not be made under %s: %s\n", what, qPrintable(QDir::tempPath()),
                 qPrintable(dir.errorString()));
    std::abort();
}

// The per-user state (where secrets fall back to a file) of every test
// program, and of the programs it starts, is a folder of its own: a test
// never reads or writes the user's own.
struct OwnStateFolder {
    OwnStateFolder()
    {
        RequireFolder(dir, "the tests' own per-user state folder");
#ifndef Q_OS_WIN
        qputenv("XDG_STATE_HOME", dir.path().toUtf8());
#endif
    }
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/corvina-state-XXXXXX")};
};
const OwnStateFolder kOwnState;

} // namespace

Sandbox::Sandbox() : m_dir(QDir::tempPath() + QStringLiteral("/corvina-test-XXXXXX"))
{
    RequireFolder(m_dir, "the test's scratch folder");
}

QString Sandbox::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

void Sandbox::write(const QString& name, const QByteArray& bytes) const
{
    const QString full = file(name);
    // Opening a file creates no folders, so a name such as "a/b.txt" needs "a" made first.
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    f.write(bytes);
}

QByteArray Sandbox::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool waitFor(const std::function<bool()>& predicate, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (predicate())
            return true;
        // This sleep runs no event loop, so the predicate must process events itself if it depends
        // on them.
        QThread::msleep(5);
    }
    // One last check catches a change during the final sleep, and gives a zero time-out its single
    // try.
    return predicate();
}

} // namespace corvina::test
