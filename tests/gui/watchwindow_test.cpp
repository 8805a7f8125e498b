// The window "关注列表" driven as a person would, against the stand-in: a
// member added from the address field, everything new fetched without a
// question (its private and broken albums counted unreadable, with their
// reasons as tooltip), then a new album and added pictures found by a check
// and fetched alone, the address history untouched throughout; the buttons
// by keyboard and by their accessibility action.

#include "gui/albumarea.h"
#include "gui/albumgrid/albumgridmodel.h"
#include "gui/controls.h"
#include "gui/historycombobox.h"
#include "gui/mainwindow.h"
#include "gui/menu/mainmenu.h"
#include "gui/menu/menucommands.h"
#include "gui/screenshot.h"
#include "gui/watch/traynotice.h"
#include "gui/watch/watchlistmodel.h"
#include "gui/watch/watchlogdialog.h"
#include "gui/watch/watchscheduledialog.h"
#include "gui/watch/watchwindow.h"
#include "net/cookiejar.h"
#ifndef Q_OS_WIN
#include "notify/desktopnotifier.h"
#endif
#include "settings/programsettings.h"
#include "state/userinterface.h"
#include "support/gui/recordingdesktop.h"
#include "support/gui/windowfixture.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"
#include "support/wine.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include <memory>

using namespace corvina;
using namespace corvina::gui;

class WatchWindowTest : public QObject {
    Q_OBJECT

private:
    test::WindowFixture m_fx;
    test::RecordingDesktop* m_desktop = nullptr;

    MainWindow& open()
    {
        auto desktop = std::make_unique<test::RecordingDesktop>();
        m_desktop = desktop.get();
        return m_fx.open(std::move(desktop));
    }
    QString cell(WatchWindow& watch, int row, int column) const
    {
        const WatchListModel& model = watch.model();
        return model.data(model.index(row, column)).toString();
    }
    // The watch window of w, opened from the menu with address and the test's
    // picture folder in the main window's fields.
    WatchWindow* watchWindowOn(MainWindow& w, const QString& address)
    {
        w.findChild<HistoryComboBox*>(QStringLiteral("c1001"))->setEditText(address);
        w.findChild<HistoryComboBox*>(QStringLiteral("c1000"))->setEditText(m_fx.pics());
        w.menu().action(cmd::kWatchList)->trigger();
        return w.watchWindow();
    }
    QString memberAddress(const QString& member) const
    {
        return m_fx.server().url(QStringLiteral("photo.localhost"), QLatin1Char('/') + member);
    }
    static QPushButton* button(WatchWindow& watch, const char* name)
    {
        return watch.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Presses the button through its accessibility action, as a screen reader does.
    static void pressAccessibly(QPushButton* b)
    {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(b);
        QVERIFY(face && face->actionInterface());
        QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fx.startServer());
        // A watch run's notification goes to no desktop of the machine.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvina-test-bus");
    }
    void init() { m_fx.setUp(); }
    void cleanup() { m_fx.tearDown(); }

