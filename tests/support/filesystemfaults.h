#pragma once

// A read-only file and a small full file system for one scope, as a
// hostile machine gives them. Root bind-mounts a file read-only (file
// modes do not stop root) and mounts a tmpfs of a given size; others get
// a file mode without write permission, and no tmpfs. active() tells
// whether the fault is really there, so that a test can skip otherwise.

#include <QByteArray>
#include <QFile>
#include <QString>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

namespace corvina::test {

#ifdef _WIN32
// Windows: the read-only attribute, which Qt sets for a file without write
// permission and which refuses every write; no small file system (the
// tests that need one are named in scripts/windows/test.sh).
class ReadOnlyFile final {
public:
    explicit ReadOnlyFile(const QString& path) : m_path(path), m_permissions(QFile::permissions(path))
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QFile probe(path);
        m_active = !probe.open(QIODevice::Append);
    }
    ~ReadOnlyFile() { QFile::setPermissions(m_path, m_permissions); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool active() const { return m_active; }

private:
    QString m_path;
    QFile::Permissions m_permissions;
    bool m_active = false;
};

class SmallTmpfs final {
public:
    SmallTmpfs(const QString&, qint64) {}
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool active() const { return false; }
};
#else

class ReadOnlyFile final {
public:
    explicit ReadOnlyFile(const QString& path) : m_path(QFile::encodeName(path))
    {
        if (geteuid() == 0) {
            m_mounted = ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
            if (m_mounted)
                ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
        } else {
            m_permissions = QFile::permissions(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        }
        const int fd = ::open(m_path.constData(), O_WRONLY);
        m_active = fd < 0;
        if (fd >= 0)
            ::close(fd);
    }
    ~ReadOnlyFile()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
        else if (geteuid() != 0)
            QFile::setPermissions(QFile::decodeName(m_path), m_permissions);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    bool active() const { return m_active; }

private:
    QByteArray m_path;
    bool m_mounted = false;
    bool m_active = false;
    QFile::Permissions m_permissions;
};

class SmallTmpfs final {
public:
    // Mounts a tmpfs of bytes on the (existing, empty) folder.
    SmallTmpfs(const QString& folder, qint64 bytes) : m_folder(QFile::encodeName(folder))
    {
        const QByteArray options = "size=" + QByteArray::number(bytes);
        m_active = geteuid() == 0 &&
                   ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
    }
    ~SmallTmpfs()
    {
        if (m_active)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    bool active() const { return m_active; }

private:
    QByteArray m_folder;
    bool m_active = false;
};

#endif

// Writes one file until its file system is full.
inline void FillUp(const QString& file)
{
    QFile filler(file);
    if (!filler.open(QIODevice::WriteOnly))
        return;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

} // namespace corvina::test
