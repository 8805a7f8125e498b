#include "download/albumfolders.h"

#include "text/diskname.h"
#include "text/safefilename.h"

#include <QSet>

namespace corvina {

namespace {

// "name (n)", cut so that it still fits a file name.
QString Numbered(const QString& name, int number)
{
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    const qsizetype room = kMaxNameLength - NameLength(suffix);
    return FittingPrefix(name, room).toString() + suffix;
}

} // namespace

std::optional<QString> RecordedAlbumFolder(const QString& file, const QString& ownerFolder)
{
    if (!file.startsWith(ownerFolder))
        return std::nullopt;
    const QString inside = file.mid(ownerFolder.size());
    const qsizetype slash = inside.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (inside.indexOf(QLatin1Char('/'), slash + 1) >= 0)
        return std::nullopt; // not a file of an album folder
    return inside.left(slash);
}

std::vector<QString> PlanAlbumFolders(const std::vector<AlbumFolderWish>& albums,
                                      const QHash<QString, QString>& recorded, const QStringList& onDisk)
{
    // Folder keys the ledger gives an album, and which album.
    QHash<QString, QString> claimedBy;
    for (auto it = recorded.constBegin(); it != recorded.constEnd(); ++it)
        if (!it.value().isEmpty())
            claimedBy.insert(DiskNameKey(it.value()), it.key());
    // The folders on disk by key, as they are spelt there.
    QHash<QString, QString> disk;
    for (const QString& name : onDisk)
        disk.insert(DiskNameKey(name), name);

    QSet<QString> taken; // keys given to an album of this list
    std::vector<QString> out;
    out.reserve(albums.size());
    for (const AlbumFolderWish& wish : albums) {
        if (wish.folder.isEmpty()) {
            out.emplace_back();
            continue;
        }
        const auto own = recorded.constFind(wish.album);
        const bool hasOwn = own != recorded.constEnd() && !own->isEmpty();
        // The folder it saved into before, when the settings still name it
        // (in whatever case it is spelt now).
        if (hasOwn && SameDiskName(*own, wish.folder) && !taken.contains(DiskNameKey(*own))) {
            taken.insert(DiskNameKey(*own));
            out.push_back(*own);
            continue;
        }
        const auto free = [&](const QString& name) {
            const QString key = DiskNameKey(name);
            if (taken.contains(key))
                return false;
            if (const auto claim = claimedBy.constFind(key); claim != claimedBy.constEnd() && *claim != wish.album)
                return false;
            // A folder on disk under this name spelt otherwise is another
            // album's (or the user's); under this very spelling it is taken
            // for this album's, as a download before the ledger left it.
            if (const auto there = disk.constFind(key); there != disk.constEnd() && *there != name)
                return false;
            return true;
        };
        QString name = wish.folder;
        for (int n = 1; !free(name); ++n)
            name = Numbered(wish.folder, n);
        taken.insert(DiskNameKey(name));
        out.push_back(name);
    }
    return out;
}

} // namespace corvina
