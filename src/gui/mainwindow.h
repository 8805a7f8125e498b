#pragma once

#include <QMainWindow>

namespace corvina::gui {

// The main window. For now it carries the product title only; the album
// grid, the inputs and the menus arrive with the runs that drive them.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};

} // namespace corvina::gui
