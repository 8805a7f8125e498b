#include "download/duplicategroups.h"

#include "net/contentprint.h"

#include <QFileInfo>

namespace corvina {

namespace {

// Splits files of one print into runs of equal bytes and keeps those of two
// or more.
void ConfirmGroup(qint64 size, const QStringList& files, std::vector<DuplicateGroup>& out)
{
    std::vector<DuplicateGroup> confirmed;
    for (const QString& file : files) {
        const QFileInfo info(file);
        if (!info.isFile() || info.size() != size)
            continue; // gone, or changed since it was saved
        auto group = std::find_if(confirmed.begin(), confirmed.end(),
                                  [&](const DuplicateGroup& g) { return SameBytes(g.files.front(), file); });
        if (group == confirmed.end())
            confirmed.push_back({size, {file}});
        else
            group->files << file;
    }
    for (DuplicateGroup& group : confirmed)
        if (group.files.size() > 1)
            out.push_back(std::move(group));
}

} // namespace

std::vector<DuplicateGroup> FindDuplicateGroups(const Ledger& ledger, const QString& root)
{
    std::vector<DuplicateGroup> out;
    const std::vector<SavedPicture> shared = ledger.sharedPrints(root);
    QStringList files;
    for (std::size_t i = 0; i < shared.size(); ++i) {
        const SavedPicture& p = shared[i];
        const QString path = p.root + p.file;
        if (!files.contains(path))
            files << path; // one file recorded for two addresses is one file
        const bool last = i + 1 == shared.size() || shared[i + 1].size != p.size || shared[i + 1].hash != p.hash;
        if (last) {
            ConfirmGroup(p.size, files, out);
            files.clear();
        }
    }
    return out;
}

} // namespace corvina
