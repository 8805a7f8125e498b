#include "gui/linklabel.h"

#include <QKeyEvent>

namespace corvina::gui {

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(parent), m_text(text)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QLabel::linkActivated, this, [this] {
        if (isEnabled())
            Q_EMIT activated();
    });
    render();
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        if (isEnabled())
            Q_EMIT activated();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        render();
}

void LinkLabel::render()
{
    // A disabled link is shown as plain grey text, as a disabled link control is.
    if (isEnabled())
        setText(QStringLiteral("<a href=\"#\">%1</a>").arg(m_text.toHtmlEscaped()));
    else
        setText(m_text.toHtmlEscaped());
}

} // namespace corvina::gui
