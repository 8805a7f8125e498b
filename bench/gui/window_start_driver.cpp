// Times the window's start: from the start of main to the window shown and
// its start-up ended (the configuration fetched, the ledger opened).
//
//     window_start_driver APP_FOLDER
//
// Prints one line: "ready_ms <n> shown_ms <n>". Run offscreen;
// bench/ledger-scale/bench_ledger_scale.py runs it with ledgers of every size.

#include "gui/mainwindow.h"
#include "net/cookiejar.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_start_driver APP_FOLDER\n");
        return 2;
    }
    corvina::CookieJar cookies;
    corvina::gui::MainWindow window(QString::fromLocal8Bit(argv[1]), cookies);
    window.initialise();
    qint64 shown = -1;
    while (!window.isReady() || !window.isVisible()) {
        if (shown < 0 && window.isVisible())
            shown = clock.elapsed();
        if (clock.elapsed() > 60000)
            return 1;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const qint64 ready = clock.elapsed();
    std::printf("ready_ms %lld shown_ms %lld\n", static_cast<long long>(ready),
                static_cast<long long>(shown < 0 ? ready : shown));
    return 0;
}
