#include "gui/mainwindow.h"

namespace corvina::gui {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Corvina"));
    resize(940, 640);
}

} // namespace corvina::gui
