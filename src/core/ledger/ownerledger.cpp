/*
 * Turns the ledger's picture records, the files on disk and the service's picture counts into
 * album statuses, and keeps in table seen what was last observed of each album. For a look at the
 * disk, statuses() fetches the owner's albums once, EvaluateAlbum tallies their pictures and
 * SavedFileState judges the file of each saved one; with FileLook::LedgerOnly, ready-made counts
 * replace that pass. The text functions at the end only render a finished AlbumStatus. The
 * functions on table seen share nothing but its rows, so they may be called in any order.
 */
#include "ledger/ownerledger.h"

#include "ledger/sqlite.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace corvina {

namespace {

// What stands at path: nothing, the saved file with its size, or something else.
enum class Found { Nothing, Same, Other };

// Only kind and size are compared, never the bytes: a file edited to the same length is still Same
// here, and SavedFileState needs picture.changed to tell it apart.
Found LookAt(const QString& path, qint64 size)
{
    const QFileInfo file(path);
    // A symbolic link is the user's doing, whatever it points to (and a
    // dangling one is not "gone": the user put it there).
    if (file.isSymLink())
        return Found::Other;
    // exists() follows links and is false for a dangling one, so this test must stay behind the
    // link test.
    if (!file.exists())
        return Found::Nothing;
    return file.isFile() && file.size() == size ? Found::Same : Found::Other;
}

// The copies a tool tip names before it says how many more there are.
constexpr int kCopiesShown = 5;

// The statuses from the ledger's counts alone (FileLook::LedgerOnly): the
// same as EvaluateAlbum's without the files, and without the copies' lines.
std::vector<AlbumStatus> CountedStatuses(const std::vector<LedgerAlbumCounts>& known, std::vector<AlbumStatus> out,
                                         const std::vector<ListedAlbum>& albums)
{
    // The map points into known, which must stay unmodified while it is in use.
    QHash<QString, const LedgerAlbumCounts*> byKey;
    byKey.reserve(static_cast<qsizetype>(known.size()));
    for (const LedgerAlbumCounts& album : known)
        byKey.insert(album.album, &album);
    for (std::size_t i = 0; i < albums.size(); ++i) {
        // value() gives null for an album the ledger lacks; its status then keeps known = false
        // and the listed count the caller filled in.
        const LedgerAlbumCounts* album = byKey.value(albums[i].album);
        if (!album)
            continue;
        AlbumStatus& status = out[i];
        status.known = true;
        status.saved = album->saved;
        status.failed = album->failed;
        status.unfinished = album->unfinished;
        status.filtered = album->filtered;
        status.reason = album->reason;
        // A count of -1 is unknown and leaves added at 0. With 40 recorded pictures, 42 listed at
        // the download and 45 now, added is 45 - 42 = 3.
        if (status.listed >= 0)
            status.added = std::max(0, status.listed - std::max(album->pictures, album->listed));
    }
    return out;
}

} // namespace

SavedFile SavedFileState(const PictureRecord& picture, const QString& ownPath, const QString& savePath)
{
    // The original is consulted only when nothing stands at ownPath. Another file put there makes
    // the picture Changed even if the original is intact.
    Found found = LookAt(ownPath, picture.size);
    if (found == Found::Nothing && !picture.copyOf.isEmpty())
        found = LookAt(picture.copyOf, picture.size);
    switch (found) {
    case Found::Same:
        return picture.changed ? SavedFile::Changed : SavedFile::There;
    case Found::Other:
        return SavedFile::Changed;
    case Found::Nothing:
    default:
        // A drive that is not plugged in, or a save path looked at that
        // never held the album, is no deletion.
        if (QFileInfo(QFileInfo(ownPath).absolutePath()).isDir())
            return SavedFile::Deleted;
        // Reached when the file's own folder is gone too. For /a/b/1.jpg with savePath /a, losing
        // only b means Deleted, losing a as well means Unreachable; without a savePath it is
        // Unreachable.
        return !savePath.isEmpty() && QFileInfo(savePath).isDir() ? SavedFile::Deleted : SavedFile::Unreachable;
    }
}

bool SavedBytesThere(const PictureRecord& picture, const QString& ownPath)
{
    // No savePath is needed: it only decides between Deleted and Unreachable, and neither counts
    // as there.
    return SavedFileState(picture, ownPath) == SavedFile::There;
}

