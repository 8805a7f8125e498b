#pragma once

// A check box of the window whose accessibility action behaves like a
// click. Qt's own interface toggles the box through
// QAbstractButton::toggle(), which emits toggled() but not clicked(): a box
// whose handler listens to clicked() (as the window's do, so that the
// program can set their state without running the handler) would show a
// check mark and do nothing. Here the toggle action clicks the box, so a
// click, the keyboard (Space) and assistive technology do the same thing.

#include <QCheckBox>

namespace corvina::gui {

class CheckBox final : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString& text, QWidget* parent = nullptr);
};

} // namespace corvina::gui
