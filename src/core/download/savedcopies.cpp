#include "download/savedcopies.h"

#include "net/partfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

namespace corvina {

namespace {

std::filesystem::path FsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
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
    if (!m_files.contains(key, absolute))
        m_files.insert(key, absolute);
}

QString SavedCopies::findCopy(const ContentPrint& print, const QString& bytesAt, const QString& target) const
{
    if (!print.isValid())
        return {};
    QStringList candidates;
    {
        std::lock_guard lock(m_mutex);
        const QByteArray key = print.key();
        for (auto it = m_files.constFind(key); it != m_files.constEnd() && it.key() == key; ++it) {
            if (candidates.size() >= kCandidates)
                break;
            candidates << it.value();
        }
    }
    if (m_lookup && candidates.size() < kCandidates) {
        std::vector<SavedPicture> saved;
        {
            std::lock_guard lock(m_lookupMutex);
            saved = m_lookup->find(m_root, print.size, print.hashText(), kCandidates);
        }
        for (const SavedPicture& picture : saved) {
            const QString path = picture.root + picture.file;
            if (candidates.size() < kCandidates && !candidates.contains(path))
                candidates << path;
        }
    }
    const QString own = QFileInfo(target).absoluteFilePath();
    for (const QString& candidate : candidates) {
        if (candidate == own)
            continue; // the picture's own earlier file: written over as before
        const QFileInfo file(candidate);
        if (file.isFile() && file.size() == print.size && SameBytes(candidate, bytesAt))
            return candidate;
    }
    return {};
}

SaveChoice SavedCopies::settle(const ContentPrint& print, const QString& temporaryPath, const QString& target,
                               CopyResult& result) const
{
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

bool LinkOver(const QString& original, const QString& target)
{
    const QFileInfo info(target);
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
