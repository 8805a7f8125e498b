#include "state/coverfiles.h"

#include "text/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#else
#include <QDateTime>
#endif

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

QString TmpFolder(const QString& appFolder)
{
    return appFolder + QStringLiteral("tmp/");
}

QString RecordPath(const QString& appFolder)
{
    return TmpFolder(appFolder) + QLatin1String(kCoverRecordName);
}

// Counts the ASCII digits of text from pos on.
qsizetype DigitsAt(QStringView text, qsizetype pos)
{
    qsizetype n = 0;
    while (pos + n < text.size() && text[pos + n] >= u'0' && text[pos + n] <= u'9')
        ++n;
    return n;
}

// A name the fill gives a cover: "<1 to 9 digits>.jpg" or
// "<1 to 9 digits>-<1 or 2 digits>.jpg". Matched by hand: the fetchers
// call this, and no regular expression (with its per-thread state) is
// needed on their threads.
bool IsCoverName(const QString& name)
{
    const QStringView text(name);
    const qsizetype index = DigitsAt(text, 0);
    if (index < 1 || index > 9)
        return false;
    qsizetype pos = index;
    if (pos < text.size() && text[pos] == u'-') {
        const qsizetype copy = DigitsAt(text, pos + 1);
        if (copy < 1 || copy > 2)
            return false;
        pos += 1 + copy;
    }
    return text.mid(pos) == u".jpg";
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

// What stands under a path, from one look that does not follow a link:
// one system call on Linux, where a cover claim makes two of them in a
// folder of thousands of files.
struct PathLook {
    bool taken = false;     // anything, a dangling link included, or what could not be looked at
    bool plainFile = false; // a file: no link, no folder
    qint64 size = -1;
    qint64 modifiedNs = 0;
};

#ifdef Q_OS_LINUX
PathLook LookFromStat(const struct stat& st)
{
    return {true, S_ISREG(st.st_mode), qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
#endif

PathLook Look(const QString& path)
{
#ifdef Q_OS_LINUX
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        // Nothing there, or no folder to hold it; anything else (no
        // access, a name too long) is left alone as if taken.
        return {errno != ENOENT && errno != ENOTDIR, false, -1, 0};
    }
    return LookFromStat(st);
#else
    const QFileInfo info(path);
    const bool link = info.isSymLink();
    return {info.exists() || link, !link && info.isFile(), info.size(),
            info.lastModified().toMSecsSinceEpoch() * 1000000};
#endif
}

// The names the record holds: empty when there is no record, nothing when
// the record's name is taken by something this program did not write. A
// line cut by a crash (no line end) names nothing. look is the record's.
// Expects the mutex held.
std::optional<RecordNames> ReadRecord(const QString& appFolder, const PathLook& look)
{
    if (!look.taken)
        return RecordNames();
    if (!look.plainFile)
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

} // namespace

// What this object read or wrote of its program folder's record last,
// with the record file's size and time of change at that moment. A cover
// claim compares them with the file's and reads the record again only when
// something else changed it (another instance of the program, the user),
// instead of reading a record of thousands of names for every cover. On
// Linux the record stays open for appending while a fill claims names (a
// plain descriptor, closed at release and when the object goes), so a
// claim costs one write and no open or close. Guarded by the owner's mutex.
struct CoverFiles::Known {
    QString appFolder;
    RecordNames names;
    qint64 size = -1;
    qint64 modifiedNs = 0;
#ifdef Q_OS_LINUX
    int appendFd = -1; // open between a fill's claims
    QString appendPath;
#endif

    bool matches(const QString& folder, const PathLook& look) const
    {
        return size >= 0 && appFolder == folder && look.plainFile && look.size == size && look.modifiedNs == modifiedNs;
    }
    void remember(const QString& folder, RecordNames read, const PathLook& look)
    {
        close();
        appFolder = folder;
        names = std::move(read);
        noteWritten(look);
    }
    // After this process appended to the record.
    void noteWritten(const PathLook& look)
    {
        size = look.plainFile ? look.size : -1;
        modifiedNs = look.modifiedNs;
    }
    void forget()
    {
        close();
        size = -1;
    }
    void close()
    {
#ifdef Q_OS_LINUX
        if (appendFd >= 0)
            ::close(appendFd);
        appendFd = -1;
#endif
    }

    // Adds a name to the record, which it starts when there is none; then
    // notes the record's new look.
    bool append(const QString& folder, const QString& name, bool recordExists)
    {
        const QString path = RecordPath(folder);
        QByteArray bytes = recordExists ? QByteArray() : kRecordHeader;
        bytes += name.toUtf8() + '\n';
#ifdef Q_OS_LINUX
        if (appendFd < 0 || appendPath != path) {
            close();
            // Appending, also to a record this opening starts: another
            // instance may append between two claims.
            const int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (recordExists ? 0 : O_CREAT | O_EXCL);
            appendFd = ::open(QFile::encodeName(path).constData(), flags, 0666);
            if (appendFd < 0)
                return false;
            appendPath = path;
        }
        struct stat st {};
        if (::write(appendFd, bytes.constData(), std::size_t(bytes.size())) != bytes.size() ||
            ::fstat(appendFd, &st) != 0) {
            forget();
            return false;
        }
        noteWritten(LookFromStat(st));
        return true;
#else
        // Opened for each claim: Windows keeps an open file from being
        // removed, and another instance's list run must be able to remove it.
        QFile file(path);
        const QIODevice::OpenMode mode =
            recordExists ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::NewOnly;
        if (!file.open(mode))
            return false;
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        if (!written || file.error() != QFileDevice::NoError)
            return false;
        noteWritten(Look(path));
        return true;
#endif
    }
};

CoverFiles::CoverFiles(const QString& appFolder) : m_appFolder(appFolder), m_known(std::make_unique<Known>()) {}

CoverFiles::~CoverFiles()
{
    m_known->close();
}

QString CoverFiles::claim(int albumIndex)
{
    const QString& appFolder = m_appFolder;
    const QString folder = TmpFolder(appFolder);
    const QString recordPath = RecordPath(appFolder);
    std::lock_guard lock(m_mutex);
    Known& known = *m_known;
    const PathLook record = Look(recordPath);
    const bool recordExists = record.taken;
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
        const PathLook cover = Look(path);
        if (known.names.set.contains(name) && (!cover.taken || cover.plainFile))
            return path; // written by this program before
        if (cover.taken)
            continue; // the user's
        if (!known.append(appFolder, name, recordExists)) {
            known.forget();
            return QString();
        }
        known.names.set.insert(name);
        known.names.ordered.append(name);
        return path;
    }
    return QString();
}

void CoverFiles::release()
{
    std::lock_guard lock(m_mutex);
    m_known->close();
}

void CoverFiles::removeAll()
{
    const QString& appFolder = m_appFolder;
    const QString folder = TmpFolder(appFolder);
    std::lock_guard lock(m_mutex);
    m_known->forget();
    const std::optional<RecordNames> record = ReadRecord(appFolder, Look(RecordPath(appFolder)));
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
