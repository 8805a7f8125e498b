#pragma once

namespace corvina::cli {

// Makes standard output and error carry the program's UTF-8 lines byte for
// byte, as on Linux: on Windows the console is switched to UTF-8 and both
// streams to binary mode (no "\r" added before each "\n", so scripts and
// files that take the output read the same bytes everywhere). Nothing to
// do elsewhere. Called once, first thing in main.
void PrepareConsoleOutput();

} // namespace corvina::cli
