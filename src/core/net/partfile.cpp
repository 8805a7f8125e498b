#include "net/partfile.h"

#include "text/safefilename.h"
#include "text/windowspath.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace corvina::net {

namespace {

#ifdef Q_OS_WIN
// A sharing violation at the rename is tried again this often, this far
// apart: about two seconds in all, as long as scanners hold a new file.
constexpr int kRenameTries = 20;
constexpr DWORD kRenamePauseMs = 100;
#endif

#ifndef Q_OS_WIN
std::filesystem::path toFsPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}
#endif

QString temporaryName(const QString& targetName)
{
    const QString tag = QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString name = QLatin1Char('.') + targetName + tag;
    // A target name close to the file system's limit leaves no room for the
    // decoration; fall back to the tag alone.
    if (NameLength(name) > kMaxNameLength)
        return tag;
    return name;
}

} // namespace

bool replaceFile(const QString& from, const QString& to, int* systemError)
{
#ifdef Q_OS_WIN
    // Replaces the target in one step, as rename() does on Linux; written
    // through, so the new file is on disk when this returns.
    const std::wstring source = WindowsApiPath(from);
    const std::wstring target = WindowsApiPath(to);
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kRenameTries; ++attempt) {
        if (attempt > 0)
            Sleep(kRenamePauseMs);
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
            return true;
        error = GetLastError();
        // Only another program's hold passes by itself: on the new file a
        // sharing violation, on the file it replaces access denied.
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION && error != ERROR_ACCESS_DENIED)
            break;
    }
    if (systemError)
        *systemError = static_cast<int>(error);
    return false;
#else
    std::error_code error;
    std::filesystem::rename(toFsPath(from), toFsPath(to), error);
    if (error && systemError)
        *systemError = error.value();
    return !error;
#endif
}

PartFile::PartFile(QString targetPath, bool print) : m_target(std::move(targetPath))
{
    if (print)
        m_hasher.emplace();
}

PartFile::~PartFile()
{
    if (m_committed || m_file.fileName().isEmpty())
        return;
    m_file.close();
    m_file.remove();
}

bool PartFile::open()
{
    const QFileInfo target(m_target);
    if (target.fileName().isEmpty())
        return false;
    const QString folder = target.absolutePath() + QLatin1Char('/');
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_file.setFileName(folder + temporaryName(target.fileName()));
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        const int error = LastSystemError();
        if (m_file.error() != QFileDevice::OpenError || !QFileInfo::exists(m_file.fileName())) {
            m_file.setFileName(QString());
            // not a name clash: the folder is missing, not writable, the name refused
            return failed(WriteStage::Create, error);
        }
    }
    m_file.setFileName(QString());
    m_fault = WriteFault::Other;
    return false;
}

bool PartFile::write(const char* data, qint64 size)
{
    if (!m_file.isOpen() && !open())
        return false;
    qint64 done = 0;
    while (done < size) {
        const qint64 n = m_file.write(data + done, size - done);
        if (n <= 0)
            return failed(WriteStage::Write, LastSystemError());
        done += n;
    }
    if (m_hasher)
        m_hasher->add(data, size);
    return true;
}

bool PartFile::settle()
{
    if (!m_file.isOpen() && !open())
        return false;
    return m_file.flush() || failed(WriteStage::Write, LastSystemError());
}

bool PartFile::failed(WriteStage stage, int systemError)
{
    const QFileInfo target(m_target);
    m_fault = ClassifyWriteFailure(systemError, stage, target.absolutePath() + QLatin1Char('/'));
    return false;
}

bool PartFile::commit()
{
    if (!m_file.isOpen() && !open())
        return false;
    if (!m_file.flush())
        return failed(WriteStage::Write, LastSystemError());
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        return failed(WriteStage::Write, LastSystemError());
    int error = 0;
    if (!replaceFile(m_file.fileName(), m_target, &error))
        return failed(WriteStage::Rename, error);
    m_committed = true;
    return true;
}

} // namespace corvina::net
