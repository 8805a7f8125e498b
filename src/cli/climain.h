#pragma once

// corvina-cli's whole run: the command line read, the command run, the
// cookies saved, the exit status returned. main() calls it; a benchmark's
// driver (bench/cli) calls it with options of its own.

namespace corvina::cli {

struct CliRunOptions {
    // Each picture's print and the look-up of copies; off only in the
    // download benchmark's weighing of what the prints cost.
    bool printPictures = true;
    // The windowless launcher of the scheduled watch (corvina-watch.exe):
    // it takes [--app-folder DIR] alone and runs "watch run --notify".
    bool scheduledWatch = false;
    // Nobody reads the output (a program without a console started by the
    // Task Scheduler): it goes to kWatchRunLog in the program folder, the
    // last run's only.
    bool outputToLog = false;
};

// The scheduled run's messages when it has nowhere else to print them.
inline constexpr char kWatchRunLog[] = "watch-run.log";

int RunCli(int argc, char** argv, const CliRunOptions& options);

} // namespace corvina::cli
