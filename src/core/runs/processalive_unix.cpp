#include "runs/processalive.h"

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace corvina {

bool ProcessAlive(qint64 pid)
{
    if (pid <= 0 || pid != static_cast<pid_t>(pid))
        return false;
    // Signal 0 checks without sending; EPERM: it runs, as another user.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace corvina
