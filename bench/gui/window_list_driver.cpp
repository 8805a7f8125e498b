// Times the album list run in the window: from the press of "获取相册" to
// the last album row shown, and the longest time the UI thread did not
// process events meanwhile (a 1 ms heartbeat timer measures the gaps).
//
//     window_list_driver APP_FOLDER ADDRESS EXPECTED_ROWS
//
// Prints one line: "window_ms <n> stall_ms <n> rows <n>". Run offscreen;
// scripts/bench-window.sh runs it beside corvina-cli list.

#include "gui/albumarea.h"
#include "gui/albumgrid/albumgridmodel.h"
#include "gui/controls.h"
#include "gui/mainwindow.h"
#include "net/cookiejar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: window_list_driver APP_FOLDER ADDRESS EXPECTED_ROWS\n");
        return 2;
    }
    const QString appFolder = QString::fromLocal8Bit(argv[1]);
    const QString address = QString::fromLocal8Bit(argv[2]);
    const int expected = QString::fromLocal8Bit(argv[3]).toInt();

    corvina::CookieJar cookies;
    corvina::gui::MainWindow window(appFolder, cookies);
    window.initialise();
    while (!window.isReady() || !window.isVisible())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
    window.setStartAddress(address);

    QElapsedTimer beat;
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { longestGap = std::max(longestGap, beat.restart()); });

    QElapsedTimer clock;
    int exitCode = 0;
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        const bool finished = !window.isListRunning() && window.albumArea().model().rowCount() >= expected;
        if (finished || clock.elapsed() > 120000) {
            const qint64 elapsed = clock.elapsed();
            std::printf("window_ms %lld stall_ms %lld rows %d\n", static_cast<long long>(elapsed),
                        static_cast<long long>(longestGap), window.albumArea().model().rowCount());
            exitCode = finished ? 0 : 1;
            QApplication::quit();
        }
    });

    QTimer::singleShot(0, [&] {
        beat.start();
        heartbeat.start(1);
        done.start(1);
        clock.start();
        qobject_cast<QAbstractButton*>(window.control(corvina::gui::ctl::kListButton))->click();
    });
    QApplication::exec();
    return exitCode;
}
