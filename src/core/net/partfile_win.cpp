#include "net/partfile.h"

#include "text/windowspath.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <windows.h>

namespace corvina::net {

namespace {

// A sharing violation at the rename is tried again this often, this far
// apart: about two seconds in all, as long as scanners hold a new file.
constexpr int kRenameTries = 20;
constexpr DWORD kRenamePauseMs = 100;

} // namespace

bool replaceFile(const QString& from, const QString& to, int* systemError)
{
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
}

PartFile::~PartFile()
{
    if (m_committed || m_file.fileName().isEmpty())
        return;
    m_file.close();
    m_file.remove();
}

bool PartFile::isOpen() const
{
    return m_file.isOpen();
}

bool PartFile::isUnnamed() const
{
    return false;
}

QString PartFile::temporaryPath() const
{
    return m_file.isOpen() ? m_file.fileName() : QString();
}

bool PartFile::open()
{
    if (m_file.isOpen())
        return true;
    if (QFileInfo(m_target).fileName().isEmpty())
        return false;
    return openNamed();
}

bool PartFile::openNamed()
{
    const QFileInfo target(m_target);
    const QString folder = target.absolutePath() + QLatin1Char('/');
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString tag =
            QStringLiteral(".part-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        m_file.setFileName(folder + HiddenSiblingName(target.fileName(), tag));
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
