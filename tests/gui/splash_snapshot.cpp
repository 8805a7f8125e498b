// Not a test: writes a picture of the start-up splash as the main window
// sets it up, to look at. Usage: splash_snapshot OUT.png [--show MS]
// With --show the splash is also shown for MS milliseconds (for a
// screenshot of the shaped window under a virtual X server).
#include "gui/splashwindow.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    auto* splash = new corvina::gui::SplashWindow(corvina::gui::SplashWindow::defaultText());
    splash->setPicture(corvina::gui::SplashWindow::builtInPicture());
    splash->setTextRect(corvina::gui::SplashWindow::mainTextRect());
    splash->setTextColour(Qt::white);
    splash->setTextFlags(Qt::AlignVCenter | Qt::TextWordWrap);
    if (!splash->grab().save(args.at(1)))
        return 1;
    if (args.size() >= 4 && args.at(2) == QLatin1String("--show")) {
        splash->showSplash();
        QTimer::singleShot(args.at(3).toInt(), &app, &QApplication::quit);
        return app.exec();
    }
    delete splash;
    return 0;
}