AlbumStatus EvaluateAlbum(const std::vector<PictureRecord>& pictures, int listedNow, const QString& rootOverride,
                          int listedBefore, FileLook look)
{
    AlbumStatus status;
    status.known = true;
    status.listed = listedNow;
    for (const PictureRecord& p : pictures) {
        switch (p.state) {
        case PictureState::Saved: {
            // root and file are joined as plain text, so the root has to bring its own trailing
            // separator.
            const QString& root = rootOverride.isEmpty() ? p.root : rootOverride;
            // Below the recorded save path a whole album folder deleted is
            // a deletion; below one looked at instead, only the files gone
            // from a folder that is there.
            switch (look == FileLook::LedgerOnly
                        ? SavedFile::There
                        : SavedFileState(p, root + p.file, rootOverride.isEmpty() ? p.root : QString())) {
            case SavedFile::There:
                ++status.saved;
                break;
            case SavedFile::Changed:
                ++status.changed;
                break;
            case SavedFile::Deleted:
                ++status.deleted;
                break;
            case SavedFile::Unreachable:
                ++status.vanished;
                break;
            }
            // Noted whatever became of the file, so there can be more copies than saved pictures.
            if (!p.copyOf.isEmpty())
                status.copies << p.file + QStringLiteral(" = ") + p.copyOf;
            break;
        }
        case PictureState::Failed:
            ++status.failed;
            // The first failed picture with a text supplies the reason; later ones only add to the
            // count.
            if (status.reason.isEmpty())
                status.reason = p.reason;
            break;
        case PictureState::Filtered:
            ++status.filtered;
            break;
        // A state not handled above counts as unfinished, which keeps the album from being
        // reported complete.
        case PictureState::Listed:
        default:
            ++status.unfinished;
            break;
        }
    }
    // With 30 records and listedBefore 32, a count of 35 now gives 3 and a count of 32 gives 0. An
    // unknown listedBefore (-1) loses to the record count, and a shrunken album is held at 0.
    if (listedNow >= 0)
        status.added = std::max(0, listedNow - std::max(static_cast<int>(pictures.size()), listedBefore));
    return status;
}

bool OwnerLedger::knows(const QString& album) const
{
    return !m_ledger.pictures(key(album)).isEmpty();
}

std::vector<AlbumStatus> OwnerLedger::statuses(const std::vector<ListedAlbum>& albums, const QString& rootOverride,
                                               FileLook look) const
{
    std::vector<AlbumStatus> out(albums.size());
    // Set first so that albums the ledger does not know still carry the service's count on every
    // return path.
    for (std::size_t i = 0; i < albums.size(); ++i)
        out[i].listed = albums[i].listed;
    if (look == FileLook::LedgerOnly)
        return CountedStatuses(m_ledger.ownerAlbumCounts(m_site, m_owner), std::move(out), albums);
    std::vector<LedgerAlbum> known = m_ledger.ownerAlbums(m_site, m_owner);
    if (known.empty())
        return out;
    QHash<QString, const LedgerAlbum*> byKey;
    byKey.reserve(static_cast<qsizetype>(known.size()));
    for (const LedgerAlbum& album : known)
        byKey.insert(album.album, &album);
    for (std::size_t i = 0; i < albums.size(); ++i) {
        // The whole entry is replaced, which is why the listed count is passed in again.
        if (const LedgerAlbum* album = byKey.value(albums[i].album))
            out[i] = EvaluateAlbum(album->pictures, albums[i].listed, rootOverride, album->listed, look);
    }
    return out;
}

QHash<QString, SeenAlbum> OwnerLedger::seen() const
{
    QHash<QString, SeenAlbum> out;
    SqliteConnection db;
    // Reading passes false, where the functions that write pass true.
    if (!m_ledger.connect(db, false))
        return out;
    SqliteStatement query(db, "SELECT album, title, listed, unreadable, unreadable_listed FROM seen "
                              "WHERE site = ?1 AND owner = ?2");
    query.bind(1, qint64{m_site}).bind(2, m_owner);
    while (query.next()) {
        SeenAlbum a;
        a.album = query.text(0);
        a.title = query.text(1);
        a.listed = static_cast<int>(query.integer(2));
        a.unreadable = query.text(3);
        a.unreadableListed = static_cast<int>(query.integer(4));
        out.insert(a.album, a);
    }
    return out;
}

void OwnerLedger::recordLook(const std::vector<ListedAlbum>& albums) const
{
    const bool any = std::any_of(albums.begin(), albums.end(), [](const ListedAlbum& a) { return !a.album.isEmpty(); });
    SqliteConnection db;
    // The cheap tests come first, so an empty look opens no connection. BEGIN IMMEDIATE takes the
    // write lock at once, so a busy database shows here and not halfway through the rows.
    if (m_owner.isEmpty() || !any || !m_ledger.connect(db, true) || !db.exec("BEGIN IMMEDIATE"))
        return;
    {
        // The unreadable columns are left out: an existing row keeps them, a new one takes the
        // table's defaults. The inner block ends the statement's life before COMMIT.
        SqliteStatement upsert(db, "INSERT INTO seen(site, owner, album, title, listed, seen) "
                                   "VALUES(?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(site, owner, album) DO UPDATE "
                                   "SET title = excluded.title, listed = excluded.listed, seen = excluded.seen");
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (const ListedAlbum& a : albums) {
            if (a.album.isEmpty())
                continue;
            upsert.bind(1, qint64{m_site}).bind(2, m_owner).bind(3, a.album).bind(4, a.title);
            if (!upsert.bind(5, qint64{a.listed}).bind(6, now).run())
                break;
        }
    }
    // A COMMIT that fails can leave the transaction open, hence the explicit rollback.
    if (!db.exec("COMMIT"))
        db.exec("ROLLBACK");
}

