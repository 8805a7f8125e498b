#include "support/wine.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvina::test {

bool UnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

static bool WineTaskSchedulerServiceRunning()
{
    if (!UnderWine())
        return false;
    const auto running = [] {
        QProcess sc;
        sc.start(QStringLiteral("sc"), {QStringLiteral("query"), QStringLiteral("Schedule")});
        return sc.waitForFinished(30000) && sc.readAllStandardOutput().contains("RUNNING");
    };
    QElapsedTimer waited;
    waited.start();
    if (running())
        return true;
    // Bounded: Wine's sc can wait for ever on a service that does not come up.
    QProcess start;
    start.start(QStringLiteral("sc"), {QStringLiteral("start"), QStringLiteral("Schedule")});
    if (!start.waitForFinished(30000)) {
        start.kill();
        start.waitForFinished(5000);
    }
    while (waited.elapsed() < 60000) {
        if (running())
            return true;
        QThread::msleep(500);
    }
    return false;
}

bool WineTaskSchedulerRunning()
{
    if (!WineTaskSchedulerServiceRunning())
        return false;
    // A service that runs may still not answer schtasks (its RPC then times
    // out after ten seconds, without a word, and every call of a test waits
    // that long): one call that must answer at once, a task that is not there.
    QElapsedTimer took;
    took.start();
    QProcess probe;
    probe.start(QStringLiteral("schtasks"), {QStringLiteral("/Delete"), QStringLiteral("/TN"),
                                             QStringLiteral("Corvina\\no-such-task"), QStringLiteral("/F")});
    if (!probe.waitForFinished(30000)) {
        probe.kill();
        probe.waitForFinished(5000);
        return false;
    }
    return took.elapsed() < 8000;
}

} // namespace corvina::test