    void addCheckAndFetchWhatIsNew()
    {
        // Four of its albums cannot be read: a 404 and an empty photo list, a
        // friends-only and a private album.
        const QString member = QStringLiteral("ledgeroddwatchwindow");
        const QString address = m_fx.server().url(QStringLiteral("photo.localhost"), QLatin1Char('/') + member);
        QCOMPARE(
            m_fx.server().sendControl(QStringLiteral("ledger-heal?member=%1&album=700000001&picture=3").arg(member)),
            QByteArray("ok"));
        MainWindow& w = open();
        w.findChild<HistoryComboBox*>(QStringLiteral("c1001"))->setEditText(address);
        w.findChild<HistoryComboBox*>(QStringLiteral("c1000"))->setEditText(m_fx.pics());
        const int addresses = w.findChild<HistoryComboBox*>(QStringLiteral("c1001"))->count();

        QAction* item = w.menu().action(cmd::kWatchList);
        QVERIFY(item && item->text() == QStringLiteral("关注列表"));
        item->trigger();
        WatchWindow* watch = w.watchWindow();
        QVERIFY(watch && watch->isVisible());
        QCOMPARE(watch->windowTitle(), QStringLiteral("关注列表"));
        QVERIFY(!button(*watch, "watchCheck")->isEnabled()); // nothing watched yet

        button(*watch, "watchAdd")->click();
        QCOMPARE(watch->model().rowCount(), 1);
        QCOMPARE(cell(*watch, 0, WatchListModel::Address), address);
        QCOMPARE(cell(*watch, 0, WatchListModel::SaveFolder), QDir(m_fx.pics()).absolutePath() + QLatin1Char('/'));
        QCOMPARE(cell(*watch, 0, WatchListModel::Checked), QStringLiteral("未检查"));

        // Everything is new the first time; "下载新增" fetches it.
        pressAccessibly(button(*watch, "watchFetch"));
        QTRY_VERIFY_WITH_TIMEOUT(watch->isRunning(), 2000); // the press is an animated click
        QVERIFY(button(*watch, "watchStop")->isEnabled() && !button(*watch, "watchAdd")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!watch->isRunning(), 60000);
        QCOMPARE(cell(*watch, 0, WatchListModel::NewAlbums), QStringLiteral("3"));
        QCOMPARE(cell(*watch, 0, WatchListModel::NewPictures), QStringLiteral("608"));
        QCOMPARE(cell(*watch, 0, WatchListModel::UnreadableAlbums), QStringLiteral("4"));
        const WatchListModel& model = watch->model();
        const QString reasons =
            model.data(model.index(0, WatchListModel::UnreadableAlbums), Qt::ToolTipRole).toString();
        QVERIFY2(reasons.contains(QStringLiteral("私密相册：需要登录")) &&
                     reasons.contains(QStringLiteral("坏列表：服务器回答 HTTP 404")),
                 qPrintable(reasons));
        QVERIFY(m_desktop->boxes.isEmpty()); // nothing was asked
        // The album's marker is a hidden file on Windows.
        QCOMPARE(QDir(m_fx.pics() + member + QStringLiteral("/账本大")).entryList(QDir::Files | QDir::Hidden).size(),
                 601);
        QVERIFY(w.findChild<QLabel*>(QStringLiteral("watchStatus"))->text().startsWith(QStringLiteral("下载新增完毕")));

        // A new album and two added pictures: a check finds exactly those,
        // "下载新增" fetches them.
        QCOMPARE(m_fx.server().sendControl(QStringLiteral("ledger-grow?member=%1&album=700000002&count=2").arg(member)),
                 QByteArray("ok"));
        QCOMPARE(m_fx.server().sendControl(QStringLiteral("ledger-add?member=%1&count=4").arg(member)),
                 QByteArray("700000011"));
        watch->view().setFocus();
        QTest::keyClick(button(*watch, "watchCheck"), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(!watch->isRunning(), 30000);
        QCOMPARE(cell(*watch, 0, WatchListModel::NewAlbums), QStringLiteral("1"));
        QCOMPARE(cell(*watch, 0, WatchListModel::NewPictures), QStringLiteral("6"));
        QCOMPARE(cell(*watch, 0, WatchListModel::UnreadableAlbums), QStringLiteral("4"));
        QVERIFY(!QFile::exists(m_fx.pics() + member + QStringLiteral("/账本新1")));
        button(*watch, "watchFetch")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!watch->isRunning(), 30000);
        QCOMPARE(QDir(m_fx.pics() + member + QStringLiteral("/账本新1")).entryList(QDir::Files | QDir::Hidden).size(),
                 5); // and the marker
        QVERIFY(QFile::exists(m_fx.pics() + member + QStringLiteral("/账本乙/账本乙-5.jpg")));
        // The main window's buttons work again; the watch runs remembered no address.
        QVERIFY(w.control(ctl::kListButton)->isEnabled());
        QCOMPARE(w.findChild<HistoryComboBox*>(QStringLiteral("c1001"))->count(), addresses);

        // Delete in the table removes the selected member; Esc closes.
        watch->view().setFocus();
        watch->view().selectRow(0);
        QTest::keyClick(&watch->view(), Qt::Key_Delete);
        QCOMPARE(watch->model().rowCount(), 0);
        QTest::keyClick(watch, Qt::Key_Escape);
        QVERIFY(!watch->isVisible());
    }

