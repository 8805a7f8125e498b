#pragma once

// The albums of the last album list run. Positions are album indices; grid
// rows and cells refer to albums by them. The album list thread appends
// while the UI thread reads records to show them, so access is locked and
// readers get copies.

#include "state/userinterface.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace corvina {

// Access flag bits of AlbumRecord::access.
enum AlbumAccess : std::int32_t { kAccessEncrypted = 1, kAccessPrivate = 2, kAccessFriends = 4 };

struct AlbumRecord {
    QString title;
    QString photoListUrl; // where the picture list is read
    QString coverUrl;
    QString albumId;
    QString description;
    std::int32_t count = 0;  // -1: unknown
    std::int32_t access = 0; // AlbumAccess bits; negative: a number in the low 31 bits
    std::int32_t spareA = 0;
    std::int32_t spareB = 0;
    std::int32_t index = 0; // position in the album list
};

class AlbumList final {
public:
    AlbumList() = default;
    AlbumList(const AlbumList&) = delete;
    AlbumList& operator=(const AlbumList&) = delete;

    // Appends a copy: title cleaned (fallback to a time stamp), made unique
    // with " (n)", index set. Returns the new number of albums,
    // or -1 when the copy could not be allocated (nothing is added).
    int append(const AlbumRecord& record);
    void clear();
    int size() const;
    std::optional<AlbumRecord> at(int index) const;
    // Copies of every record, taken under one lock.
    std::vector<AlbumRecord> records() const;
    // Cuts the title of the album at index to maxUnits UTF-16 units (the
    // grid shows at most 80, and downloads use the stored, cut title). When
    // the cut title equals another album's title it is made unique again
    // with " (n)", shortened so the result still fits maxUnits; otherwise
    // two albums would share one download folder. Returns false for a bad
    // index.
    bool cutTitle(int index, int maxUnits);
    QStringList titles() const;

private:
    // Expects m_mutex held. The first "%s (%u)" candidate no album has.
    QString uniqueTitleLocked(const QString& title, int maxUnits);
    void renameLocked(int index, const QString& title);

    mutable std::mutex m_mutex;
    std::vector<AlbumRecord> m_records;
    // Every stored title, for constant-time uniqueness tests.
    QHash<QString, int> m_titleCount;
    // Per base title, the lowest candidate number that may still be free.
    // Titles only ever join the list between two Clear calls, so numbers
    // found taken stay taken; a rename resets the memo.
    QHash<QString, std::uint32_t> m_nextCandidate;
};

inline constexpr int kShownTitleUnits = 80;

// "未知" for -1, else "%4u".
QString AlbumCountText(std::int32_t count);
// "%08u" of the low 31 bits for negative values, else "加密相册", "私密相册", "好友可见" or empty.
QString AlbumAccessText(std::int32_t access);

// Add album: appends a copy of a filled working record (title cleaned and
// made unique), cuts the stored title to the kShownTitleUnits the grid
// shows (later downloads use the cut title) and then tells ui albumAdded
// with everything the grid shows for it. When the copy cannot be made it
// says "内存分配失败" and adds nothing. On the album list thread.
void AddListedAlbum(AlbumList& albums, const AlbumRecord& record, UserInterface& ui);

// Everything the grid shows of the album stored at index, with the count
// and access texts made: the one place an AlbumRow is built.
AlbumRow ShownAlbumRow(int index, const AlbumRecord& record);

} // namespace corvina
