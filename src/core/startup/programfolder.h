#pragma once

// The program folder: the folder that holds "soft.dat", the extension INI,
// the cookie jar and the thumbnail folder "tmp". The window and the command
// line both take it from here, so they always agree.

#include <QString>

namespace corvina {

// The application name both front ends set; the user's data folder
// (QStandardPaths::AppDataLocation) is named after it.
inline constexpr char16_t kApplicationName[] = u"Corvina";

// Whether the program runs installed rather than from a build tree: its
// binary's folder is not writable (for example /usr/bin), or it is a "bin"
// folder with "share/corvina" beside it (an installed tree, whoever owns it).
bool RunsInstalled(const QString& binaryFolder);

// The program folder, ending in '/': the folder given on the command line
// when there is one; else, for an installed program, the user's data folder
// for the application; else the current directory, as a build tree always
// had it. Texts only: nothing is created.
QString ChooseProgramFolder(const QString& commandLineFolder, const QString& binaryFolder,
                            const QString& currentFolder, const QString& userDataFolder);

// The user's data folder for the application
// (QStandardPaths::AppDataLocation, for example ~/.local/share/Corvina/),
// ending in '/'. Needs the application object with kApplicationName set.
QString UserDataFolder();

// ChooseProgramFolder for this process (the binary's folder, the current
// directory, QStandardPaths::AppDataLocation), creating the user's data
// folder when it is chosen and missing.
QString ProgramFolder(const QString& commandLineFolder);

} // namespace corvina
