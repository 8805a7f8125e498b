#pragma once

// A link in the window's text ("导出", "筛选", ...): drawn as a link, reached
// with Tab and followed with Enter or Space as well as with the mouse.
// Assistive technology sees a link (role Link, its text as name) with a
// press action that follows it, like the keyboard does.

#include <QLabel>

namespace corvina::gui {

class LinkLabel final : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);
    QString plainText() const { return m_text; }
    // Follows the link, as a click does; nothing while it is disabled.
    void press();

Q_SIGNALS:
    void activated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    QString m_text;
};

} // namespace corvina::gui
