#pragma once

// A real file system image mounted through FUSE for one scope, to test
// against what a USB drive does: exFAT compares names without case (as NTFS
// does), FAT through fusefat refuses every name that is not plain ASCII and
// fails writes to a full disk. As root a block device is needed for exFAT
// (a loop device over the image). skipReason() says why it could not be
// mounted (not root, a tool missing, no FUSE), for GTEST_SKIP.

#include <QString>

namespace corvina::test {

class FuseDisk final {
public:
    enum class Kind { Exfat, Fat };
    // Makes an image of megabytes in a folder of its own and mounts it on
    // mountPoint() (a folder made for it).
    explicit FuseDisk(Kind kind, int megabytes = 16);
    ~FuseDisk();
    FuseDisk(const FuseDisk&) = delete;
    FuseDisk& operator=(const FuseDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString skipReason() const { return m_why; }
    // Ends with '/'.
    QString mountPoint() const { return m_mount; }

private:
    QString m_dir;
    QString m_mount;
    QString m_loop;
    QString m_why;
    bool m_mounted = false;
};

} // namespace corvina::test
