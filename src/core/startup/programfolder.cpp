#include "startup/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvina {

namespace {

QString AbsoluteFolder(const QString& folder)
{
    QString out = QDir::cleanPath(QDir(folder).absolutePath());
    if (!out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

} // namespace

bool RunsInstalled(const QString& binaryFolder)
{
    const QFileInfo folder(binaryFolder);
    if (!folder.isWritable())
        return true;
    // Root may write anywhere, and a package unpacked into a scratch root
    // is writable too: the tree's shape still tells.
    const QDir dir(binaryFolder);
    return dir.dirName() == QLatin1String("bin") && QFileInfo(dir.filePath(QStringLiteral("../share/corvina"))).isDir();
}

QString ChooseProgramFolder(const QString& commandLineFolder, const QString& binaryFolder,
                            const QString& currentFolder, const QString& userDataFolder)
{
    if (!commandLineFolder.isEmpty())
        return AbsoluteFolder(commandLineFolder);
    if (RunsInstalled(binaryFolder) && !userDataFolder.isEmpty())
        return AbsoluteFolder(userDataFolder);
    return AbsoluteFolder(currentFolder);
}

QString UserDataFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : AbsoluteFolder(folder);
}

QString ProgramFolder(const QString& commandLineFolder)
{
    const QString userData = UserDataFolder();
    const QString folder =
        ChooseProgramFolder(commandLineFolder, QCoreApplication::applicationDirPath(), QDir::currentPath(), userData);
    if (commandLineFolder.isEmpty() && !userData.isEmpty() && folder == userData)
        QDir().mkpath(folder); // a failure only means nothing is saved, as with any unwritable folder
    return folder;
}

} // namespace corvina
