#pragma once

// corvina-cli's whole run: the command line read, the command run, the
// cookies saved, the exit status returned. main() calls it; a benchmark's
// driver (bench/cli) calls it with options of its own.

namespace corvina::cli {

struct CliRunOptions {
    // Each picture's print and the look-up of copies; off only in the
    // download benchmark's weighing of what the prints cost.
    bool printPictures = true;
};

int RunCli(int argc, char** argv, const CliRunOptions& options);

} // namespace corvina::cli
