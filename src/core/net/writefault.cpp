#include "net/writefault.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace corvina::net {

namespace {

// Below this much free space a failed write is taken for a full disk (a
// file system that reports its fullness with another code).
constexpr qint64 kFullBelowBytes = 64 * 1024;

bool DiskLooksFull(const QString& folder)
{
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < kFullBelowBytes;
}

// Whether a file with a plain ASCII name can be made in the folder: then a
// refusal of the real name was the name's.
bool PlainNameWritable(const QString& folder)
{
    const QString probe =
        folder +
        QStringLiteral("corvina-probe-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    QFile file(probe);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.close();
    file.remove();
    return true;
}

// Whether the folder's parent is there and takes a plain name.
bool ParentTakesPlainNames(const QString& folder)
{
    QString parent = folder;
    while (parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    const qsizetype slash = parent.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return false;
    parent.truncate(slash + 1);
    return QFileInfo(parent).isDir() && PlainNameWritable(parent);
}

// A refusal that may be the name's, the folder's or the disk's.
WriteFault Refusal(WriteStage stage, const QString& folder)
{
    if (DiskLooksFull(folder))
        return WriteFault::DiskFull;
    if (stage != WriteStage::Write && PlainNameWritable(folder))
        return WriteFault::NameRefused;
    return WriteFault::NoPermission;
}

} // namespace

QString WriteFaultText(WriteFault fault)
{
    switch (fault) {
    case WriteFault::DiskFull:
        return QStringLiteral("磁盘已满");
    case WriteFault::NameRefused:
        return QStringLiteral("文件名不被文件系统接受");
    case WriteFault::NoPermission:
        return QStringLiteral("没有写入权限");
    case WriteFault::ReadOnlyDisk:
        return QStringLiteral("磁盘为只读");
    case WriteFault::FolderMissing:
        return QStringLiteral("保存文件夹不存在");
    case WriteFault::NameTooLong:
        return QStringLiteral("文件名或路径过长");
    case WriteFault::Busy:
        return QStringLiteral("文件被其他程序占用");
    case WriteFault::Io:
        return QStringLiteral("磁盘读写出错");
    case WriteFault::None:
    case WriteFault::Other:
    default:
        return {};
    }
}

QString WriteFailureText(WriteFault fault)
{
    const QString cause = WriteFaultText(fault);
    return cause.isEmpty() ? QStringLiteral("写入文件失败") : QStringLiteral("写入文件失败：") + cause;
}

bool RetryCanHelp(WriteFault fault)
{
    return fault == WriteFault::Busy || fault == WriteFault::Io || fault == WriteFault::Other;
}

int LastSystemError()
{
#ifdef Q_OS_WIN
    return static_cast<int>(GetLastError());
#else
    return errno;
#endif
}

WriteFault ClassifyWriteFailure(int systemError, WriteStage stage, const QString& folder)
{
#ifdef Q_OS_WIN
    switch (static_cast<DWORD>(systemError)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return WriteFault::DiskFull;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return WriteFault::NameRefused;
    case ERROR_FILENAME_EXCED_RANGE:
        return WriteFault::NameTooLong;
    case ERROR_PATH_NOT_FOUND:
        return WriteFault::FolderMissing;
    case ERROR_WRITE_PROTECT:
        return WriteFault::ReadOnlyDisk;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return WriteFault::Busy;
    case ERROR_ACCESS_DENIED:
        return Refusal(stage, folder);
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
        return WriteFault::Io;
    default:
        return DiskLooksFull(folder) ? WriteFault::DiskFull : WriteFault::Other;
    }
#else
    switch (systemError) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG:
        return WriteFault::DiskFull;
    case EILSEQ:
    case EINVAL:
        return stage == WriteStage::Write ? WriteFault::Other : WriteFault::NameRefused;
    case ENAMETOOLONG:
        return WriteFault::NameTooLong;
    case ENOENT:
    case ENOTDIR:
        // Some file systems answer so for a name they cannot hold; and a
        // folder that is not there may be one whose name was refused (the
        // album folder is made without a check).
        if (QFileInfo(folder).isDir())
            return WriteFault::NameRefused;
        return ParentTakesPlainNames(folder) ? WriteFault::NameRefused : WriteFault::FolderMissing;
    case EROFS:
        return WriteFault::ReadOnlyDisk;
    case ETXTBSY:
    case EBUSY:
        return WriteFault::Busy;
    case EIO:
        return WriteFault::Io;
    case EPERM:
    case EACCES:
        return Refusal(stage, folder);
    default:
        return DiskLooksFull(folder) ? WriteFault::DiskFull : WriteFault::Other;
    }
#endif
}

} // namespace corvina::net
