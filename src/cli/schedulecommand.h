#pragma once

#include "cliapp.h"
#include "commandline.h"

namespace corvina::cli {

// corvina-cli watch schedule --daily HH:MM | --every N(h|min) | --off | --status [--cron]
// The scheduled watch run ("watch run --notify" in this program folder)
// through the system's timer: set, removed, or shown with its next run;
// with --cron the crontab line is printed instead, and nothing is written.
int RunWatchSchedule(const CliContext& context, const CommandLine& line);

} // namespace corvina::cli
