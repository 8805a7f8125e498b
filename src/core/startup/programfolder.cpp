#include "startup/programfolder.h"

#include <QCoreApplication>
#include <QDir>

namespace corvina {

ProgramFolderChoice ProgramFolder(const QString& commandLineFolder)
{
    const UserEnvironment env = ProcessUserEnvironment();
    const QString userData = UserDataFolderIn(env);
    const QString folder =
        ChooseProgramFolder(commandLineFolder, QCoreApplication::applicationDirPath(), QDir::currentPath(), userData);
    if (folder.isEmpty()) {
        // Installed, and HOME cannot give the data folder.
        if (HomeFaultIn(env) == HomeFault::Relative)
            return {QString(), ProgramFolderFault{ProgramFolderFault::HomeRelative, *env.home, {}}};
        return {QString(), ProgramFolderFault{ProgramFolderFault::HomeUnset, {}, {}}};
    }
    // The data folder is the program's own: made when missing, and told
    // once when it cannot be used rather than at every file in it.
    if (commandLineFolder.isEmpty() && folder == userData) {
        if (const QString why = MakeWritableFolder(folder); !why.isEmpty())
            return {QString(), ProgramFolderFault{ProgramFolderFault::NotWritable, folder, why}};
        AdoptEarlierFiles(QCoreApplication::applicationDirPath(), folder);
    }
    return {folder, std::nullopt};
}

QString UserDataFolder()
{
    return UserDataFolderIn(ProcessUserEnvironment());
}

} // namespace corvina
