#include "download/outputfiles.h"

#include "state/userinterface.h"
#include "text/encoding.h"
#include "text/wholefile.h"
#include "text/windowspath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace corvina {

namespace {

// The text as UTF-16LE bytes, whatever the host byte order.
QByteArray ToUtf16Le(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        bytes.append(static_cast<char>(u & 0xFF));
        bytes.append(static_cast<char>(u >> 8));
    }
    return bytes;
}

QString FromUtf16Le(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[i]);
        const auto hi = static_cast<unsigned char>(bytes[i + 1]);
        text.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }
    return text;
}

// Where the level walk of CreateFolderPath starts: just behind the root of
// an absolute path ("/" here, "X:/" or "/" on Windows), else at 0.
qsizetype FirstLevelStart(const QString& path)
{
    if (path.size() >= 3 && path.at(1) == QLatin1Char(':') && path.at(2) == QLatin1Char('/'))
        return 3;
    if (path.startsWith(QLatin1Char('/')))
        return 1;
    return 0;
}

// A marker is one address; anything much larger is not ours.
constexpr qint64 kMaxMarkerBytes = 64 * 1024;

} // namespace

bool CreateFolderPath(QString& path, UserInterface* ui)
{
    path = QDir::fromNativeSeparators(path.trimmed());
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');

    qsizetype start = FirstLevelStart(path);
    for (;;) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'), start);
        if (slash <= 0)
            return true;
        const QString level = path.left(slash);
        // mkdir -p: made, or there as a folder already (made a moment ago
        // by another run that started at once, too). A file in the way
        // fails here, rather than passing for a folder that every download
        // would then miss.
        if (!QDir().mkdir(level) && !QFileInfo(level).isDir()) {
            if (ui)
                ui->messageBox(QDir::toNativeSeparators(level), QString(), MsgButtons::Ok);
            return false;
        }
        start = slash + 1;
    }
}

bool IsPictureExtension(QString name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = name.mid(dot).toLower();
    for (const char* known : {".jpeg", ".jpg", ".bmp", ".gif", ".png", ".tif"}) {
        if (ext == QLatin1String(known))
            return true;
    }
    return false;
}

bool WriteDownloadList(const DownloadJob& job, const QString& path)
{
    QByteArray bytes;
    for (const QString& address : job.addresses) {
        bytes += WideToGbk(address);
        bytes += "\r\n";
    }
    return WriteWholeFile(path, bytes);
}

bool WriteDescriptionFile(const QString& path, const QStringList& descriptions)
{
    QByteArray bytes("\xFF\xFE", 2);
    for (const QString& line : descriptions)
        bytes += ToUtf16Le(line + QStringLiteral("\r\n"));
    return WriteWholeFile(path, bytes);
}

QString ReadDownloadMarker(const QString& folder)
{
    QFile file(folder + QString::fromUtf16(kMarkerFileName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = FromUtf16Le(file.read(kMaxMarkerBytes));
    qsizetype end = 0;
    while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
        ++end;
    return text.left(end);
}

bool WriteDownloadMarker(const QString& address, const QString& folder)
{
    const QString path = folder + QString::fromUtf16(kMarkerFileName);
#ifdef Q_OS_WIN
    // The name is kept in a string of its own: both attribute calls need it
    // after the statement that made it.
    const std::wstring native = WindowsApiPath(path);
    const DWORD before = GetFileAttributesW(native.c_str());
#endif
    // The new marker is renamed over the old one, hidden or not; a read-only
    // marker is refused by the write and stays as it was.
    const bool written = WriteWholeFile(path, ToUtf16Le(address));
#ifdef Q_OS_WIN
    if (written) {
        // The earlier marker's attributes, or the new file's, plus hidden.
        const DWORD now = before != INVALID_FILE_ATTRIBUTES ? before : GetFileAttributesW(native.c_str());
        if (now != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(native.c_str(), (now & ~DWORD(FILE_ATTRIBUTE_NORMAL)) | FILE_ATTRIBUTE_HIDDEN);
    }
#endif
    return written;
}

} // namespace corvina