    // "运行记录" after a fetch that met a failing picture, then "定时检查"
    // set to every day at 07:15 with notifications on problems only: the
    // systemd units go to a config folder of the test's own, and a
    // systemctl of the test's own (first in PATH) answers as no user
    // instance, so no real one is reached.
    void theRunsRecordAndTheScheduleFromTheWindow()
    {
        const QByteArray oldPath = qgetenv("PATH");
#ifndef Q_OS_WIN
        m_fx.box().write(QStringLiteral("bin/systemctl"), "#!/bin/sh\nexit 1\n");
        QFile::setPermissions(m_fx.box().file(QStringLiteral("bin/systemctl")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_CONFIG_HOME", (m_fx.box().path() + QStringLiteral("config")).toUtf8());
        qputenv("PATH", m_fx.box().file(QStringLiteral("bin")).toUtf8() + ':' + oldPath);
#endif

        const QString member = QStringLiteral("ledgerwatchwindowlog"); // 账本甲's third picture answers 404
        MainWindow& w = open();
        WatchWindow* watch = watchWindowOn(w, memberAddress(member));
        button(*watch, "watchAdd")->click();
        button(*watch, "watchFetch")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!watch->isRunning(), 60000);
#ifndef Q_OS_WIN
        // No desktop to tell: said in the status line, nothing else. (On
        // Windows the tray icon tells it, and there always is one.)
        QVERIFY2(w.findChild<QLabel*>(QStringLiteral("watchStatus"))->text().contains(QStringLiteral("未能显示通知")),
                 qPrintable(w.findChild<QLabel*>(QStringLiteral("watchStatus"))->text()));
#endif

        pressAccessibly(button(*watch, "watchLogButton"));
        QTRY_VERIFY_WITH_TIMEOUT(
            watch->findChild<WatchLogDialog*>() && watch->findChild<WatchLogDialog*>()->isVisible(), 2000);
        WatchLogDialog* log = watch->findChild<WatchLogDialog*>();
        QCOMPARE(log->list().count(), 1);
        QVERIFY2(log->list().item(0)->text().contains(
                     QStringLiteral("下载新增  完成  新图片608张，下载607张，失败：未找到1")),
                 qPrintable(log->list().item(0)->text()));
        const QString details = log->details().toPlainText();
        QVERIFY2(details.contains(QStringLiteral("完成（退出状态 3）")) &&
                     details.contains(QStringLiteral("下载失败的图片：")) &&
                     details.contains(QStringLiteral("账本甲-3.jpg：HTTP 404")),
                 qPrintable(details));
        for (QWidget* part : {static_cast<QWidget*>(&log->list()), static_cast<QWidget*>(&log->details())}) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(part);
            QVERIFY(face && !face->text(QAccessible::Name).isEmpty());
        }
        test::saveScreenshot(log, QStringLiteral("watch-log"));
        log->close();

#ifdef Q_OS_WIN
        // On Windows the dialog registers a task with the Task Scheduler: only
        // under Wine (the test run's own prefix), never on a machine of its
        // own, where the schedule's tests check the definition as text.
        if (!test::UnderWine())
            return;
        if (!test::WineTaskSchedulerRunning())
            QSKIP("Wine's Task Scheduler service did not start within a minute (seen in a new prefix on a busy "
                  "machine): the schedule part cannot run");
#endif
        QString stateBefore;
        bool acted = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<WatchScheduleDialog*>(QApplication::activeModalWidget());
            if (!dialog || acted)
                return;
            acted = true;
            stateBefore = dialog->findChild<QLabel*>(QStringLiteral("scheduleState"))->text();
            auto* daily = dialog->findChild<QRadioButton*>(QStringLiteral("scheduleDaily"));
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(daily);
            face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
            if (!daily->isChecked())
                daily->setChecked(true);
            dialog->findChild<QTimeEdit*>(QStringLiteral("scheduleTime"))->setTime(QTime(7, 15));
            auto* notify = dialog->findChild<QComboBox*>(QStringLiteral("scheduleNotify"));
            notify->setCurrentIndex(notify->findText(QStringLiteral("只在出问题时")));
            for (QWidget* control : dialog->findChildren<QWidget*>()) {
                if (!control->isVisible() || control->focusPolicy() == Qt::NoFocus)
                    continue;
                QAccessibleInterface* named = QAccessible::queryAccessibleInterface(control);
                if (named && named->role() != QAccessible::Client && named->text(QAccessible::Name).isEmpty())
                    qWarning("a control without a name: %s", qPrintable(control->objectName()));
            }
            test::saveScreenshot(dialog, QStringLiteral("watch-schedule"));
            dialog->findChild<QPushButton*>(QStringLiteral("scheduleOk"))->click();
        });
        poll.start(50);
        pressAccessibly(button(*watch, "watchScheduleButton"));
        QTRY_VERIFY_WITH_TIMEOUT(acted && !QApplication::activeModalWidget(), 10000);
        poll.stop();
        QCOMPARE(ProgramSettings::load(m_fx.box().path() + QStringLiteral("app/")).watchNotify(), NotifyWhen::Problems);
