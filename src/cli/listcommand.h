#pragma once

#include "cliapp.h"
#include "commandline.h"

namespace corvina::cli {

// corvina-cli list ADDRESS: the album list run without a window. Prints one
// line per album (row number "%04d", title, count text, access text,
// tab-separated), then the final phase text. Message boxes go to standard
// error and make the exit status 1.
int RunListCommand(const CliContext& context, const CommandLine& line);

} // namespace corvina::cli
