#pragma once

// The album grid's thumbnails by album index: every one in its compact form
// (a small JPEG, see thumbnailcodec.h), and the pixels of the ones drawn
// lately in a cache bounded to kCacheBytes, which holds the cells on screen
// and those near them. Memory grows by a few KiB per album, not by the 53
// KiB of a thumbnail's pixels.
//
// pixmap() decodes a thumbnail that is not in the cache (a fraction of a
// millisecond) and keeps it there, dropping the ones drawn longest ago.
//
// UI thread (QPixmap).

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QPixmap>

namespace corvina::gui {

class ThumbnailStore final {
public:
    static constexpr int kCacheBytes = 16 * 1024 * 1024;

    explicit ThumbnailStore(int cacheBytes = kCacheBytes);

    // Keeps compact (ignored when empty) as albumIndex's thumbnail.
    void insert(quint32 albumIndex, QByteArray compact);
    void clear();

    bool contains(quint32 albumIndex) const { return m_compact.contains(albumIndex); }
    int size() const { return int(m_compact.size()); }
    // The album's thumbnail; null when it has none.
    QPixmap pixmap(quint32 albumIndex) const;

    // Memory held: the compact thumbnails, and the decoded ones cached.
    qint64 compactBytes() const { return m_compactBytes; }
    qint64 cachedBytes() const { return qint64(m_decoded.totalCost()) * 1024; }

private:
    QHash<quint32, QByteArray> m_compact;
    qint64 m_compactBytes = 0;
    mutable QCache<quint32, QPixmap> m_decoded; // cost in KiB
};

} // namespace corvina::gui