#ifdef Q_OS_WIN
        // Wine's schtasks gives up after 10 s when its RPC to the service does
        // not come through, even with the service running, and says nothing.
        const QString said = w.findChild<QLabel*>(QStringLiteral("watchStatus"))->text();
        if (said.contains(QStringLiteral("未能建立任务")) && said.trimmed().endsWith(u'：'))
            QSKIP("Wine's schtasks refused without a word (it could not reach its Task Scheduler service)");
        // Wine's schtasks has no /Query: what was there is not known, and said so.
        QVERIFY2(stateBefore.startsWith(QStringLiteral("定时检查：无法读出\n")), qPrintable(stateBefore));
        QCOMPARE(
            w.findChild<QLabel*>(QStringLiteral("watchStatus"))->text(),
            QStringLiteral(
                "定时检查：每天 07:15\n已在任务计划程序中建立任务 Corvina\\watch（仅在登录时运行，错过的运行会尽快补"
                "上）。"));
        QFile task(QDir::fromNativeSeparators(qEnvironmentVariable("WINDIR")) +
                   QStringLiteral("/system32/tasks/Corvina/watch"));
        QVERIFY(task.open(QIODevice::ReadOnly));
        QVERIFY(task.readAll().contains("<Source>Corvina watch schedule: daily 07:15</Source>"));
        task.close();
        QVERIFY(ApplyWatchSchedule(WatchSchedule::off(), ScheduledCommand{}, DefaultSchedulePlaces()).ok);
        test::saveScreenshot(watch, QStringLiteral("watch-window-windows"));
#else
        QCOMPARE(stateBefore, QStringLiteral("定时检查：关闭"));
        const QString timer =
            QString::fromUtf8(m_fx.box().read(QStringLiteral("config/systemd/user/corvina-watch.timer")));
        QVERIFY2(timer.contains(QStringLiteral("\nOnCalendar=*-*-* 07:15:00\n")), qPrintable(timer));
        const QString service =
            QString::fromUtf8(m_fx.box().read(QStringLiteral("config/systemd/user/corvina-watch.service")));
        QVERIFY2(service.contains(QStringLiteral("corvina-cli\" \"--app-folder\"")) &&
                     service.contains(QStringLiteral("\"watch\" \"run\" \"--notify\"")),
                 qPrintable(service));
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("watchStatus"))->text(),
                 QStringLiteral("定时检查：每天 07:15\nsystemd 的用户实例没有运行：定时器将在下次登录时启动。"));
        test::saveScreenshot(watch, QStringLiteral("watch-window"));
