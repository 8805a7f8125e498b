#pragma once

#include "cliapp.h"
#include "commandline.h"

#include <optional>
#include <vector>

namespace corvina::cli {

// corvina-cli download ADDRESS [--albums LIST] [--save DIR] [--yes|--no]
// [--cookies FILE]: the album list run, then the download run over the
// chosen albums with the settings of the program folder. Every new status
// text is printed on its own line; message boxes go to standard error and
// make the exit status 1.
int RunDownloadCommand(const CliContext& context, const CommandLine& line);

// The 1-based row numbers of a LIST such as "1,3,5-7" in the order given,
// each row once. nullopt for a malformed list (empty items, 0, a range
// that runs backwards, anything but digits, ',' and '-').
std::optional<std::vector<int>> ParseRowList(const QString& list);

} // namespace corvina::cli
