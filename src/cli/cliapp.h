#pragma once

// The folder src/cli: corvina-cli. Its one table of commands and options
// (commandtable.cpp, read by commandline.h), one file per command, the
// console's UserInterface (consoleui.h), stop signals (stopsignals.h) and
// what every command shares (here).
//
// What every command of corvina-cli shares: the start-up that mirrors the
// window's (program folder, settings loaded, repaired and rewritten, ready
// flag) and the album list run driven as its button drives it.

#include "ledger/ledger.h"
#include "runs/listrun.h"
#include "settings/networksettings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace corvina {
class CookieJar;
class Services;
class UserInterface;
} // namespace corvina

namespace corvina::cli {

// Exit statuses of every command.
// kExitMessageShown: a message was shown, or a page of the album list or
// photo list could not be read (the reason is on standard error).
// kExitPicturesFailed: the download ran, but some pictures could not be
// downloaded (their albums keep no marker, so the next run tries them again).
// kExitLedgerNotice: the album ledger could not be used as asked (its notice
// is on standard error) or could not record every picture; the pictures
// themselves are saved, and download --missing fetches again what the
// ledger lacks. A failed picture (3) wins over it.
// kExitLoginLapsed: watch run: an album the login opened before asks for
// the login again ("登录已失效"); log in again.
// kExitNothingRead: watch run or check: not one member's album list could
// be read (no network, a proxy, the service down).
// A run stopped by Ctrl-C or SIGTERM ends with 128 + the signal number.
enum ExitStatus : int {
    kExitDone = 0,
    kExitMessageShown = 1,
    kExitUsage = 2,
    kExitPicturesFailed = 3,
    kExitLedgerNotice = 4,
    kExitLoginLapsed = 5,
    kExitNothingRead = 6,
};

struct CliContext {
    QString appFolder; // absolute, ends with '/'
    // The command's cookie jar, made and saved by main; StartCoreState opens
    // it from the program folder and hands it to Services.
    CookieJar& cookies;
    // --proxy of the command: the way out for this run instead of the
    // program settings' (their bypass list and CAFile still apply).
    std::optional<NetworkSettings> proxy = std::nullopt;
    // See CliRunOptions::printPictures (climain.h).
    bool printPictures = true;
};

// Program folder, settings file "soft.dat" loaded, repaired and written
// back (as at the window's start-up), the program folder's cookie file
// and album ledger opened (for reading only with access ReadOnly: the
// commands that only show what it holds), ready 1. A ledger note is
// printed on standard error.
std::unique_ptr<Services> StartCoreState(const CliContext& context, UserInterface& ui,
                                         LedgerAccess access = LedgerAccess::ReadWrite);

// Whether the ledger had something to tell: a note when it was opened or,
// after a download, the pictures it could not record (shortfall, printed
// here).
bool LedgerNoticeShown(const Services& services, const LedgerLoss& shortfall = {});

// The save folder a start-up shows: the first save-folder history entry,
// else the program folder.
QString InitialSavePath(const Services& services);

// Presses the album list button once with the address typed, waits until
// the run has ended and returns what it found (an empty list when no run
// started: the start failure was reported through the UI).
ListRunResult ListAlbumsAndWait(Services& services, const QString& address);

// The page failure of a run told with its reason at any log level; returns
// the text (empty when every page was read).
QString ReportPageFailure(const PageFailure& failure);

// Writes text (UTF-8) to standard error, followed by a line break.
void PrintError(const QString& text);

} // namespace corvina::cli
