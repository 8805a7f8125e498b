#pragma once

#include "cliapp.h"
#include "commandline.h"

namespace corvina::cli {

// corvina-cli watch add ADDRESS [--save DIR] | remove ADDRESS | list | check | run | log [--last N]
// The watched members of the album ledger: kept, listed, checked for new
// albums and pictures, and checked with what is new fetched.
int RunWatchAdd(const CliContext& context, const CommandLine& line);
int RunWatchRemove(const CliContext& context, const CommandLine& line);
int RunWatchList(const CliContext& context, const CommandLine& line);
int RunWatchCheck(const CliContext& context, const CommandLine& line);
int RunWatchRun(const CliContext& context, const CommandLine& line);
// The records of the watch runs and checks, newest first.
int RunWatchLog(const CliContext& context, const CommandLine& line);

} // namespace corvina::cli