#endif

        qunsetenv("XDG_CONFIG_HOME");
        qputenv("PATH", oldPath);
    }

    // What a notice's click opens: the run's record in "运行记录". The
    // window's own run tells through the desktop's notification service
    // (Linux) or its tray icon (Windows); a scheduled run's notice comes
    // from the tray icon of a window program started for it
    // (--watch-notice), whose click starts the program on the record
    // (--watch-record, MainWindow::showWatchRecord).
    void aNoticesClickOpensTheRunsRecord()
    {
        const QString member = QStringLiteral("ledgerwatchwindowclick"); // 账本甲's third picture answers 404
        MainWindow& w = open();
        WatchWindow* watch = watchWindowOn(w, memberAddress(member));
        button(*watch, "watchAdd")->click();
        button(*watch, "watchCheck")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!watch->isRunning(), 30000);
        button(*watch, "watchFetch")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!watch->isRunning(), 60000);
        watch->showRecord(0);
        WatchLogDialog* log = watch->findChild<WatchLogDialog*>();
        QVERIFY(log);
        QCOMPARE(log->list().count(), 2);
        const qint64 fetched = log->selectedRecord(); // the newest
        log->list().setCurrentRow(1);
        const qint64 checked = log->selectedRecord();
        QVERIFY(checked > 0 && fetched > checked);
        log->close();
        watch->hide();
        // A watch window opened after those runs says what the last brought,
        // for a person whose notification went unseen.
        {
            UserInterface quiet;
            WatchWindow later(w.services(), quiet, [] { return WatchWindow::CurrentAddress{}; });
            const QString said = later.findChild<QLabel*>(QStringLiteral("watchStatus"))->text();
            QVERIFY2(said.startsWith(QStringLiteral("上次运行：")) &&
                         said.endsWith(QStringLiteral("下载新增  完成  新图片0张，下载607张，失败：未找到1")),
                     qPrintable(said));
        }

        // The window program started on a record.
        w.showWatchRecord(checked);
        QTRY_VERIFY(watch->isVisible() && log->isVisible());
        QCOMPARE(log->selectedRecord(), checked);
        QVERIFY2(log->details().toPlainText().contains(QStringLiteral("检查")),
                 qPrintable(log->details().toPlainText()));
        log->close();
        watch->hide();

        // The notice of the window's own last run, clicked.
#ifdef Q_OS_WIN
        auto* tray = watch->findChild<QSystemTrayIcon*>();
        QVERIFY(tray);
        Q_EMIT tray->messageClicked();
#else
        auto* notifier = watch->findChild<notify::DesktopNotifier*>();
        QVERIFY(notifier);
        Q_EMIT notifier->opened(fetched);
#endif
        QTRY_VERIFY(watch->isVisible() && log->isVisible());
        QCOMPARE(log->selectedRecord(), fetched);
        QVERIFY2(log->details().toPlainText().contains(QStringLiteral("账本甲-3.jpg：HTTP 404")),
                 qPrintable(log->details().toPlainText()));

        // A scheduled run's notice: its click starts the window program
        // (here one of the test's own that writes down how it was started)
        // once, on the record, whether the message or the icon was clicked.
        test::Sandbox bin;
#ifdef Q_OS_WIN
        const QString program = bin.file(QStringLiteral("corvina.exe"));
        QVERIFY(QFile::copy(QStringLiteral(CORVINA_BINARY_DIR "/bin/fake_window.exe"), program));
