#include "download/downloadjob.h"

#include "text/diskname.h"

namespace corvina {

PictureItem DownloadJob::item(int index) const
{
    PictureItem result;
    if (index < 0 || index >= addresses.size())
        return result;
    result.url = addresses.at(index);
    // A shorter names or headers list gives an empty text, not a failure.
    if (index < fileNames.size())
        result.fileName = fileNames.at(index);
    if (index < headers.size())
        result.headers = headers.at(index);
    return result;
}

void DownloadJob::append(const PictureItem& item)
{
    syncNameCache(); // then extended in step instead of rebuilt at the next test
    addresses.append(item.url);
    fileNames.append(item.fileName);
    headers.append(item.headers);
    m_foldedNames.insert(DiskNameKey(item.fileName));
    m_foldedCount = fileNames.size();
    m_foldedLast = item.fileName;
}

void DownloadJob::reset(const QString& saveFolder)
{
    addresses.clear();
    fileNames.clear();
    headers.clear();
    folder = saveFolder;
    descriptionFile.clear();
    descriptions.clear();
    marker.clear();
    listWhole = false;
    m_foldedNames.clear();
    m_counterHints.clear();
    m_foldedCount = 0;
    m_foldedLast.clear();
}

bool DownloadJob::syncNameCache() const
{
    const bool current =
        m_foldedCount == fileNames.size() && (m_foldedCount == 0 || m_foldedLast == fileNames.constLast());
    if (current)
        return true;
    m_foldedNames.clear();
    m_counterHints.clear();
    for (const QString& listed : fileNames)
        m_foldedNames.insert(DiskNameKey(listed));
    m_foldedCount = fileNames.size();
    m_foldedLast = m_foldedCount > 0 ? fileNames.constLast() : QString();
    return false;
}

bool DownloadJob::containsFileName(const QString& name) const
{
    syncNameCache();
    return m_foldedNames.contains(DiskNameKey(name));
}

std::uint32_t DownloadJob::counterHint(const QString& key) const
{
    syncNameCache();
    return m_counterHints.value(DiskNameKey(key), 1);
}

void DownloadJob::setCounterHint(const QString& key, std::uint32_t next)
{
    syncNameCache();
    m_counterHints.insert(DiskNameKey(key), next);
}

} // namespace corvina
