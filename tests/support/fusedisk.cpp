/*
 * Builds a disk image in a temporary folder, formats it and mounts it with external tools, then
 * takes it all down again. The constructor goes step by step and returns at the first failure,
 * leaving the reason in m_why and m_mounted false. The destructor reads from m_mounted, m_loop and
 * m_dir how far it got, so a half-built disk is cleaned up too.
 */
#include "support/fusedisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace corvina::test {

namespace {

// Runs a tool and gives its standard output, or no value with why in why.
bool Run(const QString& program, const QStringList& args, QString& out, QString& why)
{
    // Given folders replace PATH in this search, so the tools are found even if a user's PATH
    // lacks the sbin folders.
    const QString path = QStandardPaths::findExecutable(
        program, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    if (path.isEmpty()) {
        why = program + QStringLiteral(" is not installed");
        return false;
    }
    QProcess p;
    p.start(path, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return true;
}

} // namespace

FuseDisk::FuseDisk(Kind kind, int megabytes)
{
#ifdef _WIN32
    (void)kind;
    (void)megabytes;
    m_why = QStringLiteral("FUSE file systems are a Linux test");
#else
    if (!QFile::exists(QStringLiteral("/dev/fuse"))) {
        m_why = QStringLiteral("no /dev/fuse on this machine");
        return;
    }
    if (kind == Kind::Exfat && geteuid() != 0) {
        m_why = QStringLiteral("mounting exFAT needs root (a loop device)");
        return;
    }
    QTemporaryDir dir;
    // The folder must outlive this local object; the destructor removes it through m_dir.
    dir.setAutoRemove(false);
    if (!dir.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return;
    }
    m_dir = dir.path() + QLatin1Char('/');
    const QString image = m_dir + QStringLiteral("disk.img");
    m_mount = m_dir + QStringLiteral("mnt/");
    QDir().mkpath(m_mount);
    QFile file(image);
    // The qint64 keeps the product from overflowing int, which it would from 2048 megabytes on.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64{megabytes} * 1024 * 1024)) {
        m_why = QStringLiteral("cannot make the image");
        return;
    }
    file.close();
    QString out;
    if (kind == Kind::Exfat) {
        // With --show, losetup prints the device it picked, and that output becomes m_loop; a
        // failed run leaves it empty, so nothing is detached later.
        if (!Run(QStringLiteral("mkfs.exfat"), {image}, out, m_why) ||
            !Run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, m_loop, m_why))
            return;
        m_mounted = Run(QStringLiteral("mount.exfat-fuse"), {m_loop, m_mount}, out, m_why);
    } else {
        m_mounted =
            Run(QStringLiteral("mkfs.fat"), {image}, out, m_why) &&
            Run(QStringLiteral("fusefat"), {QStringLiteral("-o"), QStringLiteral("rw+"), image, m_mount}, out, m_why);
    }
#endif
}

FuseDisk::~FuseDisk()
{
    QString out;
    QString why;
    // The order matters: the mount uses the loop device, and the device uses the image in m_dir.
    if (m_mounted)
        Run(QStringLiteral("umount"), {m_mount}, out, why);
    if (!m_loop.isEmpty())
        Run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop}, out, why);
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
}

} // namespace corvina::test
