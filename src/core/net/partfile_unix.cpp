#include "net/partfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace corvina::net {

namespace {

// Tries with a clashing random name before giving up.
constexpr int kNameTries = 8;

QByteArray Encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString Tag(const char* kind)
{
    return QStringLiteral(".%1-%2")
        .arg(QLatin1StringView(kind))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QString FolderOf(const QString& target)
{
    return QFileInfo(target).absolutePath() + QLatin1Char('/');
}

// The /proc entry of a descriptor: a name for an unnamed file that linkat
// and open follow.
QByteArray ProcPath(int fd)
{
    char path[40];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    return QByteArray(path);
}

bool WriteAll(int fd, const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

bool replaceFile(const QString& from, const QString& to, int* systemError)
{
    if (::rename(Encoded(from).constData(), Encoded(to).constData()) == 0)
        return true;
    if (systemError)
        *systemError = errno;
    return false;
}

PartFile::~PartFile()
{
    if (m_committed)
        return;
    closeFile();
    if (!m_partPath.isEmpty())
        ::unlink(Encoded(m_partPath).constData());
}

void PartFile::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool PartFile::isOpen() const
{
    return m_fd >= 0;
}

bool PartFile::isUnnamed() const
{
    return m_fd >= 0 && m_unnamed;
}

QString PartFile::temporaryPath() const
{
    if (m_fd < 0)
        return {};
    return m_unnamed ? QString::fromLatin1(ProcPath(m_fd)) : m_partPath;
}

bool PartFile::open()
{
    if (m_fd >= 0)
        return true;
    if (QFileInfo(m_target).fileName().isEmpty())
        return false;
#ifdef O_TMPFILE
    // Readable too: a look at the whole body before commit reads it back.
    m_fd = ::open(Encoded(FolderOf(m_target)).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
        m_unnamed = true;
        return true;
    }
    // A file system without unnamed files, or a folder that cannot be
    // written: the named part file tries, and tells why it cannot.
#endif
    return openNamed();
}

bool PartFile::openNamed()
{
    const QString folder = FolderOf(m_target);
    const QString name = QFileInfo(m_target).fileName();
    for (int attempt = 0; attempt < kNameTries; ++attempt) {
        const QString path = folder + HiddenSiblingName(name, Tag("part"));
        m_fd = ::open(Encoded(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0) {
            m_unnamed = false;
            m_partPath = path;
            return true;
        }
        if (errno != EEXIST) // not a name clash: the folder is missing, not writable, the name refused
            return failed(WriteStage::Create, errno);
    }
    m_fault = WriteFault::Other;
    return false;
}

bool PartFile::write(const char* data, qint64 size)
{
    if (m_fd < 0 && !open())
        return false;
    if (!WriteAll(m_fd, data, size))
        return failed(WriteStage::Write, errno);
    if (m_hasher)
        m_hasher->add(data, size);
    return true;
}

bool PartFile::settle()
{
    // Every write went straight to the file: nothing is held back here.
    return m_fd >= 0 || open();
}

bool PartFile::commit()
{
    if (m_fd < 0 && !open())
        return false;
    if (m_unnamed)
        return commitUnnamed();
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return failed(WriteStage::Write, errno);
    int error = 0;
    if (!replaceFile(m_partPath, m_target, &error))
        return failed(WriteStage::Rename, error);
    m_committed = true;
    return true;
}

namespace {

// Links the unnamed file fd under path: by the descriptor itself where the
// kernel lets its opener do that (Linux 6.10 on), else through /proc.
int LinkUnnamed(int fd, const QByteArray& path)
{
#ifdef AT_EMPTY_PATH
    if (::linkat(fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    if (errno == EEXIST)
        return -1;
#endif
    return ::linkat(AT_FDCWD, ProcPath(fd).constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW);
}

} // namespace

bool PartFile::commitUnnamed()
{
    const QByteArray target = Encoded(m_target);
    if (LinkUnnamed(m_fd, target) == 0) {
        m_committed = true;
        closeFile();
        return true;
    }
    if (errno == EEXIST) {
        // A file under the name already (a picture fetched again): linked
        // beside it and renamed over it, so the name never stands empty.
        const QString folder = FolderOf(m_target);
        const QString name = QFileInfo(m_target).fileName();
        for (int attempt = 0; attempt < kNameTries; ++attempt) {
            const QString beside = folder + HiddenSiblingName(name, Tag("part"));
            const QByteArray besideName = Encoded(beside);
            if (LinkUnnamed(m_fd, besideName) != 0) {
                if (errno == EEXIST)
                    continue;
                break; // the copy below tells why
            }
            int error = 0;
            if (!replaceFile(beside, m_target, &error)) {
                ::unlink(besideName.constData());
                return failed(WriteStage::Rename, error);
            }
            m_committed = true;
            closeFile();
            return true;
        }
    }
    // No link could be made (no /proc, or a file system that refuses it):
    // the bytes are copied into a named part file, which is renamed over the
    // target as without unnamed files; that also tells why a folder that
    // went away cannot be written.
    if (!moveToNamed())
        return false;
    return commit();
}

bool PartFile::moveToNamed()
{
    const int unnamed = std::exchange(m_fd, -1);
    if (!openNamed()) {
        ::close(unnamed);
        return false;
    }
    char block[64 * 1024];
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(unnamed, block, sizeof block, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !WriteAll(m_fd, block, n))) {
            const int error = errno;
            ::close(unnamed);
            return failed(WriteStage::Write, error);
        }
        if (n == 0)
            break;
        offset += n;
    }
    ::close(unnamed);
    return true;
}

} // namespace corvina::net
