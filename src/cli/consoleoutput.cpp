/*
 * Sets the Windows console and both output streams up for unaltered UTF-8 bytes; elsewhere it does
 * nothing.
 */
#include "consoleoutput.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#endif

namespace corvina::cli {

void PrepareConsoleOutput()
{
#ifdef _WIN32
    SetConsoleOutputCP(CP_UTF8);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

} // namespace corvina::cli
