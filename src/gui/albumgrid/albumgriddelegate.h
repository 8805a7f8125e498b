#pragma once

// Paints the album grid's cells: list cells as single-line text inside the
// grid's 8-pixel margins; preview cells as the thumbnail with the "%d.%s"
// caption over its lower edge (or the caption alone while the album has no
// thumbnail). Selected cells take the palette's highlight colours, which the
// view sets to the grid's selection colour with black text. A preview cell
// with its thumbnail is composed once into a pixmap kept in QPixmapCache
// and copied from there.

#include <QStyledItemDelegate>

namespace corvina::gui {

class AlbumGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlbumGridDelegate)
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintListCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintPreviewCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // A preview cell with its thumbnail, into option.rect.
    static void paintThumbnailCell(QPainter* painter, const QStyleOptionViewItem& option, const QPixmap& thumb,
                                   const QString& text);
};

} // namespace corvina::gui
