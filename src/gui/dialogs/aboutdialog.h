#pragma once

// The About box: the program's icon, its version and a few words on what
// it does. Modal; "确定", Esc and the close box end it.

#include <QDialog>

namespace corvina::gui {

inline constexpr char16_t kVersionText[] = u"版本号：14.07.08.01";

class AboutDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutDialog)
public:
    static constexpr int kVersionLabel = 1014;
    static constexpr int kDescriptionLabel = 1015;

    explicit AboutDialog(QWidget* parent = nullptr);
};

} // namespace corvina::gui
