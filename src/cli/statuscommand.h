#pragma once

#include "cliapp.h"
#include "commandline.h"

namespace corvina::cli {

// corvina-cli status ADDRESS [--albums LIST] [--save DIR] [--verify]: lists
// the member's albums as the list command does and prints, per chosen
// album, the row number "%04d", title, the service's picture count, the
// saved count and the ledger state (StatusWords: "complete" or "missing N",
// "new N", "changed N", "deleted N"), tab-separated. Saved pictures count
// while their files are there as saved: below the save path recorded for
// them, or below DIR when given. --verify also checks the ledger file and
// reads the chosen albums' files again (verifyfiles.h), keeping what it
// finds. Exit status as for list.
int RunStatusCommand(const CliContext& context, const CommandLine& line);

} // namespace corvina::cli
