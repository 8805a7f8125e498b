#pragma once

// What a person does to the main window, for the tests and the programs
// that drive it: press a button, follow a link with the keyboard, drop a
// file. Each goes through the widget with that control number, so a
// disabled control does nothing, as on the screen.

#include "gui/controls.h"
#include "gui/mainwindow.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>

namespace corvina::test {

// Clicks the button (or check box) with this control number.
inline void Press(gui::MainWindow& window, int control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(window.control(control)))
        button->click();
}

// Follows the link with this control number with the space key.
inline void FollowLink(gui::MainWindow& window, int control)
{
    QWidget* link = window.control(control);
    if (!link)
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(link, &press);
}

// Drops a local file or folder on the window. The event goes to the
// window's own event handler: the application delivers drop events only
// while a real drag is going.
inline void DropPath(gui::MainWindow& window, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject&>(window).event(&drop);
}

} // namespace corvina::test
