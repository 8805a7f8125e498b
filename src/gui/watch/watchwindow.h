#pragma once

// The folder src/gui/watch: the watched members' window (here), its table
// (watchlistmodel.h), the schedule and log dialogs and the tray notice.
//
// The window "关注列表": the watched members in a table with "添加当前地址",
// "删除", "全部检查", "下载新增" and "停止", a progress bar and a status
// line. The checks and fetches are a watch run of the core on its own
// thread; its events reach the window through the main window's queue.
// The window is not modal: a watch run keeps its lists and results to
// itself, so the main window's runs may go side by side with it.

#include "state/userinterface.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTableView;

namespace corvina {
class Services;
class WatchRunController;
struct WatchRunOutcome;
namespace notify {
class DesktopNotifier;
}
} // namespace corvina

namespace corvina::gui {

class WatchListModel;

class WatchWindow final : public QDialog {
    Q_OBJECT
public:
    // current: the address field's text and the save folder's, when
    // "添加当前地址" is pressed.
    struct CurrentAddress {
        QString address;
        QString saveFolder;
    };
    // runUi: where the watch run's events go (the main window's queue,
    // without its album grid and run phases).
    WatchWindow(Services& services, UserInterface& runUi, std::function<CurrentAddress()> current,
                QWidget* parent = nullptr);
    ~WatchWindow() override;

    // Reads the list from the ledger again.
    void reload();
    bool isRunning() const;
    // Asks a running watch run to stop; returns at once.
    void requestStop();

    WatchListModel& model() const { return *m_model; }
    QTableView& view() const { return *m_view; }

    // The watch run's events (UI thread).
    void memberStarted(int member, int members);
    void memberChecked(const WatchFinding& finding);
    void runEnded();
    void downloadProgress(int finished, int total);
    // A notice of the runs shown in the status line instead of a message box.
    void showNote(const QString& text);

    // "运行记录" opened on the run's record (the newest when 0).
    void showRecord(qint64 record);
    // "定时检查".
    void showSchedule();

    // Esc, "关闭" and the window's close button: a running run is asked to
    // stop and the window goes once it has ended.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void addCurrent();
    void removeSelected();
    void start(bool fetch);
    void updateButtons();
    void say(const QString& text);
    // The desktop notification of a watch run's end, as the setting asks.
    void tellDesktop(const WatchRunOutcome& outcome);

    Services& m_services;
    std::function<CurrentAddress()> m_current;
    std::unique_ptr<WatchRunController> m_run;
    WatchListModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_check = nullptr;
    QPushButton* m_fetch = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_log = nullptr;
    QPushButton* m_schedule = nullptr;
    notify::DesktopNotifier* m_notifier = nullptr; // Linux: the desktop's notification service
    QSystemTrayIcon* m_tray = nullptr;             // Windows: the notice from the tray, made when first needed
    qint64 m_trayRecord = 0;                       // the run the tray's last message told of
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    bool m_running = false; // a run was started and has not reported its end
    bool m_fetching = false;
    int m_found = 0;      // new pictures the current run found
    int m_fetched = 0;    // pictures the current run's fetches saved
    int m_unreadable = 0; // members the current run could not read
    bool m_closeAfterRun = false;
};

} // namespace corvina::gui