#else
        const QString program = bin.file(QStringLiteral("corvina"));
        QVERIFY(QFile::copy(QStringLiteral(CORVINA_BINARY_DIR "/bin/fake_window"), program));
#endif
        const QString appFolder = m_fx.box().path() + QStringLiteral("app");
        TrayNotice notice(program, appFolder, fetched, QStringLiteral("关注列表：出了问题\n1张下载失败"));
        QCOMPARE(notice.icon().toolTip(), QStringLiteral("Corvina 关注列表：关注列表：出了问题"));
        int opened = 0;
        bool started = false;
        connect(&notice, &TrayNotice::opened, this, [&](bool s) {
            ++opened;
            started = s;
        });
        Q_EMIT notice.icon().messageClicked();
        Q_EMIT notice.icon().activated(QSystemTrayIcon::Trigger);
        QCOMPARE(opened, 1);
        QVERIFY(started);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(bin.file(QStringLiteral("started.json"))), 10000);
        QStringList args;
        for (const QJsonValue& v : QJsonDocument::fromJson(bin.read(QStringLiteral("started.json"))).array())
            args << v.toString();
        QCOMPARE(args, QStringList({QStringLiteral("--app-folder"), appFolder, QStringLiteral("--watch-record"),
                                    QString::number(fetched)}));
    }

    // The watch window is no modal guard: a check goes on while the main
    // window lists another member, and neither touches the other's results
    // (the grid shows the main window's list only, the finding is the
    // watched member's).
    void aCheckGoesBesideTheWindowsOwnListRun()
    {
        const QString watched = m_fx.server().url(QStringLiteral("photo.localhost"), QStringLiteral("/demo"));
        const QString listed = m_fx.server().url(QStringLiteral("photo.localhost"), QStringLiteral("/hostonly"));
        MainWindow& w = open();
        auto* address = w.findChild<HistoryComboBox*>(QStringLiteral("c1001"));
        address->setEditText(watched);
        w.findChild<HistoryComboBox*>(QStringLiteral("c1000"))->setEditText(m_fx.pics());
        w.menu().action(cmd::kWatchList)->trigger();
        WatchWindow* watch = w.watchWindow();
        QVERIFY(watch && !watch->isModal());
        button(*watch, "watchAdd")->click();

        m_fx.server().setLatency(150);
        button(*watch, "watchCheck")->click();
        QTRY_VERIFY_WITH_TIMEOUT(watch->isRunning(), 2000);
        address->setEditText(listed);
        QVERIFY(w.control(ctl::kListButton)->isEnabled());
        QTest::mouseClick(w.control(ctl::kListButton), Qt::LeftButton);
        QVERIFY(watch->isRunning()); // both go
        QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning() && !watch->isRunning(), 60000);
        m_fx.server().setLatency(0);

        QCOMPARE(w.albumArea().model().rowCount(), 2);
        QCOMPARE(cell(*watch, 0, WatchListModel::NewAlbums), QStringLiteral("15"));
        QVERIFY(m_desktop->boxes.isEmpty());
    }

    void unreadableMemberIsShownWithItsReason()
    {
        const QString address = m_fx.server().url(QStringLiteral("photo.localhost"), QStringLiteral("/nosuchwatched"));
        MainWindow& w = open();
        WatchWindow* watch = watchWindowOn(w, address);
        QVERIFY(watch);
        button(*watch, "watchAdd")->click();
        button(*watch, "watchCheck")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!watch->isRunning(), 30000);
        QCOMPARE(cell(*watch, 0, WatchListModel::NewAlbums), QStringLiteral("无法读取"));
        const WatchListModel& model = watch->model();
        QVERIFY(model.data(model.index(0, WatchListModel::NewAlbums), Qt::ToolTipRole).toString().contains(u"404"));
        // The list run's notice went to the status line, not into a box the check would wait for.
        QVERIFY(m_desktop->boxes.isEmpty());
    }
};

QTEST_MAIN(WatchWindowTest)
#include "watchwindow_test.moc"
