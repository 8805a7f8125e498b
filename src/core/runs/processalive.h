#pragma once

// Whether a process of this machine still runs: tells a watch run's record
// left "running" by a program that was killed from one whose program is
// still at work (a scheduled run beside the window's).

#include <QtGlobal>

namespace corvina {

// False for a pid <= 0 and for a process that has ended. A process of
// another user counts as running.
bool ProcessAlive(qint64 pid);

} // namespace corvina
