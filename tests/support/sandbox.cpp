#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace corvina::test {

namespace {
// The per-user state (where secrets fall back to a file) of every test
// program, and of the programs it starts, is a folder of its own: a test
// never reads or writes the user's own.
struct OwnStateFolder {
    OwnStateFolder()
    {
#ifndef Q_OS_WIN
        if (dir.isValid())
            qputenv("XDG_STATE_HOME", dir.path().toUtf8());
#endif
    }
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/corvina-state-XXXXXX")};
};
const OwnStateFolder kOwnState;
} // namespace

Sandbox::Sandbox() : m_dir(QDir::tempPath() + QStringLiteral("/corvina-test-XXXXXX"))
{
    EXPECT_TRUE(m_dir.isValid());
}

QString Sandbox::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

void Sandbox::write(const QString& name, const QByteArray& bytes) const
{
    const QString full = file(name);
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
        QThread::msleep(5);
    }
    return predicate();
}

} // namespace corvina::test
