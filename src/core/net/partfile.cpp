#include "net/partfile.h"

#include "text/safefilename.h"

#include <QFileInfo>

namespace corvina::net {

QString HiddenSiblingName(const QString& targetName, const QString& tag)
{
    const QString name = QLatin1Char('.') + targetName + tag;
    // A target name close to the file system's limit leaves no room for the
    // decoration; fall back to the tag alone.
    if (NameLength(name) > kMaxNameLength)
        return tag;
    return name;
}

PartFile::PartFile(QString targetPath, bool print) : m_target(std::move(targetPath))
{
    if (print)
        m_hasher.emplace();
}

bool PartFile::failed(WriteStage stage, int systemError)
{
    const QFileInfo target(m_target);
    m_fault = ClassifyWriteFailure(systemError, stage, target.absolutePath() + QLatin1Char('/'));
    return false;
}

} // namespace corvina::net
