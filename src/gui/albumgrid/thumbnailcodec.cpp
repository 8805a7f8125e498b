#include "gui/albumgrid/thumbnailcodec.h"

#include "gui/albumgrid/albumrow.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace corvina::gui {

namespace {

// Good enough for a 113 x 120 cell; about 3 to 6 KiB for a photo.
constexpr int kCompactQuality = 80;
// What one decode may allocate at most, a second guard behind the header
// check (Qt's own default is 256 MiB).
constexpr int kDecodeAllocationMiB = 32;

} // namespace

QByteArray MakeCompactThumbnail(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.size() <= 0 || info.size() > kMaxCoverFileBytes)
        return {};
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true); // the name ends in ".jpg" whatever the cover is
    reader.setAllocationLimit(kDecodeAllocationMiB);
    const QSize claimed = reader.size();
    if (!claimed.isValid() || claimed.isEmpty() || qint64(claimed.width()) * claimed.height() > kMaxCoverPixels)
        return {};
    // 113 x 120 whatever the cover's shape; the JPEG decoder scales while
    // decoding, other formats are scaled smoothly after it.
    reader.setScaledSize(QSize(albumgrid::kThumbWidth, albumgrid::kThumbHeight));
    QImage thumbnail = reader.read();
    if (thumbnail.isNull())
        return {};
    if (thumbnail.size() != QSize(albumgrid::kThumbWidth, albumgrid::kThumbHeight)) {
        thumbnail = thumbnail.scaled(albumgrid::kThumbWidth, albumgrid::kThumbHeight, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
    }
    // No transparency, like the 24-bit image list of the grid.
    return CompactThumbnail(thumbnail.convertToFormat(QImage::Format_RGB32));
}

QByteArray CompactThumbnail(const QImage& thumbnail)
{
    if (thumbnail.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kCompactQuality);
    if (!writer.write(thumbnail.convertToFormat(QImage::Format_RGB32)))
        return {};
    return bytes;
}

QImage ExpandThumbnail(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    return QImage::fromData(bytes, "jpeg");
}

} // namespace corvina::gui
