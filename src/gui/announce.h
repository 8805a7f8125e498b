#pragma once

// Tells assistive technology that a control's accessible name changed: the
// status lines and the album group show changing text, which is their
// accessible name, so a screen reader can read the new text out. Costs
// nothing while no assistive technology listens.

class QWidget;

namespace corvina::gui {

void announceNameChange(QWidget* widget);

} // namespace corvina::gui
