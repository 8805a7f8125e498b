/*
 * Keeps compact thumbnails by album index in a hash and, beside it, a cost-bounded cache of the
 * pixmaps decoded from them. insert() and clear() change both together with the byte total, while
 * pixmap() looks in the cache first and decodes the compact bytes on a miss.
 */
#include "gui/albumgrid/thumbnailstore.h"

#include "gui/albumgrid/thumbnailcodec.h"

#include <algorithm>
#include <memory>

namespace corvina::gui {

ThumbnailStore::ThumbnailStore(int cacheBytes) : m_decoded(std::max(cacheBytes / 1024, 1)) {}

void ThumbnailStore::insert(quint32 albumIndex, QByteArray compact)
{
    if (compact.isEmpty())
        return;
    // Without this, a replaced cover would go on showing the pixels of its old bytes.
    m_decoded.remove(albumIndex);
    const auto it = m_compact.constFind(albumIndex);
    if (it != m_compact.cend())
        m_compactBytes -= it->size();
    m_compactBytes += compact.size();
    m_compact.insert(albumIndex, std::move(compact));
}

void ThumbnailStore::clear()
{
    m_compact.clear();
    m_compactBytes = 0;
    m_decoded.clear();
}

QPixmap ThumbnailStore::pixmap(quint32 albumIndex) const
{
    if (const QPixmap* cached = m_decoded.object(albumIndex))
        return *cached;
    const auto it = m_compact.constFind(albumIndex);
    if (it == m_compact.cend())
        return {};
    auto decoded = std::make_unique<QPixmap>(QPixmap::fromImage(ExpandThumbnail(*it)));
    if (decoded->isNull())
        return {};
    // Copied before the insert: the cache takes ownership and deletes a pixmap at once when its
    // cost exceeds the whole budget.
    const QPixmap result = *decoded;
    // At four bytes a pixel, 113 x 120 gives 54240 / 1024 = 52 KiB.
    const qint64 kib = std::max<qint64>(1, qint64(result.width()) * result.height() * 4 / 1024);
    m_decoded.insert(albumIndex, decoded.release(), kib);
    return result;
}

} // namespace corvina::gui
