#pragma once

// The program folder: the folder that holds "soft.dat", the extension INI,
// the cookie jar, the ledger and the thumbnail folder "tmp". The window and
// the command line both take it from here, so they always agree.
//
// One implementation per platform: programfolder_unix.cpp, _win.cpp.
//
// Linux: run from a build tree, the program folder is the current
// directory. Installed, the program keeps its files in the user's data
// folder, found by the XDG base-directory rules from HOME and XDG_DATA_HOME.
// Windows: "%APPDATA%\Corvina" when installed (the installer's marker file
// kInstalledMarkerName beside the program, or a program folder where no
// file can be made), else the program's own folder (the unpacked zip);
// APPDATA takes the place of HOME below and must be a full drive or network
// path; the documents folder is the user's Pictures, else Documents. A hostile
// environment gives one clear fault, never a folder somewhere else: a
// relative XDG_DATA_HOME is ignored (the rules call it invalid); a missing,
// empty or relative HOME is a fault (no "/.local/share/..." or
// "/Documents/..." and nothing under the current directory); a data folder
// that cannot be made or written is named once, with its cause.

#include <QString>
#include <QStringList>

#include <optional>

namespace corvina {

// The application name both front ends set; the user's data folder is
// named after it.
inline constexpr char16_t kApplicationName[] = u"Corvina";

// Windows: the file the installer writes beside the program (and its
// uninstaller removes), which makes the program keep its files in the
// user's data folder, whatever its rights.
inline constexpr char16_t kInstalledMarkerName[] = u"installed.txt";

// Whether the program runs installed rather than from a build tree: its
// binary's folder is not writable (for example /usr/bin), or it is a "bin"
// folder with "share/corvina" beside it (an installed tree, whoever owns it).
// Windows: the installer's marker is beside it, or its folder is not
// writable.
bool RunsInstalled(const QString& binaryFolder);

// The variables the user's folders come from; nullopt when unset. On
// Windows home holds APPDATA and xdgDataHome is not used.
struct UserEnvironment {
    std::optional<QString> home;
    std::optional<QString> xdgDataHome;
};
// This process's HOME and XDG_DATA_HOME.
UserEnvironment ProcessUserEnvironment();

// What is wrong with HOME for finding the user's folders.
enum class HomeFault {
    None,     // an absolute path
    Unset,    // unset or empty
    Relative, // not an absolute path
};
HomeFault HomeFaultIn(const UserEnvironment& env);

// The user's data folder for the application, ending in '/':
// "<XDG_DATA_HOME>/Corvina/" when that is an absolute path, else
// "<HOME>/.local/share/Corvina/". Empty when HOME has a fault.
QString UserDataFolderIn(const UserEnvironment& env);

// The program folder, ending in '/': the folder given on the command line
// when there is one; else, for an installed program, the user's data folder
// (empty when there is none: HOME has a fault); else the current
// directory, as a build tree always had it. Texts only: nothing is created.
QString ChooseProgramFolder(const QString& commandLineFolder, const QString& binaryFolder, const QString& currentFolder,
                            const QString& userDataFolder);

// Makes the folder (with its parents) and checks that files can be made in
// it: the system's reason when not, empty when it can be used.
QString MakeWritableFolder(const QString& folder);

// Windows: the files an earlier version of the installed program kept
// beside itself (settings, extension INI, cookies, ledger) are copied into
// the new, empty data folder at its first start, so an update keeps the
// person's settings and ledger; the originals stay where they are. Nothing
// is copied when the data folder holds any of them already. The names
// copied are returned. Linux: nothing to do.
QStringList AdoptEarlierFiles(const QString& binaryFolder, const QString& dataFolder);

// Why no program folder can be used.
struct ProgramFolderFault {
    enum Kind {
        HomeUnset,    // installed, and HOME is unset or empty
        HomeRelative, // installed, and HOME is relative (value: HOME)
        NotWritable,  // the data folder cannot be made or written (value: the folder, cause: the system's reason)
    };
    Kind kind = HomeUnset;
    QString value;
    QString cause;
};
// The fault in one line for the command line (English, as its other
// messages) and for the window's message box.
QString ConsoleText(const ProgramFolderFault& fault);
QString WindowText(const ProgramFolderFault& fault);

// How the program folder is chosen when none is given, for the command
// line's --help: lines of at most 56 characters, each but the first to be
// indented by the caller, naming this platform's folders.
QString DefaultProgramFolderHelp();

// The program folder of this process, or its fault. The user's data folder
// is created when it is chosen and missing, and must be writable.
struct ProgramFolderChoice {
    QString folder; // ending in '/'; empty with a fault
    std::optional<ProgramFolderFault> fault;
};
ProgramFolderChoice ProgramFolder(const QString& commandLineFolder);

// The user's data folder and documents folder of this process; empty when
// HOME has a fault (so nothing is ever put under "/" or the current
// directory for them). Both need the application object with
// kApplicationName set.
QString UserDataFolder();
QString DocumentsFolder();

} // namespace corvina
