#pragma once

// For the programs that drive the real window outside Qt Test (screenshots,
// benchmarks): returns once the window's start-up has ended and it is shown.

#include "gui/mainwindow.h"

#include <QApplication>

namespace corvina::test {

inline void WaitUntilStarted(gui::MainWindow& window)
{
    while (!window.isReady() || !window.isVisible())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace corvina::test
