#include "download/picturefixes.h"

#include "text/windowspath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <array>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace corvina {

namespace {

// The extension that the first bytes of a picture call for, or an empty
// text when they match no known type.
QString ExtensionFromMagic(const std::array<unsigned char, 8>& b)
{
    switch (b[0]) {
    case 0xFF:
        if (b[1] == 0xD8)
            return QStringLiteral(".jpg");
        break;
    case 0x89:
        if (b[1] == 0x50)
            return QStringLiteral(".png");
        break;
    case 0x47:
        if (b[1] == 0x49 && b[2] == 0x46)
            return QStringLiteral(".gif");
        break;
    case 0x42:
        if (b[1] == 0x4D)
            return QStringLiteral(".bmp");
        break;
    case 0x00:
        if (b[1] == 0x00 && b[3] == 0x00 && b[4] == 0x00 && (b[2] == 0x02 || b[2] == 0x10))
            return QStringLiteral(".tga");
        if (b[1] == 0x00 && b[2] == 0x01 && b[3] == 0x00 && b[4] == 0x01)
            return QStringLiteral(".ico");
        if (b[1] == 0x00 && b[2] == 0x02 && b[3] == 0x00 && b[4] == 0x01)
            return QStringLiteral(".cur");
        break;
    case 0x4D:
        if (b[1] == 0x4D)
            return QStringLiteral(".tiff");
        break;
    case 0x49:
        if (b[1] == 0x49)
            return QStringLiteral(".tiff");
        break;
    default:
        break;
    }
    return {};
}

// "a.JPG" -> "a.jpg". Where file names ignore case (Windows) the new name
// finds the file itself, so a plain rename is refused as a clash or, under
// Wine, reports success and leaves the old name. Moved aside under a fresh
// name, then to the new name; neither step replaces a file, so where names
// keep case and another "a.jpg" exists, the file goes back to its old name.
bool RenameChangingCaseOnly(const QString& from, const QString& to)
{
    QString aside;
    for (int attempt = 0; attempt < 8 && aside.isEmpty(); ++attempt) {
        const QString name =
            from + QStringLiteral(".case-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(name) && QFile::rename(from, name))
            aside = name;
    }
    if (aside.isEmpty())
        return false;
    if (QFile::rename(aside, to))
        return true;
    QFile::rename(aside, from);
    return false;
}

} // namespace

bool IsPictureFile(const QString& path)
{
    std::array<unsigned char, 8> head{};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.read(reinterpret_cast<char*>(head.data()), 7);
    return !ExtensionFromMagic(head).isEmpty();
}

bool IsPictureBytes(const QByteArray& bytes)
{
    std::array<unsigned char, 8> head{};
    std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), 7), head.begin());
    return !ExtensionFromMagic(head).isEmpty();
}

bool FixPictureExtension(QString& path)
{
    if (!QFileInfo::exists(path))
        return false;

    // Only a '.' inside the file name starts the extension; a dot in a
    // folder name is left alone.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < slash)
        dot = -1;
    const QString base = dot < 0 ? path : path.left(dot);
    QString extension = dot < 0 ? QString() : path.mid(dot);

    std::array<unsigned char, 8> head{};
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        file.read(reinterpret_cast<char*>(head.data()), 7);
    }
    const QString detected = ExtensionFromMagic(head);
    if (!detected.isEmpty())
        extension = detected;

    const QString newPath = base + extension;
    if (newPath == path)
        return true;
    // QFile::rename never replaces an existing file.
    const bool caseOnly = newPath.compare(path, Qt::CaseInsensitive) == 0;
    if (!(caseOnly ? RenameChangingCaseOnly(path, newPath) : QFile::rename(path, newPath)))
        return false;
    path = newPath;
    return true;
}

void FixPictureFormats(DownloadJob& job)
{
    for (QString& name : job.fileNames) {
        QString full = job.folder + name;
        FixPictureExtension(full);
        name = full.mid(full.lastIndexOf(QLatin1Char('/')) + 1);
    }
}

bool SetFileTimes(const QString& path, std::int64_t time)
{
    if (time <= 0)
        return false;
        // Both times in one call: fusefat and the FUSE exFAT driver keep only
        // the last of two calls that set one time each, and the order the
        // pictures are sorted by was lost.
#ifdef Q_OS_WIN
    const HANDLE file = CreateFileW(WindowsApiPath(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // 100 ns steps since 1601.
    const ULONGLONG ticks = (static_cast<ULONGLONG>(time) + 11644473600ULL) * 10000000ULL;
    FILETIME when;
    when.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    when.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    const bool ok = SetFileTime(file, &when, &when, &when) != 0;
    CloseHandle(file);
    return ok;
#else
    const struct timespec times[2] = {{static_cast<time_t>(time), 0}, {static_cast<time_t>(time), 0}};
    // A symbolic link the user put in place of a picture keeps its target's times.
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
#endif
}

void FixPictureOrder(const DownloadJob& job)
{
    const std::int64_t now = QDateTime::currentSecsSinceEpoch();
    for (qsizetype i = 0; i < job.fileNames.size(); ++i)
        SetFileTimes(job.folder + job.fileNames.at(i), now - 60 * static_cast<std::int64_t>(i));
}

} // namespace corvina
