#include "startup/programfolder.h"

#include "ledger/ledger.h"
#include "net/cookiejar.h"
#include "settings/extensionsettings.h"
#include "settings/programsettings.h"
#include "state/services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace corvina {

// On Windows the program keeps its files in its own folder only as the zip
// unpacked into a folder of the user's. Installed, it keeps them in
// "%APPDATA%\Corvina" whatever its rights: the installer writes a marker
// file beside the program (an administrator could write into Program
// Files, and a per-user install's folder is the user's own, so neither the
// rights nor the place tell). A folder where no file can be made is taken
// for installed too (the zip unpacked there by hand).

namespace {

QString AbsoluteFolder(const QString& folder)
{
    QString out = QDir::cleanPath(QDir(folder).absolutePath());
    if (!out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

// Whether a file can be made in the folder. The folder's attributes do not
// tell (the read-only bit of a folder means nothing to Windows, and the
// access rules of "Program Files" are not attributes): a probe file does.
bool CanCreateFilesIn(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral("corvina-write-probe-XXXXXX")));
    return probe.open(); // removed again when probe goes
}

// A full path the way Windows means it: a drive ("C:\" or "C:/") or a
// network share ("\\server\share"). "\folder" hangs off the current drive
// and "C:folder" off that drive's current folder: both relative here.
bool IsFullWindowsPath(const QString& path)
{
    if (path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 0x80 && path[1] == QLatin1Char(':') &&
        (path[2] == QLatin1Char('\\') || path[2] == QLatin1Char('/')))
        return true;
    return path.size() >= 3 && (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))) &&
           path[2] != QLatin1Char('\\') && path[2] != QLatin1Char('/');
}

std::optional<QString> Variable(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

QString MakeWritableFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder cannot be created");
    if (!CanCreateFilesIn(folder))
        return QStringLiteral("no file can be created in it");
    return QString();
}

bool RunsInstalled(const QString& binaryFolder)
{
    return QFileInfo::exists(QDir(binaryFolder).filePath(QString::fromUtf16(kInstalledMarkerName))) ||
           !CanCreateFilesIn(binaryFolder);
}

QStringList AdoptEarlierFiles(const QString& binaryFolder, const QString& dataFolder)
{
    // What an earlier version wrote beside itself when its folder was
    // writable (a per-user install), and the person's extension INI.
    const QString ledger = QString::fromUtf16(kLedgerFileName);
    const QStringList names = {QString::fromUtf16(kSettingsFileName), QString::fromUtf16(kProgramSettingsName),
                               QString::fromUtf16(kExtensionIniName), QString::fromUtf16(kCookieFileName), ledger,
                               // a ledger left open keeps its last records in its log
                               ledger + QStringLiteral("-wal")};
    const QDir from(binaryFolder);
    const QDir to(dataFolder);
    if (QDir::cleanPath(from.absolutePath()).compare(QDir::cleanPath(to.absolutePath()), Qt::CaseInsensitive) == 0)
        return {};
    for (const QString& name : names) {
        if (QFileInfo::exists(to.filePath(name)))
            return {};
    }
    QStringList copied;
    for (const QString& name : names) {
        if (QFileInfo(from.filePath(name)).isFile() && QFile::copy(from.filePath(name), to.filePath(name)))
            copied << name;
    }
    return copied;
}

UserEnvironment ProcessUserEnvironment()
{
    return {Variable("APPDATA"), std::nullopt};
}

HomeFault HomeFaultIn(const UserEnvironment& env)
{
    if (!env.home || env.home->isEmpty())
        return HomeFault::Unset;
    if (!IsFullWindowsPath(*env.home))
        return HomeFault::Relative;
    return HomeFault::None;
}

QString UserDataFolderIn(const UserEnvironment& env)
{
    if (HomeFaultIn(env) != HomeFault::None)
        return QString();
    return AbsoluteFolder(QDir::fromNativeSeparators(*env.home) + QLatin1Char('/') +
                          QString::fromUtf16(kApplicationName));
}

QString ChooseProgramFolder(const QString& commandLineFolder, const QString& binaryFolder, const QString& currentFolder,
                            const QString& userDataFolder)
{
    Q_UNUSED(currentFolder); // the program's own folder, wherever it was started from
    if (!commandLineFolder.isEmpty())
        return AbsoluteFolder(commandLineFolder);
    if (RunsInstalled(binaryFolder))
        return userDataFolder.isEmpty() ? QString() : AbsoluteFolder(userDataFolder);
    return AbsoluteFolder(binaryFolder);
}

QString ConsoleText(const ProgramFolderFault& fault)
{
    const QString remedy = QStringLiteral("; set APPDATA to a full path, or give --app-folder DIR");
    switch (fault.kind) {
    case ProgramFolderFault::HomeUnset:
        return QStringLiteral("APPDATA is not set and the program's own folder cannot be written, so there is no "
                              "folder for the settings and the ledger") +
               remedy;
    case ProgramFolderFault::HomeRelative:
        return QStringLiteral("APPDATA is not a full path (\"%1\"), and the program's own folder cannot be written, "
                              "so there is no folder for the settings and the ledger")
                   .arg(fault.value) +
               remedy;
    case ProgramFolderFault::NotWritable:
        break;
    }
    return QStringLiteral("the program folder %1 cannot be used: %2")
        .arg(QDir::toNativeSeparators(fault.value), fault.cause);
}

QString WindowText(const ProgramFolderFault& fault)
{
    const QString remedy = QStringLiteral("请将 APPDATA 设为完整路径，或用 --app-folder 指定程序文件夹。");
    switch (fault.kind) {
    case ProgramFolderFault::HomeUnset:
        return QStringLiteral("程序所在文件夹不可写，且环境变量 APPDATA 未设置，找不到保存设置和账本的文件夹。") +
               remedy;
    case ProgramFolderFault::HomeRelative:
        return QStringLiteral("程序所在文件夹不可写，且环境变量 APPDATA 不是完整路径（“%1”），"
                              "找不到保存设置和账本的文件夹。")
                   .arg(fault.value) +
               remedy;
    case ProgramFolderFault::NotWritable:
        break;
    }
    return QStringLiteral("无法使用程序文件夹：\n%1\n原因：%2").arg(QDir::toNativeSeparators(fault.value), fault.cause);
}

QString DefaultProgramFolderHelp()
{
    return QStringLiteral("(default: %APPDATA%\\Corvina when installed by the\n"
                          "installer or when the program's own folder cannot\n"
                          "be written; else the program's own folder, as\n"
                          "unpacked from the zip)");
}

QString DocumentsFolder()
{
    // Pictures go under the user's Pictures folder, or Documents when there
    // is none.
    for (const auto location : {QStandardPaths::PicturesLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (IsFullWindowsPath(QDir::toNativeSeparators(folder)) && QFileInfo(folder).isDir())
            return folder;
    }
    return QString();
}

} // namespace corvina
