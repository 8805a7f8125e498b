#include "state/albumlist.h"

#include "text/safefilename.h"

#include <new>

namespace corvina {

namespace {

// A negative maxUnits means no limit. Otherwise the base gives way to the suffix: with a limit of
// 80, an 80-unit base keeps 76 units before " (1)".
QString candidate(const QString& base, std::uint32_t number, int maxUnits)
{
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    if (maxUnits < 0 || base.size() + suffix.size() <= maxUnits)
        return base + suffix;
    return base.left(std::max<qsizetype>(0, maxUnits - suffix.size())) + suffix;
}

} // namespace

int AlbumList::append(const AlbumRecord& record)
{
    try {
        AlbumRecord copy;
        copy.title = record.title;
        copy.photoListUrl = record.photoListUrl;
        copy.coverUrl = record.coverUrl;
        copy.albumId = record.albumId;
        copy.description = record.description;
        copy.count = record.count;
        copy.access = record.access;
        copy.spareA = record.spareA;
        copy.spareB = record.spareB;
        // An empty title, or one of 1000 units or more, becomes the time stamp.
        MakeSafeFileName(copy.title, kNoNameIndex, true);

        // Cleaning has to come before the uniqueness test, because it can make two different
        // titles equal. Test and insertion share one lock, so no other thread can take the title
        // in between.
        std::lock_guard lock(m_mutex);
        if (m_titleCount.contains(copy.title))
            copy.title = uniqueTitleLocked(copy.title, -1);
        copy.index = static_cast<std::int32_t>(m_records.size());
        m_records.push_back(std::move(copy));
        // The title is read from the stored record because copy has been moved from.
        ++m_titleCount[m_records.back().title];
        return static_cast<int>(m_records.size());
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// With "A" in the list, a second "A" becomes "A (1)" and a third starts at 2 and becomes "A (2)".
// If an album already has that name, the loop goes on to "A (3)".
QString AlbumList::uniqueTitleLocked(const QString& title, int maxUnits)
{
    std::uint32_t number = m_nextCandidate.value(title, 1);
    QString name = candidate(title, number, maxUnits);
    while (m_titleCount.contains(name))
        name = candidate(title, ++number, maxUnits);
    m_nextCandidate.insert(title, number + 1);
    return name;
}

void AlbumList::renameLocked(int index, const QString& title)
{
    QString& stored = m_records[static_cast<std::size_t>(index)].title;
    if (stored == title)
        return;
    auto it = m_titleCount.find(stored);
    // The entry must go at zero, since the uniqueness tests ask whether the key exists, not how
    // high its count is.
    if (it != m_titleCount.end() && --it.value() <= 0)
        m_titleCount.erase(it);
    stored = title;
    ++m_titleCount[stored];
    // A title left the list, so a number found taken may be free again.
    m_nextCandidate.clear();
}

void AlbumList::clear()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
    m_titleCount.clear();
    m_nextCandidate.clear();
}

int AlbumList::size() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_records.size());
}

std::optional<AlbumRecord> AlbumList::at(int index) const
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= m_records.size())
        return std::nullopt;
    return m_records[static_cast<std::size_t>(index)];
}

std::vector<AlbumRecord> AlbumList::records() const
{
    std::lock_guard lock(m_mutex);
    return m_records;
}

bool AlbumList::cutTitle(int index, int maxUnits)
{
    std::lock_guard lock(m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= m_records.size() || maxUnits < 0)
        return false;
    const QString& title = m_records[static_cast<std::size_t>(index)].title;
    if (title.size() <= maxUnits)
        return true;
    // title refers to the stored text, which the next step empties, so the cut copy is made first.
    QString cut = title.left(maxUnits);
    renameLocked(index, QString()); // take the long title out before testing the cut one
    if (m_titleCount.contains(cut))
        cut = uniqueTitleLocked(cut, maxUnits);
    renameLocked(index, cut);
    return true;
}

QStringList AlbumList::titles() const
{
    std::lock_guard lock(m_mutex);
    QStringList out;
    out.reserve(static_cast<qsizetype>(m_records.size()));
    for (const AlbumRecord& r : m_records)
        out << r.title;
    return out;
}

QString AlbumCountText(std::int32_t count)
{
    if (count == -1)
        return QStringLiteral("未知");
    // Padded to four places, so 12 becomes two blanks and "12".
    return QString::asprintf("%4u", static_cast<unsigned>(count));
}

QString AlbumAccessText(std::int32_t access)
{
    // Tested before the flags, because a negative value holds a number in its low bits:
    // -2147483643 is 0x80000005 and gives "00000005".
    if (access < 0)
        return QString::asprintf("%08u", static_cast<unsigned>(access) & 0x7FFFFFFFu);
    // The first matching flag decides, so 3 (encrypted and private) shows the encrypted text.
    if (access & kAccessEncrypted)
        return QStringLiteral("加密相册");
    if (access & kAccessPrivate)
        return QStringLiteral("私密相册");
    if (access & kAccessFriends)
        return QStringLiteral("好友可见");
    return {};
}

AlbumRow ShownAlbumRow(int index, const AlbumRecord& record)
{
    AlbumRow row;
    row.albumIndex = static_cast<std::uint32_t>(index);
    row.title = record.title;
    row.countText = AlbumCountText(record.count);
    row.accessText = AlbumAccessText(record.access);
    row.coverUrl = record.coverUrl;
    return row;
}

void AddListedAlbum(AlbumList& albums, const AlbumRecord& record, UserInterface& ui)
{
    const int count = albums.append(record);
    if (count <= 0) {
        ui.messageBox(QStringLiteral("内存分配失败"), QString(), MsgButtons::Ok);
        return;
    }
    // Taken from the count append returned, not from a new size() call, which could already
    // include a later album.
    const int index = count - 1;
    // The grid shows at most 80 units of a title and the cut is kept: the
    // download run names the album folder after the stored title.
    albums.cutTitle(index, kShownTitleUnits);
    // Read back because cleaning, numbering and cutting may have changed the title; record still
    // has the old one. If the list was cleared meanwhile, no row is reported.
    if (const std::optional<AlbumRecord> stored = albums.at(index))
        ui.albumAdded(ShownAlbumRow(index, *stored));
}

} // namespace corvina
