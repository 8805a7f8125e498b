#include "runs/coverfiles.h"

#include "text/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>
#include <optional>

namespace corvina {

namespace {

// The first line of a record this program wrote; a file of the record's
// name without it is the user's and is neither read nor written.
const QByteArray kRecordHeader = QByteArrayLiteral("corvina cover files\n");
// "<index>.jpg" and its stand-ins "<index>-<n>.jpg": the only names this
// program gives a cover, so a damaged record can name nothing else.
constexpr int kMaxStandIns = 20;

std::mutex& RecordMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString TmpFolder(const QString& appFolder)
{
    return appFolder + QStringLiteral("tmp/");
}

QString RecordPath(const QString& appFolder)
{
    return TmpFolder(appFolder) + QLatin1String(kCoverRecordName);
}

bool IsCoverName(const QString& name)
{
    static const QRegularExpression coverName(QStringLiteral("^\\d{1,9}(-\\d{1,2})?\\.jpg$"));
    return coverName.match(name).hasMatch();
}

// Whether anything stands under this path, a dangling link included.
bool Taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Whether a plain file stands under this path (no link, no folder).
bool IsPlainFile(const QString& path)
{
    const QFileInfo info(path);
    return !info.isSymLink() && info.isFile();
}

// The names the record holds: empty when there is no record, nothing when
// the record's name is taken by something this program did not write. A
// line cut by a crash (no line end) names nothing. Expects the mutex held.
std::optional<QStringList> ReadRecord(const QString& appFolder)
{
    const QString path = RecordPath(appFolder);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QStringList();
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith(kRecordHeader))
        return std::nullopt;
    QStringList names;
    const QList<QByteArray> lines = bytes.mid(kRecordHeader.size()).split('\n');
    // The piece after the last line end is cut or empty.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString name = QString::fromUtf8(lines[i]);
        if (IsCoverName(name) && !names.contains(name))
            names.append(name);
    }
    return names;
}

// Adds a name to the record, which it starts when there is none. Expects
// the mutex held.
bool AppendToRecord(const QString& appFolder, const QString& name, bool recordExists)
{
    QFile file(RecordPath(appFolder));
    const QIODevice::OpenMode mode =
        recordExists ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::NewOnly;
    if (!file.open(mode))
        return false;
    QByteArray bytes = recordExists ? QByteArray() : kRecordHeader;
    bytes += name.toUtf8() + '\n';
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

} // namespace

QString ClaimCoverFile(const QString& appFolder, int albumIndex)
{
    const QString folder = TmpFolder(appFolder);
    // An existing folder is fine; a failure shows in the record that
    // cannot be written.
    QDir().mkpath(folder);
    std::lock_guard lock(RecordMutex());
    const std::optional<QStringList> record = ReadRecord(appFolder);
    if (!record)
        return QString();
    for (int n = 0; n <= kMaxStandIns; ++n) {
        const QString name =
            n == 0 ? QStringLiteral("%1.jpg").arg(albumIndex) : QStringLiteral("%1-%2.jpg").arg(albumIndex).arg(n);
        const QString path = folder + name;
        if (record->contains(name) && (!Taken(path) || IsPlainFile(path)))
            return path; // written by this program before
        if (Taken(path))
            continue; // the user's
        if (!AppendToRecord(appFolder, name, Taken(RecordPath(appFolder))))
            return QString();
        return path;
    }
    return QString();
}

void RemoveCoverFiles(const QString& appFolder)
{
    const QString folder = TmpFolder(appFolder);
    std::lock_guard lock(RecordMutex());
    const std::optional<QStringList> record = ReadRecord(appFolder);
    if (!record || !Taken(RecordPath(appFolder)))
        return;
    QStringList left;
    for (const QString& name : *record) {
        // Only a plain file: a folder or a link of that name was put there
        // by someone else after the cover, and is no longer the program's.
        if (IsPlainFile(folder + name) && !QFile::remove(folder + name))
            left.append(name);
    }
    if (left.isEmpty()) {
        QFile::remove(RecordPath(appFolder));
        return;
    }
    // What could not be removed is tried again at the next list run.
    QByteArray bytes = kRecordHeader;
    for (const QString& name : left)
        bytes += name.toUtf8() + '\n';
    WriteWholeFile(RecordPath(appFolder), bytes);
}

} // namespace corvina