void OwnerLedger::recordPhotoList(const QString& album, const QString& why, int listed) const
{
    SqliteConnection db;
    if (!m_ledger.connect(db, true))
        return;
    // ?4 fills both counts of a new row, but an existing row keeps its title, listed and seen. If
    // listed was 20 and the try was at 25, listed stays 20 and unreadable_listed becomes 25.
    SqliteStatement upsert(db, "INSERT INTO seen(site, owner, album, title, listed, seen, unreadable, "
                               "unreadable_listed) VALUES(?1, ?2, ?3, '', ?4, ?5, ?6, ?4) "
                               "ON CONFLICT(site, owner, album) DO UPDATE "
                               "SET unreadable = excluded.unreadable, unreadable_listed = excluded.unreadable_listed");
    upsert.bind(1, qint64{m_site}).bind(2, m_owner).bind(3, album).bind(4, qint64{listed});
    upsert.bind(5, QDateTime::currentSecsSinceEpoch()).bind(6, why);
    upsert.run();
}

QString StatusWords(const AlbumStatus& status)
{
    if (!status.known)
        return QStringLiteral("none");
    QStringList words;
    // complete() ignores changed and deleted pictures, so an album with nothing missing or new but
    // two files deleted reads "complete,deleted 2".
    if (status.complete())
        words << QStringLiteral("complete");
    if (status.missing() > 0)
        words << QStringLiteral("missing %1").arg(status.missing());
    if (status.added > 0)
        words << QStringLiteral("new %1").arg(status.added);
    if (status.changed > 0)
        words << QStringLiteral("changed %1").arg(status.changed);
    if (status.deleted > 0)
        words << QStringLiteral("deleted %1").arg(status.deleted);
    return words.join(QLatin1Char(','));
}

QString StatusLabel(const AlbumStatus& status)
{
    if (!status.known)
        return {};
    // Conditions and order mirror StatusWords; a new kind of count has to be added to both.
    QStringList parts;
    if (status.complete())
        parts << QStringLiteral("完整");
    if (status.missing() > 0)
        parts << QStringLiteral("缺%1张").arg(status.missing());
    if (status.added > 0)
        parts << QStringLiteral("新增%1张").arg(status.added);
    if (status.changed > 0)
        parts << QStringLiteral("已修改%1张").arg(status.changed);
    if (status.deleted > 0)
        parts << QStringLiteral("已删除%1张").arg(status.deleted);
    return parts.join(QLatin1Char(' '));
}

QString StatusDetails(const AlbumStatus& status)
{
    if (!status.known)
        return QStringLiteral("尚未下载");
    QStringList lines{QStringLiteral("已保存%1张").arg(status.saved)};
    // The table's order is the order of the lines. Each text needs its %1, and missing() is split
    // here into its three causes.
    const std::pair<int, const char16_t*> counts[] = {
        {status.failed, u"下载失败%1张"},
        {status.vanished, u"保存位置不在%1张"},
        {status.unfinished, u"未下载完%1张"},
        {status.filtered, u"大小不合未保存%1张"},
        {status.added, u"相册新增%1张"},
        {status.changed, u"已修改%1张（与下载时不同，不会被覆盖；“重新下载已修改的图片”可换回）"},
        {status.deleted, u"已删除%1张（不再自动下载；“只下载缺少的图片”会重新下载）"},
    };
    for (const auto& [count, text] : counts)
        if (count > 0)
            lines << QString::fromUtf16(text).arg(count);
    if (!status.reason.isEmpty())
        lines << QStringLiteral("失败原因：%1").arg(status.reason);
    if (!status.copies.isEmpty()) {
        lines << QStringLiteral("其中%1张与已保存的图片相同：").arg(status.copies.size());
        // Seven copies give five lines and the ellipsis, while the heading still says 7; exactly
        // five give no ellipsis.
        for (qsizetype i = 0; i < status.copies.size() && i < kCopiesShown; ++i)
            lines << status.copies.at(i);
        if (status.copies.size() > kCopiesShown)
            lines << QStringLiteral("……");
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace corvina
