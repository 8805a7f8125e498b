// corvina-watch.exe: the scheduled watch for the Task Scheduler. A Windows
// program without a console: the Task Scheduler gives a console program a
// console window of its own, which would open on the person's desktop at
// every run. It runs what "corvina-cli watch run --notify" runs (the tray
// icon's notice comes from the window program, which it starts), writes
// the run's record, and ends with the same exit status, which the Task
// Scheduler keeps as the task's last result.

#include "climain.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char** argv)
{
    corvina::cli::CliRunOptions options;
    options.scheduledWatch = true;
#ifdef _WIN32
    // Started by the Task Scheduler (or from Explorer) the program has no
    // standard handles; its lines then go to a file in the program folder,
    // and until that is known, to the null device.
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (err == nullptr || err == INVALID_HANDLE_VALUE || out == nullptr || out == INVALID_HANDLE_VALUE) {
        options.outputToLog = true;
        if (!std::freopen("NUL", "wb", stdout) || !std::freopen("NUL", "wb", stderr))
            options.outputToLog = false;
    }
#endif
    return corvina::cli::RunCli(argc, argv, options);
}
