#pragma once

#include "cliapp.h"

namespace corvina::cli {

// corvina-cli watch add ADDRESS [--save DIR] | remove ADDRESS | list | check | run
// The watched members of the album ledger: kept, listed, checked for new
// albums and pictures, and checked with what is new fetched.
int RunWatchCommand(const CliContext& context, const QStringList& args);

} // namespace corvina::cli
