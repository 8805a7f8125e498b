/*
 * Lays a right-aligned row of widgets over the group box's top edge. The row is a child outside
 * any layout of the box, so it is placed by hand after each added widget and each resize.
 */
#include "gui/albumgroupbox.h"

#include <QHBoxLayout>
#include <QResizeEvent>

namespace corvina::gui {

AlbumGroupBox::AlbumGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), m_edge(new QWidget(this)), m_edgeLayout(new QHBoxLayout(m_edge))
{
    m_edge->setAutoFillBackground(true);
    m_edgeLayout->setContentsMargins(4, 0, 4, 0);
    m_edgeLayout->setSpacing(10);
}

void AlbumGroupBox::addEdgeWidget(QWidget* widget)
{
    m_edgeLayout->addWidget(widget);
    placeEdgeBar();
}

void AlbumGroupBox::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    placeEdgeBar();
}

void AlbumGroupBox::placeEdgeBar()
{
    const QSize hint = m_edge->sizeHint();
    const int right = width() - 10;
    // A box 500 wide and a hint of 200 start the row at 290; a row too wide for the box starts at
    // 0.
    m_edge->setGeometry(std::max(0, right - hint.width()), 0, hint.width(), hint.height());
    m_edge->raise();
}

} // namespace corvina::gui
