#pragma once

#include "cliapp.h"
#include "commandline.h"

namespace corvina::cli {

// corvina-cli scan ADDRESS [--save DIR]: lists the member's albums and their
// photo lists (no picture is downloaded), names each picture by the current
// naming settings, and records the files found under DIR (default: the
// save folder a start-up shows) in the ledger as saved, with their print.
// Prints "size differs: PATH" for a file whose size is not the one the
// ledger recorded for it, "gone: PATH" for a recorded picture whose file is
// gone, then one summary line. On a terminal, a progress line on standard
// error. Stopping (Ctrl-C) keeps what was recorded; a later scan skips the
// files it already knows. Exit status as for download.
int RunScanCommand(const CliContext& context, const CommandLine& line);

} // namespace corvina::cli
