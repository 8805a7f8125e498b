#pragma once

// What every command of corvina-cli shares: the start-up that mirrors the
// window's (program folder, settings loaded, repaired and rewritten, ready
// flag) and the album list run driven as its button drives it.

#include <QString>
#include <QStringList>

#include <memory>

namespace corvina {
class AppState;
class UserInterface;
} // namespace corvina

namespace corvina::cli {

// Exit statuses of every command.
// kExitMessageShown: a message was shown, or a page of the album list or
// photo list could not be read (the reason is on standard error).
// kExitPicturesFailed: the download ran, but some pictures could not be
// downloaded (their albums keep no marker, so the next run tries them again).
// A run stopped by Ctrl-C or SIGTERM ends with 128 + the signal number.
enum ExitStatus : int { kExitDone = 0, kExitMessageShown = 1, kExitUsage = 2, kExitPicturesFailed = 3 };

struct CliContext {
    QString appFolder; // absolute, ends with '/'
};

// Program folder, settings file "soft.dat" loaded, repaired and written
// back (as at the window's start-up), the program folder's cookie file
// and album ledger opened, ready 1.
std::unique_ptr<AppState> StartCoreState(const CliContext& context, UserInterface& ui);

// The save folder a start-up shows: the first save-folder history entry,
// else the program folder.
QString InitialSavePath(const AppState& state);

// Presses the album list button once with the address typed and waits
// until the run has ended. Returns false when no run started (the start
// failure was reported through the UI).
bool RunAlbumList(AppState& state, const QString& address);

// Writes text (UTF-8) to standard error, followed by a line break.
void PrintError(const QString& text);

} // namespace corvina::cli
