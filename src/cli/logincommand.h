#pragma once

#include "commandline.h"

namespace corvina::cli {

// corvina-cli login [--browser edge|chrome|chromium|PATH]: the login in a
// real browser, waiting until its window is closed.
// login --from BROWSER[:PROFILE]: the service's cookies of a browser's
// own store. login --status: the service's cookies held, with their expiry.
// 0 only when a cookie of the service was stored (or, with --status, one
// is held that has not expired).
int RunLoginCommand(const CliContext& context, const CommandLine& line);

} // namespace corvina::cli
