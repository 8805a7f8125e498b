#include "gui/announce.h"

#include <QAccessible>
#include <QWidget>

namespace corvina::gui {

void announceNameChange(QWidget* widget)
{
    // A fixed accessible name hides the text; then nothing changed.
    if (!widget || !widget->accessibleName().isEmpty() || !QAccessible::isActive())
        return;
    QAccessibleEvent changed(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace corvina::gui
