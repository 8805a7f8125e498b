/*
 * Draws the album grid's cells and proposes their sizes, in a list or a preview style chosen from
 * the model's mode on each call. The cell painters change font, pen and render hints freely
 * because paint saves and restores the painter around them; the focus frame is drawn last, on top
 * of the cell. The class adds no fields: what a cell shows comes from the style option and the
 * index, and finished preview cells are kept in the application-wide pixmap cache.
 */
#include "gui/albumgrid/albumgriddelegate.h"

#include "gui/albumgrid/albumgridmodel.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace corvina::gui {

using namespace albumgrid;

namespace {

bool isPreview(const QModelIndex& index)
{
    // An index of another model type, such as a proxy, or an invalid index gives null here and is
    // treated as a list cell.
    const auto* model = qobject_cast<const AlbumGridModel*>(index.model());
    return model && model->mode() == AlbumGridMode::Preview;
}

void paintBackground(QPainter* painter, const QStyleOptionViewItem& option)
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
}

void paintFocus(QPainter* painter, const QStyleOptionViewItem& option, const QWidget* widget)
{
    if (!option.state.testFlag(QStyle::State_HasFocus))
        return;
    QStyleOptionFocusRect focus;
    // Copies only the base part that both option types share, such as rect, state and palette. It
    // has to precede the lines below, which override some of these values.
    focus.QStyleOption::operator=(option);
    focus.rect = option.rect.adjusted(1, 1, -1, -1);
    // Some styles leave the focus rectangle out unless this state is set; setting it shows the
    // frame after a mouse click too.
    focus.state |= QStyle::State_KeyboardFocusChange;
    focus.backgroundColor =
        option.palette.color(option.state.testFlag(QStyle::State_Selected) ? QPalette::Highlight : QPalette::Base);
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
}

} // namespace

void AlbumGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    if (isPreview(index))
        paintPreviewCell(painter, option, index);
    else
        paintListCell(painter, option, index);
    painter->restore();
    paintFocus(painter, option, option.widget);
}

void AlbumGridDelegate::paintListCell(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // Painted before the test for empty text, so that a selected cell without text is still
    // highlighted.
    paintBackground(painter, option);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    const QRect textRect = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width());
    painter->drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

void AlbumGridDelegate::paintPreviewCell(QPainter* painter, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // The thumbnail is not requested for a cell without text. A missing one leaves a null pixmap,
    // which leads to the text-only branch.
    const QPixmap thumb = text.isEmpty() ? QPixmap() : index.data(Qt::DecorationRole).value<QPixmap>();
    if (thumb.isNull()) {
        paintBackground(painter, option);
        if (text.isEmpty())
            return;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->setFont(option.font);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect.adjusted(kTextMargin, 5, -kTextMargin, -5),
                          int(Qt::AlignCenter) | Qt::TextWrapAnywhere, text);
        return;
    }
    // A cell with its thumbnail is composed once (background, picture,
    // caption) and copied whole after that: the grid repaints every cell on
    // screen each time rows are added below them, many times a second while
    // the covers arrive. The key holds everything the cell shows.
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QBrush background = option.palette.brush(selected ? QPalette::Highlight : QPalette::Base);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // A replaced thumbnail has a new cacheKey and so misses the old entry. Selection enters
    // through the background colour; focus is absent because paint draws it after the copy. The
    // title is appended instead of passed to arg, so a "%1" in it is never taken for a
    // placeholder.
    const QString key = QStringLiteral("corvina-cell/%1/%2x%3/%4/%5/%6/")
                            .arg(thumb.cacheKey())
                            .arg(option.rect.width())
                            .arg(option.rect.height())
                            .arg(background.color().rgba())
                            .arg(ratio)
                            .arg(option.font.key()) +
                        text;
    QPixmap cell;
    if (!QPixmapCache::find(key, &cell)) {
        // Sized in device pixels: a 129 x 130 cell at ratio 2 needs 258 x 260. With the ratio set
        // before painting starts, the composer still works in logical coordinates.
        cell = QPixmap(option.rect.size() * ratio);
        cell.setDevicePixelRatio(ratio);
        QStyleOptionViewItem local(option);
        // Moved to the origin, since the key holds no position and the same picture may be copied
        // to any place in the grid.
        local.rect = QRect(QPoint(0, 0), option.rect.size());
        QPainter composer(&cell);
        paintThumbnailCell(&composer, local, thumb, text);
        composer.end();
        // The cache may drop entries at any time. This paint does not depend on it, as cell
        // already holds the picture, and a dropped one is composed again when next needed.
        QPixmapCache::insert(key, cell);
    }
    painter->drawPixmap(option.rect.topLeft(), cell);
}

void AlbumGridDelegate::paintThumbnailCell(QPainter* painter, const QStyleOptionViewItem& option, const QPixmap& thumb,
                                           const QString& text)
{
    paintBackground(painter, option);
    // A 129 x 130 cell leaves 113 x 120, so a normal thumbnail keeps its size. A 226 x 120 picture
    // shrinks to 113 x 60; a 60 x 60 one would grow to 113 x 113, but boundedTo holds it at 60 x
    // 60.
    const QRect area = option.rect.adjusted(kTextMargin, 5, -kTextMargin, -5);
    // Thumbnails are made at 113 x 120; anything else is fitted in.
    const QSize size = thumb.size().scaled(area.size(), Qt::KeepAspectRatio).boundedTo(thumb.size());
    QRect target(QPoint(0, 0), size);
    target.moveCenter(area.center());
    if (size == thumb.size()) {
        // The usual case: a plain copy. Drawn into a rectangle with smooth
        // scaling, even at its own size, the raster engine hands the
        // thumbnail to its thread pool and waits for it.
        painter->drawPixmap(target.topLeft(), thumb);
    } else {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(target, thumb);
    }

    const int lineHeight = option.fontMetrics.height() + 4;
    // QRect::bottom is the last row inside, hence the + 1. With a picture from 5 to 124 and a line
    // height of 20, the strip covers rows 105 to 124.
    const QRect caption(target.left(), target.bottom() + 1 - lineHeight, target.width(), lineHeight);
    // Alpha 140 of 255 lets the picture show through. The white caption relies on this strip for
    // contrast, whatever the selection colour.
    painter->fillRect(caption, QColor(0, 0, 0, 140));
    painter->setFont(option.font);
    painter->setPen(Qt::white);
    painter->drawText(caption.adjusted(3, 0, -3, 0), int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, caption.width() - 6));
}

QSize AlbumGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (isPreview(index))
        return {kThumbCellWidth, kThumbRowHeight};
    const QString text = index.data(Qt::DisplayRole).toString();
    // The full text counts here, not the shortened one that paintListCell draws. Empty text still
    // gives 16 pixels of width and a whole line of height.
    return {option.fontMetrics.horizontalAdvance(text) + 2 * kTextMargin,
            option.fontMetrics.height() + 2 * kTextMargin};
}

} // namespace corvina::gui
