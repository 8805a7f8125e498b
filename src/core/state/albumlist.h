#pragma once

// The albums of the last album list run. Positions are album indices; grid
// rows and cells refer to albums by them. The album list thread appends
// while the UI thread reads records to show them, so access is locked and
// readers get copies.

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace corvina {

// Access flag bits of ST_PERLISTRECORD::nAccess.
enum AlbumAccess : std::int32_t { kAccessEncrypted = 1, kAccessPrivate = 2, kAccessFriends = 4 };

struct ST_PERLISTRECORD {
    QString strTitle;
    QString strPhotoListUrl; // where the picture list is read
    QString strCoverUrl;
    QString strAlbumId;
    QString strDesc;
    std::int32_t nCount = 0;   // -1: unknown
    std::int32_t nAccess = 0;  // AlbumAccess bits; negative: a number in the low 31 bits
    std::int32_t nSpareA = 0;
    std::int32_t nSpareB = 0;
    std::int32_t nIndex = 0;   // position in the album list
    std::int32_t nImage = -1;  // thumbnail index, -1 while none
};

class AlbumList final {
public:
    AlbumList() = default;
    AlbumList(const AlbumList&) = delete;
    AlbumList& operator=(const AlbumList&) = delete;

    // Appends a copy: title cleaned (fallback to a time stamp), made unique
    // with " (n)", nIndex set, nImage -1. Returns the new number of albums.
    int Append(const ST_PERLISTRECORD& record);
    void Clear();
    int size() const;
    std::optional<ST_PERLISTRECORD> at(int index) const;
    // Replaces the record at index (Show album cuts long titles; the preview sets nImage).
    void update(int index, const ST_PERLISTRECORD& record);
    QStringList titles() const;

    // Albums chosen for the current download (escape code "?6").
    std::atomic<std::uint32_t> nChosen{0};

private:
    mutable std::mutex m_mutex;
    std::vector<ST_PERLISTRECORD> m_records;
};

// "未知" for -1, else "%4u".
QString AlbumCountText(std::int32_t count);
// "%08u" of the low 31 bits for negative values, else "加密相册", "私密相册", "好友可见" or empty.
QString AlbumAccessText(std::int32_t access);

} // namespace corvina
