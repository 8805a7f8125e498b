#include "runs/coverfiles.h"

#include "text/wholefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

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

// The names a record holds, in their order, and the same as a set for
// look-ups.
struct RecordNames {
    QStringList ordered;
    QSet<QString> set;
};

// The names the record holds: empty when there is no record, nothing when
// the record's name is taken by something this program did not write. A
// line cut by a crash (no line end) names nothing. info is the record's.
// Expects the mutex held.
std::optional<RecordNames> ReadRecord(const QString& appFolder, const QFileInfo& info)
{
    if (!info.exists() && !info.isSymLink())
        return RecordNames();
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    QFile file(RecordPath(appFolder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith(kRecordHeader))
        return std::nullopt;
    RecordNames names;
    const QList<QByteArray> lines = bytes.mid(kRecordHeader.size()).split('\n');
    // The piece after the last line end is cut or empty.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QString name = QString::fromUtf8(lines[i]);
        if (IsCoverName(name) && !names.set.contains(name)) {
            names.set.insert(name);
            names.ordered.append(name);
        }
    }
    return names;
}

// What this process read or wrote of one program folder's record last,
// with the record file's size and time of change at that moment. A cover
// claim compares them with the file's and reads the record again only when
// something else changed it (another instance of the program, the user),
// instead of reading a record of thousands of names for every cover.
// Guarded by the mutex.
struct KnownRecord {
    QString appFolder;
    RecordNames names;
    qint64 size = -1;
    QDateTime modified;

    bool matches(const QString& folder, const QFileInfo& info) const
    {
        return size >= 0 && appFolder == folder && info.isFile() && !info.isSymLink() && info.size() == size &&
               info.lastModified() == modified;
    }
    void remember(const QString& folder, RecordNames read, const QFileInfo& info)
    {
        appFolder = folder;
        names = std::move(read);
        size = info.isFile() ? info.size() : -1;
        modified = info.lastModified();
    }
    // After this process appended to the record.
    void noteWritten(const QFileInfo& info)
    {
        size = info.isFile() ? info.size() : -1;
        modified = info.lastModified();
    }
    void forget() { size = -1; }
};

KnownRecord& Known()
{
    static KnownRecord known;
    return known;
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
    const QString recordPath = RecordPath(appFolder);
    std::lock_guard lock(RecordMutex());
    KnownRecord& known = Known();
    QFileInfo record(recordPath);
    const bool recordExists = record.exists() || record.isSymLink();
    if (!known.matches(appFolder, record)) {
        // An existing folder is fine; a failure shows in the record that
        // cannot be written.
        if (!recordExists)
            QDir().mkpath(folder);
        std::optional<RecordNames> read = ReadRecord(appFolder, record);
        if (!read) {
            known.forget();
            return QString();
        }
        known.remember(appFolder, std::move(*read), record);
    }
    for (int n = 0; n <= kMaxStandIns; ++n) {
        const QString name =
            n == 0 ? QStringLiteral("%1.jpg").arg(albumIndex) : QStringLiteral("%1-%2.jpg").arg(albumIndex).arg(n);
        const QString path = folder + name;
        const QFileInfo cover(path);
        const bool taken = cover.exists() || cover.isSymLink();
        if (known.names.set.contains(name) && (!taken || (!cover.isSymLink() && cover.isFile())))
            return path; // written by this program before
        if (taken)
            continue; // the user's
        if (!AppendToRecord(appFolder, name, recordExists)) {
            known.forget();
            return QString();
        }
        known.names.set.insert(name);
        known.names.ordered.append(name);
        record.refresh();
        known.noteWritten(record);
        return path;
    }
    return QString();
}

void RemoveCoverFiles(const QString& appFolder)
{
    const QString folder = TmpFolder(appFolder);
    std::lock_guard lock(RecordMutex());
    Known().forget();
    const QFileInfo info(RecordPath(appFolder));
    const std::optional<RecordNames> record = ReadRecord(appFolder, info);
    if (!record || !Taken(RecordPath(appFolder)))
        return;
    QStringList left;
    for (const QString& name : record->ordered) {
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
