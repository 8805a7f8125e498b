/*
 * Finds the user's folders on Linux from HOME and XDG_DATA_HOME, decides whether the program runs
 * installed, and words the faults. The environment is read into a UserEnvironment, HomeFaultIn
 * judges it, and UserDataFolderIn builds a path only when HOME has no fault. ChooseProgramFolder
 * works on the texts it is given; creating the chosen folder is left to a separate call of
 * MakeWritableFolder.
 */
#include "startup/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace corvina {

namespace {

// Relative paths are taken from the current directory, and so is an empty text, which yields that
// directory itself. cleanPath drops a trailing "/" except for the root, hence the test before one
// is added.
QString AbsoluteFolder(const QString& folder)
{
    QString out = QDir::cleanPath(QDir(folder).absolutePath());
    if (!out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

// Keeps an unset variable (nullopt) apart from one set to an empty text.
std::optional<QString> Variable(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

QString MakeWritableFolder(const QString& folder)
{
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::error_code error;
    // The return value is also false when the folder already existed, so only error tells of a
    // failure.
    std::filesystem::create_directories(path, error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    if (!std::filesystem::is_directory(path, error))
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    // Making a file in a directory takes both write and search permission. errno is read at once,
    // before another call can change it.
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

QStringList AdoptEarlierFiles(const QString&, const QString&)
{
    return {}; // the Linux program's folders never moved
}

bool RunsInstalled(const QString& binaryFolder)
{
    // A folder that does not exist is not writable either and so counts as installed.
    const QFileInfo folder(binaryFolder);
    if (!folder.isWritable())
        return true;
    // Root may write anywhere, and a package unpacked into a scratch root
    // is writable too: the tree's shape still tells.
    const QDir dir(binaryFolder);
    // For example "/opt/x/bin" counts as installed when "/opt/x/share/corvina" is a folder; a
    // writable "bin" without it does not.
    return dir.dirName() == QLatin1String("bin") && QFileInfo(dir.filePath(QStringLiteral("../share/corvina"))).isDir();
}

UserEnvironment ProcessUserEnvironment()
{
    // The order is that of the struct's fields; both have the same type, so a swap would still
    // compile.
    return {Variable("HOME"), Variable("XDG_DATA_HOME")};
}

HomeFault HomeFaultIn(const UserEnvironment& env)
{
    // An empty HOME has to be caught here, or the next test would report it as relative.
    if (!env.home || env.home->isEmpty())
        return HomeFault::Unset;
    // QDir::isAbsolutePath would take a Qt resource path (":/...") too.
    if (!env.home->startsWith(QLatin1Char('/')))
        return HomeFault::Relative;
    return HomeFault::None;
}

QString UserDataFolderIn(const UserEnvironment& env)
{
    if (HomeFaultIn(env) != HomeFault::None)
        return QString();
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and
    // is ignored, as an empty one is.
    const bool xdgUsable = env.xdgDataHome && env.xdgDataHome->startsWith(QLatin1Char('/'));
    // HOME "/home/u" alone gives "/home/u/.local/share/Corvina/"; with XDG_DATA_HOME "/data/" the
    // doubled slash is cleaned away, giving "/data/Corvina/".
    const QString base = xdgUsable ? *env.xdgDataHome : *env.home + QStringLiteral("/.local/share");
    return AbsoluteFolder(base + QLatin1Char('/') + QString::fromUtf16(kApplicationName));
}

QString ChooseProgramFolder(const QString& commandLineFolder, const QString& binaryFolder, const QString& currentFolder,
                            const QString& userDataFolder)
{
    if (!commandLineFolder.isEmpty())
        return AbsoluteFolder(commandLineFolder);
    // The empty text is passed on as it is, because AbsoluteFolder would turn it into the current
    // directory and hide the fault from ProgramFolder.
    if (RunsInstalled(binaryFolder))
        return userDataFolder.isEmpty() ? QString() : AbsoluteFolder(userDataFolder);
    return AbsoluteFolder(currentFolder);
}

QString ConsoleText(const ProgramFolderFault& fault)
{
    const QString remedy = QStringLiteral("; set HOME to an absolute folder, or give --app-folder DIR");
    switch (fault.kind) {
    case ProgramFolderFault::HomeUnset:
        return QStringLiteral("HOME is not set, so the user's data folder (settings, ledger) cannot be found") + remedy;
    case ProgramFolderFault::HomeRelative:
        return QStringLiteral("HOME is not an absolute path (\"%1\"), so the user's data folder (settings, "
                              "ledger) cannot be found")
                   .arg(fault.value) +
               remedy;
    case ProgramFolderFault::NotWritable:
        break;
    }
    // Both texts go into one arg() call, so a "%2" inside the folder's name is not taken for a
    // place to fill.
    return QStringLiteral("the program folder %1 cannot be used: %2").arg(fault.value, fault.cause);
}

QString WindowText(const ProgramFolderFault& fault)
{
    const QString remedy = QStringLiteral("请将 HOME 设为绝对路径，或用 --app-folder 指定程序文件夹。");
    switch (fault.kind) {
    case ProgramFolderFault::HomeUnset:
        return QStringLiteral("环境变量 HOME 未设置，找不到保存设置和账本的用户数据文件夹。") + remedy;
    case ProgramFolderFault::HomeRelative:
        return QStringLiteral("环境变量 HOME 不是绝对路径（“%1”），找不到保存设置和账本的用户数据文件夹。")
                   .arg(fault.value) +
               remedy;
    case ProgramFolderFault::NotWritable:
        break;
    }
    return QStringLiteral("无法使用程序文件夹：\n%1\n原因：%2").arg(QDir::toNativeSeparators(fault.value), fault.cause);
}

QString DefaultProgramFolderHelp()
{
    return QStringLiteral("(default: the current directory; installed, the\n"
                          "user's data folder, ~/.local/share/Corvina)");
}

QString DocumentsFolder()
{
    // Without a home folder Qt falls back to the root, and a path such as "/Documents" would pass
    // the test below.
    if (HomeFaultIn(ProcessUserEnvironment()) != HomeFault::None)
        return QString();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // An empty answer from Qt fails this test too. The folder is not created here, and no "/" is
    // added at its end.
    return folder.startsWith(QLatin1Char('/')) ? folder : QString();
}

} // namespace corvina
