#include "download/downloadjob.h"

namespace corvina {

PictureItem DownloadJob::item(int index) const
{
    PictureItem result;
    if (index < 0 || index >= m_arrAddresses.size())
        return result;
    result.strUrl = m_arrAddresses.at(index);
    if (index < m_arrFileNames.size())
        result.strFileName = m_arrFileNames.at(index);
    if (index < m_arrHeaders.size())
        result.strHeaders = m_arrHeaders.at(index);
    return result;
}

void DownloadJob::append(const PictureItem& item)
{
    syncNameCache(); // then extended in step instead of rebuilt at the next test
    m_arrAddresses.append(item.strUrl);
    m_arrFileNames.append(item.strFileName);
    m_arrHeaders.append(item.strHeaders);
    m_foldedNames.insert(item.strFileName.toCaseFolded());
    m_foldedCount = m_arrFileNames.size();
    m_foldedLast = item.strFileName;
}

void DownloadJob::reset(const QString& saveFolder)
{
    m_arrAddresses.clear();
    m_arrFileNames.clear();
    m_arrHeaders.clear();
    m_strFolder = saveFolder;
    m_foldedNames.clear();
    m_counterHints.clear();
    m_foldedCount = 0;
    m_foldedLast.clear();
}

bool DownloadJob::syncNameCache() const
{
    const bool current =
        m_foldedCount == m_arrFileNames.size() && (m_foldedCount == 0 || m_foldedLast == m_arrFileNames.constLast());
    if (current)
        return true;
    m_foldedNames.clear();
    m_counterHints.clear();
    for (const QString& listed : m_arrFileNames)
        m_foldedNames.insert(listed.toCaseFolded());
    m_foldedCount = m_arrFileNames.size();
    m_foldedLast = m_foldedCount > 0 ? m_arrFileNames.constLast() : QString();
    return false;
}

bool DownloadJob::containsFileName(const QString& name) const
{
    syncNameCache();
    return m_foldedNames.contains(name.toCaseFolded());
}

std::uint32_t DownloadJob::counterHint(const QString& key) const
{
    syncNameCache();
    return m_counterHints.value(key.toCaseFolded(), 1);
}

void DownloadJob::setCounterHint(const QString& key, std::uint32_t next)
{
    syncNameCache();
    m_counterHints.insert(key.toCaseFolded(), next);
}

} // namespace corvina
