#include "schedule/schedulerprogram.h"

#include <QProcess>

namespace corvina {

namespace {
constexpr int kProgramWaitMs = 20000;
} // namespace

ProgramRun RunSchedulerProgram(const QString& program, const QStringList& args)
{
    ProgramRun ran;
    if (program.isEmpty())
        return ran;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(kProgramWaitMs))
        return ran;
    if (!p.waitForFinished(kProgramWaitMs)) {
        p.kill();
        p.waitForFinished();
        return ran;
    }
    // UTF-8 on Linux; the console's code page for schtasks on Windows (the
    // lines read there are digits and ASCII).
    ran.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    ran.err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    ran.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return ran;
}

} // namespace corvina
