// Takes the picture of the main window that the README shows: the demo
// member listed from the stand-in service, with a few albums picked; with
// "preview" the same albums as cover thumbnails, with "search" the search
// window over the list with a found row, with "message" the stop question of
// the preview over the window (Qt's Chinese button texts, as the program
// loads them), with "ledger" the column "本地" after three albums were
// downloaded (one with failed pictures), with "busy" a download waiting for
// a picture host that answered 503 with "Retry-After: 30", with "watch" the
// window 关注列表 over it after a check of three members (one of them
// unreadable, one with albums whose photo lists a fetch could not read),
// with "ledger-readonly" a download with a ledger file that cannot be
// written (root bind-mounts it read-only): the note of the start-up, then
// the pictures it could not record, with "copies" the tool tip of "本地"
// naming the copies of an album downloaded with copies skipped.
//
//     xvfb-run -a -s "-screen 0 1280x900x24" build/bin/window_snapshot docs/screenshot-window.png
//     [preview|search|message|ledger|busy|watch|ledger-readonly|copies]

#include "gui/albumarea.h"
#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/albumgridview.h"
#include "gui/controls.h"
#include "gui/dialogs/albumsearchdialog.h"
#include "gui/mainwindow.h"
#include "gui/menu/mainmenu.h"
#include "gui/menu/menucommands.h"
#include "gui/qttranslations.h"
#include "gui/watch/watchwindow.h"
#include "ledger/ledger.h"
#include "net/cookiejar.h"
#include "support/filesystemfaults.h"
#include "support/gui/windowactions.h"
#include "support/gui/windowstart.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <memory>

