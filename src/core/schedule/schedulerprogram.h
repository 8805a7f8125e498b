#pragma once

// One run of the system's scheduler tool (systemctl, schtasks) and what it
// said, with a bounded wait: a tool that hangs is killed, never waited for.

#include <QString>
#include <QStringList>

namespace corvina {

struct ProgramRun {
    bool ok = false; // started and ended with status 0
    QString out;     // its standard output, in the system's 8-bit code page
    QString err;     // its standard error, trimmed
};

// An empty program (the tool was not found) gives a run that is not ok.
ProgramRun RunSchedulerProgram(const QString& program, const QStringList& args);

} // namespace corvina
