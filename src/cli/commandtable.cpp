// The one table of corvina-cli's commands and options: the parser, every
// usage line and --help are made from it (commandline.cpp).
//
// To add an option: one row in kOptions (its name without "--", the value's
// name or nullptr for a switch, its help, the commands that take it), then
// read it in the command's run with line.isSet("name") / line.value("name").
// "--name VALUE" and "--name=VALUE" both work, an option a command does not
// take is a usage error of that command, and the usage texts show it. A
// value of the wrong form is the command's to refuse, with
// line.usageError(why), so that it ends as every other mistake does.
//
// To add a command: one row in kCommands (a name of two words is a verb of a
// group, such as "watch add"), with its run function, declared in its own
// header.

#include "commandline.h"
#include "downloadcommand.h"
#include "duplicatescommand.h"
#include "listcommand.h"
#include "logincommand.h"
#include "scancommand.h"
#include "schedulecommand.h"
#include "statuscommand.h"
#include "watchcommand.h"

namespace corvina::cli {

namespace {

const CliCommand kCommands[] = {
    {"list", "ADDRESS",
     "one line per album: row number, title, picture count and access remark,\n"
     "tab-separated, then the final status line",
     &RunListCommand},
    {"download", "ADDRESS",
     "the album list, then the chosen albums downloaded with the settings of the\n"
     "program folder; every new status text on a line of its own",
     &RunDownloadCommand},
    {"status", "ADDRESS",
     "per album: service count, saved count and complete, none, missing N, new N,\n"
     "changed N (files changed by hand: 已修改) and deleted N (deleted by hand:\n"
     "已删除), from the ledger and the files",
     &RunStatusCommand},
    {"duplicates", "",
     "one line per group of identical saved pictures: size, number of files, each\n"
     "path (tab-separated)",
     &RunDuplicatesCommand},
    {"scan", "ADDRESS",
     "takes the files of a folder filled before the ledger (or by another copy)\n"
     "into the ledger, downloading nothing",
     &RunScanCommand},
    {"watch add", "ADDRESS", "adds a member to the watched members of the ledger", &RunWatchAdd},
    {"watch remove", "ADDRESS", "removes a member from the watched members", &RunWatchRemove},
    {"watch list", "",
     "one line per watched member: address, save folder, added, last check, new\n"
     "albums, new pictures, unreadable albums (and the reason of a failed check)",
     &RunWatchList},
    {"watch check", "",
     "prints address, new albums and new pictures per watched member (exit 1 when\n"
     "one could not be read)",
     &RunWatchCheck},
    {"watch run", "",
     "checks every watched member as check does and fetches what is new (exit 3\n"
     "some pictures failed, 5 the login lapsed, 6 no member could be read)",
     &RunWatchRun},
    {"watch log", "",
     "the record of each watch run and check, newest first: id, start, end, check\n"
     "or run, how it ended, exit status, members read/members, new albums, new\n"
     "pictures, fetched, failures by kind; then its details, indented",
     &RunWatchLog},
    {"watch schedule", "",
     "the watch run by itself through the system's timer (a systemd user timer,\n"
     "the Task Scheduler): watch run --notify in this program folder",
     &RunWatchSchedule},
    {"login", "",
     "opens the service's login page in a browser of the Chromium family (Edge,\n"
     "Chrome, Chromium) with a profile of the program's own; log in, then close\n"
     "the browser window: the service's cookies are kept for every run (exit 0\n"
     "only when one was stored)",
     &RunLoginCommand},
};

const CliOption kOptions[] = {
    {"proxy",
     "WAY",
     "how this run reaches the network: system (the platform's proxy: on Linux\n"
     "the environment's http_proxy/https_proxy/no_proxy, GNOME's or KDE's settings,\n"
     "a PAC script; on Windows the Internet Settings), none (direct), or a proxy\n"
     "http://[user:password@]host:port, https://, socks5://, socks5h://\n"
     "(default: Proxy= of corvina.ini [network], else system)",
     {"list", "download", "status", "scan", "watch check", "watch run", "login"}},
    {"albums",
     "LIST",
     "row numbers as list prints them, such as 1,3,5-7\n(default: every album)",
     {"download", "status"}},
    {"save",
     "DIR",
     "the save folder (default: the first of the save-folder\n"
     "history, else the program folder)",
     {"download", "scan", "watch add"}},
    {"save",
     "DIR",
     "pictures count as saved below DIR (default: below the\n"
     "save path recorded for each)",
     {"status"}},
    {"save", "DIR", "only pictures saved below DIR (default: below every\nsave path)", {"duplicates"}},
    {"verify",
     nullptr,
     "also checks the whole ledger file for damage (SQLite's\n"
     "integrity check, while the album list is read; exit 4\n"
     "when it is damaged), then reads every saved file of the\n"
     "albums again and compares its bytes with the ledger's\n"
     "fingerprint (finds a picture changed at its size: 已修改)",
     {"status"}},
    {"yes", nullptr, "answer yes to every question (private albums)", {"download"}},
    {"no", nullptr, "answer no to every question (also without a terminal)", {"download"}},
    {"cookies", "FILE", "imports a Netscape cookie file before the run", {"download"}},
    {"missing",
     nullptr,
     "fetch only what the album ledger finds missing (a picture\n"
     "deleted by hand too; a file changed by hand is left alone)",
     {"download"}},
    {"repair",
     nullptr,
     "as --missing, and download again the pictures whose files\n"
     "were changed by hand (已修改), keeping each changed file\n"
     "beside as \"name (修改前).ext\"",
     {"download"}},
    {"discard-changed", nullptr, "with --repair: the changed files are replaced, not kept", {"download"}},
    {"last", "N", "only the last N records", {"watch log"}},
    {"notify", nullptr, "a desktop notification at the end when something came in\nor went wrong", {"watch run"}},
    {"daily",
     "HH:MM",
     "every day at this time (a run missed while the machine\nwas off is made up)",
     {"watch schedule"}},
    {"every", "N(h|min)", "every N hours or minutes (5min to 168h)", {"watch schedule"}},
    {"off", nullptr, "no scheduled run any more (removes what the program wrote)", {"watch schedule"}},
    {"status", nullptr, "the schedule and, where the system tells, the next run", {"watch schedule"}},
    {"cron", nullptr, "print a crontab line for --daily or --every instead", {"watch schedule"}},
    {"duplicates",
     "save|skip|link",
     "a picture whose bytes are already saved under the save\n"
     "path is saved all the same (save), not written (skip) or\n"
     "a hard link to the saved file (link); default: Duplicates\n"
     "in corvina.ini",
     {"download"}},
    {"browser", "edge|chrome|chromium|PATH", "the browser to log in with (default: the first installed)", {"login"}},
    {"from",
     "BROWSER[:PROFILE]",
     "takes the login a browser already has from its cookie store:\n"
     "firefox, chromium, chrome or edge; PROFILE a profile's name\n"
     "or folder",
     {"login"}},
    {"status", nullptr, "prints the service's cookies held and when they expire", {"login"}},
};

} // namespace

std::span<const CliCommand> CliCommands()
{
    return kCommands;
}

std::span<const CliOption> CliOptions()
{
    return kOptions;
}

} // namespace corvina::cli