using namespace corvina;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Corvina"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshot-window.png");
    const QString view = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    gui::installQtTranslations();

    test::StandinServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "window_snapshot: the stand-in did not start\n");
        return 1;
    }
    test::Sandbox box;
    const QString appFolder = test::MakeServiceAppFolder(box.path(), server);
    std::unique_ptr<test::ReadOnlyFile> readOnlyLedger;
    if (view == QStringLiteral("ledger-readonly")) {
        const QString path = appFolder + QStringLiteral("/ledger.sqlite");
        Ledger(path).open();
        readOnlyLedger = std::make_unique<test::ReadOnlyFile>(path);
    }
    CookieJar cookies;
    gui::MainWindow window(appFolder, cookies);
    window.initialise();
    test::WaitUntilStarted(window);
    QApplication::processEvents();
    window.setStartAddress(server.url(QStringLiteral("photo.localhost"), view == QStringLiteral("copies")
                                                                             ? QStringLiteral("/copies")
                                                                             : QStringLiteral("/demo")));
    window.setStartSaveFolder(QStringLiteral("/home/user/Pictures/"));
    test::Press(window, gui::ctl::kListButton);
    QElapsedTimer clock;
    clock.start();
    while ((window.isListRunning() || window.albumArea().model().rowCount() == 0) && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();

    QItemSelectionModel* selection = window.albumArea().view().selectionModel();
    if (view == QStringLiteral("preview")) {
        qobject_cast<QAbstractButton*>(window.control(1014))->click();
        while (window.isPreviewRunning() && clock.elapsed() < 40000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::processEvents();
        for (int cell : {1, 7})
            selection->select(window.albumArea().model().index(cell / 6, cell % 6), QItemSelectionModel::Select);
    } else if (view == QStringLiteral("ledger") || view == QStringLiteral("ledger-readonly")) {
        // Downloaded into the sandbox; the run reports the states at its end.
        window.setStartSaveFolder(box.path() + QStringLiteral("pics/"));
        for (int row : {0, 2, 12})
            selection->select(window.albumArea().model().index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        test::Press(window, gui::ctl::kDownloadButton);
        while (window.isDownloadRunning() && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        QApplication::processEvents();
    } else if (view == QStringLiteral("copies")) {
        // The member whose albums share pictures, downloaded with copies
        // skipped; the tool tip of 副本乙's "本地" cell names them.
        window.menu().action(cmd::kDuplicatesSkip)->trigger();
        window.setStartSaveFolder(box.path() + QStringLiteral("pics/"));
        window.albumArea().view().selectAllAlbums();
        test::Press(window, gui::ctl::kDownloadButton);
        while (window.isDownloadRunning() && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QThread::msleep(20);
        }
        gui::AlbumGridView& grid = window.albumArea().view();
        const QModelIndex cell = window.albumArea().model().index(1, gui::albumgrid::kLocalColumn);
        const QRect rect = grid.visualRect(cell);
        QToolTip::showText(grid.viewport()->mapToGlobal(rect.center()),
                           window.albumArea().model().data(cell, Qt::ToolTipRole).toString(), grid.viewport());
    } else if (view == QStringLiteral("busy")) {
        // The picture is taken while the progress line shows the wait.
        server.refuse(QStringLiteral("ph.localhost"), QStringLiteral("503"), QStringLiteral("30"));
        window.setStartSaveFolder(box.path() + QStringLiteral("pics/"));
        selection->select(window.albumArea().model().index(2, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        test::Press(window, gui::ctl::kDownloadButton);
        auto* progress = qobject_cast<QLabel*>(window.control(gui::ctl::kStatus2));
        while (progress && !progress->text().startsWith(QStringLiteral("服务器繁忙")) && clock.elapsed() < 40000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    } else if (view == QStringLiteral("watch")) {
        window.menu().action(cmd::kWatchList)->trigger();
        gui::WatchWindow* watch = window.watchWindow();
        auto add = [&](const QString& path) {
            window.setStartAddress(server.url(QStringLiteral("photo.localhost"), path));
            watch->findChild<QAbstractButton*>(QStringLiteral("watchAdd"))->click();
        };
        auto press = [&](const char* name) {
            watch->findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
            while ((watch->isRunning() ||
                    !watch->findChild<QAbstractButton*>(QStringLiteral("watchCheck"))->isEnabled()) &&
                   clock.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::AllEvents, 50);
        };
        // A member fetched once, four of its albums unreadable; then a check of all three.
        add(QStringLiteral("/ledgeroddsnapshot"));
        press("watchFetch");
        for (const char* path : {"/demo", "/gone"})
            add(QString::fromLatin1(path));
        press("watchCheck");
        QApplication::processEvents();
    } else if (view == QStringLiteral("search")) {
        test::FollowLink(window, gui::ctl::kFindLink);
        gui::AlbumSearchDialog* search = window.albumArea().searchWindow();
        qobject_cast<QLineEdit*>(search->control(gui::AlbumSearchDialog::kKeyword))->setText(QStringLiteral("相册"));
        search->findNext();
        search->findNext();
    } else {
        // A few picked albums show the selection colour.
        for (int row : {0, 2, 3})
            selection->select(window.albumArea().model().index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
    QScreen* screen = window.screen();
    if (view == QStringLiteral("message")) {
        // The picture is taken while the question is shown; then it is answered.
        QPixmap whole;
        QTimer::singleShot(500, [&whole, screen] {
            whole = screen ? screen->grabWindow(0) : QPixmap();
            if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                question->done(QMessageBox::No);
        });
        window.desktop().messageBox(&window, QStringLiteral("模式转换未完成,是否中断?"), QStringLiteral("提示"),
                                    MsgButtons::YesNo);
        if (!whole.save(out)) {
            std::fprintf(stderr, "window_snapshot: cannot write %s\n", qPrintable(out));
            return 1;
        }
        std::printf("%s\n", qPrintable(out));
        return 0;
    }
    // The whole screen for the search window, which floats beside the window.
    const QPixmap shot =
        !screen ? QPixmap()
        : view == QStringLiteral("search") || view == QStringLiteral("watch") || view == QStringLiteral("copies")
            ? screen->grabWindow(0)
            : screen->grabWindow(window.winId());
    const QPixmap picture = shot.isNull() || shot.width() < 100 ? window.grab() : shot;
    if (!picture.save(out)) {
        std::fprintf(stderr, "window_snapshot: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
