#include "gui/albumgrid/thumbnailcodec.h"

#include "gui/albumgrid/albumgridlayout.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

namespace corvina::gui {

namespace {

// Good enough for a 113 x 120 cell; about 3 to 6 KiB for a photo.
constexpr int kCompactQuality = 80;
// What one decode may allocate at most, a second guard behind the header
// check (Qt's own default is 256 MiB).
constexpr int kDecodeAllocationMiB = 32;

const QSize kCellSize(albumgrid::kThumbWidth, albumgrid::kThumbHeight);

// The format of a cover of the three the web uses, told by its first
// bytes; empty for anything else.
QByteArray WebFormat(const QByteArray& bytes)
{
    if (bytes.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1A\n")))
        return QByteArrayLiteral("png");
    if (bytes.startsWith(QByteArrayLiteral("GIF87a")) || bytes.startsWith(QByteArrayLiteral("GIF89a")))
        return QByteArrayLiteral("gif");
    return {};
}

// A reader of bytes: the web's formats named outright (most covers),
// anything else told by its content; the name ends in ".jpg" whatever the
// cover is.
void SetUpReader(QImageReader& reader, const QByteArray& bytes)
{
    const QByteArray format = WebFormat(bytes);
    if (!format.isEmpty())
        reader.setFormat(format);
    else
        reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(kDecodeAllocationMiB);
}

bool ClaimsTooMuch(const QSize& claimed)
{
    return !claimed.isValid() || claimed.isEmpty() || qint64(claimed.width()) * claimed.height() > kMaxCoverPixels;
}

// Decodes bytes at the cell's size, 113 x 120 whatever the picture's shape:
// the JPEG decoder scales down while it decodes, anything else is scaled
// smoothly after it. Null when the bytes hold no picture or one that is not
// decoded.
QImage DecodeAtCellSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    SetUpReader(reader, bytes);
    if (ClaimsTooMuch(reader.size()))
        return {};
    reader.setScaledSize(kCellSize);
    QImage picture = reader.read();
    if (picture.isNull())
        return {};
    if (picture.size() != kCellSize)
        picture = picture.scaled(kCellSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // No transparency, like the 24-bit image list of the grid.
    return picture.convertToFormat(QImage::Format_RGB32);
}

} // namespace

QByteArray MakeCompactThumbnail(const QString& file, const QByteArray& given)
{
    QByteArray bytes = given;
    if (bytes.isEmpty()) {
        QFile cover(file);
        if (!cover.open(QIODevice::ReadOnly))
            return {};
        const qint64 size = cover.size();
        if (size <= 0 || size > kMaxCoverFileBytes)
            return {};
        bytes = cover.read(size);
        if (bytes.size() != size)
            return {};
    }
    if (bytes.size() > kMaxCoverFileBytes)
        return {};
    if (!WebFormat(bytes).isEmpty() && bytes.size() <= kKeptCoverBytes) {
        // A small cover is its own compact form: looked at, not re-encoded.
        // It is decoded at the cell's size when its cell is first drawn.
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        SetUpReader(reader, bytes);
        const QSize claimed = reader.size();
        if (!ClaimsTooMuch(claimed) && claimed.width() <= kKeptCoverSide && claimed.height() <= kKeptCoverSide)
            return reader.read().isNull() ? QByteArray() : bytes;
    }
    return CompactThumbnail(DecodeAtCellSize(bytes));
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
    if (WebFormat(bytes).isEmpty())
        return {};
    return DecodeAtCellSize(bytes);
}

} // namespace corvina::gui
