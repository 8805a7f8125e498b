#pragma once

#include <QString>

#include <cstdio>

namespace corvina::cli {

// Makes standard output and error carry the program's UTF-8 lines byte for
// byte, as on Linux: on Windows both streams go to binary mode (no "\r"
// added before each "\n", so scripts and files that take the output read
// the same bytes everywhere). The console's code pages are left as the
// user has them: text for a console goes as UTF-16 (WriteText), so none
// needs changing, and nothing is left changed when the program ends, by a
// return, Ctrl-C or a crash. Nothing to do elsewhere. Called once, first
// thing in main.
void PrepareConsoleOutput();

// Writes text to the stream: as UTF-16 with WriteConsoleW when the stream
// is a Windows console (readable whatever its code page), else as UTF-8
// bytes (a pipe, a file, any terminal on Linux). Text buffered in the
// stream before goes out first.
void WriteText(std::FILE* stream, const QString& text);

// Standard output and error both go, in the order written, to the file at
// path (emptied first): for a run nobody reads, the scheduled watch's
// launcher without a console. When the file cannot be written they stay
// as they were.
void SendOutputTo(const QString& path);

} // namespace corvina::cli
