#pragma once

#include "cliapp.h"
#include "commandline.h"

namespace corvina::cli {

// corvina-cli status ADDRESS [--save DIR]: lists the member's albums as the
// list command does and prints, per album, the row number "%04d", title,
// the service's picture count, the saved count and the ledger state
// ("complete", "none", or "missing N" and/or "new N", comma-separated),
// tab-separated. Saved pictures count while their files are there with
// their size: below the save path recorded for them, or below DIR when
// given. Exit status as for list.
int RunStatusCommand(const CliContext& context, const CommandLine& line);

} // namespace corvina::cli
