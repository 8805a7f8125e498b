#pragma once

#include "cliapp.h"
#include "commandline.h"

namespace corvina::cli {

// corvina-cli duplicates [--save DIR]: one line per group of saved pictures
// with identical bytes, tab-separated: the size in bytes, the number of
// files, then each file's path. Only pictures saved below DIR when given,
// else below every save path the ledger knows. Reads the ledger only.
// Exit 0 (4 when the ledger could not be read).
int RunDuplicatesCommand(const CliContext& context, const CommandLine& line);

} // namespace corvina::cli
