/*
 * Supplies a message function that captures nothing and blocks in exec() until the user closes the
 * box.
 */
#include "gui/dialogs/showmessage.h"

#include <QApplication>
#include <QMessageBox>

namespace corvina::gui {

ShowMessage DefaultShowMessage()
{
    return [](QWidget* parent, const QString& text) {
        QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok,
                        parent);
        box.exec();
    };
}

} // namespace corvina::gui
