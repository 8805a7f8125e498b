/*
 * Decides whether a newly downloaded picture duplicates a file already saved, and carries out the
 * chosen duplicate mode. A finished temporary file goes through settle, which asks findCopy for a
 * byte-identical file and then keeps it, drops it or hard-links the target to the match. A print
 * only nominates candidates; SameBytesAs has the last word. Candidates come from the table that
 * add fills during the run, then from the ledger if there is one. The table and the ledger look-up
 * have separate locks, never held together, so a slow query does not hold up add.
 */
#include "download/savedcopies.h"

#include "net/partfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#ifndef Q_OS_WIN
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvina {

namespace {

#ifndef Q_OS_WIN
// Reads up to size bytes at offset, fewer only at the file's end; -1 on an error.
ssize_t ReadAt(int fd, char* data, std::size_t size, off_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        // One pread may return less than asked, so the loop goes on until the block is full or the
        // file ends. SameBytesAs relies on this: it takes a short count as the end of a file.
        const ssize_t n = ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}
#endif

std::filesystem::path FsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    // encodeName gives the byte form QFile itself uses for a path, so both name the same file.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

} // namespace

SavedCopies::SavedCopies(DuplicateMode mode) : m_mode(mode) {}

SavedCopies::SavedCopies(DuplicateMode mode, const Ledger& ledger, QString root)
    : m_mode(mode), m_root(std::move(root)), m_lookup(std::make_unique<PrintLookup>(ledger))
{
}

SavedCopies::~SavedCopies() = default;

void SavedCopies::add(const ContentPrint& print, const QString& path)
{
    if (!print.isValid())
        return;
    const QByteArray key = print.key();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::lock_guard lock(m_mutex);
    std::vector<QString>& files = m_files[key];
    // A path already listed keeps its place; it is not moved to the front.
    if (std::find(files.begin(), files.end(), absolute) != files.end())
        return;
    // Newest goes first, so the ninth distinct path of a print pushes out the oldest.
    files.insert(files.begin(), absolute);
    if (files.size() > static_cast<std::size_t>(kCandidates))
        files.pop_back();
}

// Stops at the first match; found is written only then, so callers can pass an empty string and
// test it afterwards.
bool SavedCopies::sameBytesIn(const std::vector<QString>& candidates, const ContentPrint& print, const QString& bytesAt,
                              const QString& own, QString& found) const
{
    for (const QString& candidate : candidates) {
        if (candidate == own)
            continue; // the picture's own earlier file: written over as before
        if (SameBytesAs(candidate, print.size, bytesAt)) {
            found = candidate;
            return true;
        }
    }
    return false;
}

QString SavedCopies::findCopy(const ContentPrint& print, const QString& bytesAt, const QString& target) const
{
    if (!print.isValid())
        return {};
    const QString own = QFileInfo(target).absoluteFilePath();
    // The run's own files first: a picture the run saved already is found
    // without asking the ledger.
    std::vector<QString> candidates;
    {
        std::lock_guard lock(m_mutex);
        // The list is copied because another worker's add may change it once the lock is released.
        if (const auto it = m_files.constFind(print.key()); it != m_files.constEnd())
            candidates = *it;
    }
    QString found;
    if (sameBytesIn(candidates, print, bytesAt, own, found))
        return found;
    // The limit covers both sources together: with 3 files from the run, at most 5 from the ledger
    // are compared. With 8, the ledger is not asked.
    if (!m_lookup || candidates.size() >= static_cast<std::size_t>(kCandidates))
        return {};
    std::vector<SavedPicture> saved;
    {
        std::lock_guard lock(m_lookupMutex);
        // Asks for the full limit even when less room is left, since some rows may name files
        // already tried above and are filtered out below.
        saved = m_lookup->find(m_root, print.size, print.hashText(), kCandidates);
    }
    std::vector<QString> more;
    for (const SavedPicture& picture : saved) {
        QString path = picture.root + picture.file;
        if (candidates.size() + more.size() < static_cast<std::size_t>(kCandidates) &&
            std::find(candidates.begin(), candidates.end(), path) == candidates.end())
            more.push_back(std::move(path));
    }
    // The return value is not needed: without a match found is still empty, which means no copy.
    sameBytesIn(more, print, bytesAt, own, found);
    return found;
}

void SavedCopies::pauseLookups() const
{
    // Waits for a query in progress. A later findCopy simply starts a new read.
    std::lock_guard lock(m_lookupMutex);
    if (m_lookup)
        m_lookup->release();
}

SaveChoice SavedCopies::settle(const ContentPrint& print, const QString& temporaryPath, const QString& target,
                               CopyResult& result) const
{
    // Clears what an earlier call left, so an empty original and CopyAction::None mean no copy was
    // found.
    result = {};
    const QString original = findCopy(print, temporaryPath, target);
    if (original.isEmpty())
        return SaveChoice::Keep;
    result.original = original;
    switch (m_mode) {
    case DuplicateMode::Skip:
        result.action = CopyAction::Skipped;
        return SaveChoice::Drop;
    case DuplicateMode::Link:
        // Drop is returned only once the link stands at target; until then the temporary file is
        // still needed as the fallback.
        if (LinkOver(original, target)) {
            result.action = CopyAction::Linked;
            return SaveChoice::Drop;
        }
        break; // a file system without hard links gets the copy
    case DuplicateMode::Save:
        break;
    }
    result.action = CopyAction::Kept;
    return SaveChoice::Keep;
}

bool SameBytesAs(const QString& candidate, qint64 size, const QString& bytesAt)
{
#ifdef Q_OS_WIN
    const QFileInfo file(candidate);
    return file.isFile() && file.size() == size && SameBytes(candidate, bytesAt);
#else
    // One open and one look at the candidate, which is mostly not the
    // picture (a print shared by different bytes) or whole in the cache.
    const int a = ::open(QFile::encodeName(candidate).constData(), O_RDONLY | O_CLOEXEC);
    if (a < 0)
        return false;
    struct stat info {};
    // Checks the opened descriptor, not the path, so the file examined is the one read below. A
    // wrong size ends the comparison before the second file is opened.
    bool same = ::fstat(a, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == size;
    const int b = same ? ::open(QFile::encodeName(bytesAt).constData(), O_RDONLY | O_CLOEXEC) : -1;
    same = same && b >= 0;
    constexpr std::size_t kBlock = 64 * 1024;
    std::unique_ptr<char[]> x, y;
    if (same) {
        x.reset(new char[kBlock]);
        y.reset(new char[kBlock]);
    }
    // Block by block to the candidate's end; the file at bytesAt must end there too.
    for (off_t offset = 0; same;) {
        const ssize_t n = ReadAt(a, x.get(), kBlock, offset);
        // Asks for as many bytes as the candidate gave, or for 1 at its end to detect a longer
        // second file. For two files of 65537 bytes the reads are 65536, 1 and 0, and the last
        // pair of zeros means equal.
        const ssize_t m = n < 0 ? -1 : ReadAt(b, y.get(), n == 0 ? 1 : static_cast<std::size_t>(n), offset);
        if (n <= 0 || m != n) {
            same = n == 0 && m == 0;
            break;
        }
        same = std::memcmp(x.get(), y.get(), static_cast<std::size_t>(n)) == 0;
        offset += n;
    }
    ::close(a);
    if (b >= 0)
        ::close(b);
    return same;
#endif
}

bool LinkOver(const QString& original, const QString& target)
{
    const QFileInfo info(target);
    // create_hard_link fails on an existing name, so the link is made under a hidden random name
    // first. It lies in the target's folder so that the replacement stays on one file system. A
    // target "b.jpg" with random value 42 gives ".b.jpg.link-0000002a".
    const QString beside =
        info.absolutePath() + QStringLiteral("/.") + info.fileName().left(64) +
        QStringLiteral(".link-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    std::error_code error;
    std::filesystem::create_hard_link(FsPath(original), FsPath(beside), error);
    if (error)
        return false;
    if (!net::replaceFile(beside, target)) {
        QFile::remove(beside);
        return false;
    }
    return true;
}

} // namespace corvina
