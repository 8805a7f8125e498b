#pragma once

// The folder src/gui: the window program's widgets: this window and its
// parts (windowparts.h), the queued side of the UserInterface (windowui.h,
// uithreadqueue.h), what the runs' phases do to the controls
// (runpresenter.h), the album area, the desktop seam tests replace
// (desktop.h); the album grid, dialogs, login, menu and watch window have
// folders of their own.
//
// The main window: the address and save-folder inputs, the album grid and
// the two run buttons. It owns the shared state of the runs and their
// controllers; the runs reach it only through WindowUi, which carries
// every notification onto the UI thread.

#include "gui/albumgrid/albumgridlayout.h"
#include "gui/desktop.h"
#include "gui/menu/menucommands.h"
#include "gui/windowparts.h"
#include "runs/downloadrun.h"
#include "settings/programsettings.h"
#include "state/userinterface.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QMimeData;
class QProgressBar;
class QPushButton;
class QTimer;

namespace corvina {
class StartupSequencer;
}

namespace corvina {
class CookieJar;
class Services;
struct ListRunInput;
class ListRunController;
class DownloadRunController;
class PreviewRunController;
} // namespace corvina

namespace corvina::gui {

class AlbumArea;
class HistoryComboBox;
class LinkLabel;
class MainMenu;
class RunPresenter;
class SplashWindow;
class WatchWindow;
class WindowUi;

class MainWindow final : public QMainWindow, public WindowParts {
    Q_OBJECT
public:
    // appFolder: the program folder (settings, INI, thumbnails). cookies:
    // the program's jar, which the window opens from the program folder,
    // hands to every run and saves when it closes; it must outlive the
    // window. desktop: message boxes, folder browser, clipboard and opening
    // of folders and pages; the window's own default when null.
    MainWindow(const QString& appFolder, CookieJar& cookies, std::unique_ptr<Desktop> desktop = nullptr,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up steps: clipboard address, save folder, settings, the
    // splash and the start-up worker, which fetches the configuration, ends
    // the start-up (the window shows), fills the site list, sets the ready
    // state and runs the update check. The window stays hidden until then.
    void initialise();
    // True once the start-up worker has set the ready state.
    bool isReady() const;

    // Start values given on the command line; they replace what the
    // start-up put into the fields and run the address handler.
    void setStartAddress(const QString& address);
    // The watch window with "运行记录" open on the run's record (a click on
    // a scheduled run's notification starts the program so).
    void showWatchRecord(qint64 record);
    void setStartSaveFolder(const QString& folder);

    Services& services() const { return *m_services; }
    // Whether the album grid is in the preview mode (any thread).
    bool previewMode() const override;
    Desktop& desktop() const override { return *m_desktop; }
    AlbumArea& albumArea() const override { return *m_albums; }
    MainMenu& menu() const { return *m_menu; }
    // The control with this number (ctl::), or null.
    QWidget* control(int number) const;

    // The entries of a history (HistoryKind), newest first.
    QStringList historyEntries(int kind) const;
    bool isListRunning() const;
    bool isDownloadRunning() const;
    bool isPreviewRunning() const;
    bool isWatchRunning() const;
    // The window "关注列表" once it was opened, else null.
    WatchWindow* watchWindow() const override;
    // Whether downloads fetch only the pictures the ledger misses ("只下载缺少的图片").
    bool missingOnly() const;
    // What downloads do with a picture already saved ("与已保存的图片相同时").
    DuplicateMode duplicates() const;

    // --- Where the core's events end (WindowUi carries them here) ----------
    RunPresenter& presenter() const override { return *m_presenter; }
    QWidget* dialogParent() override { return this; }
    void markStartupFinished() override;
    // The configuration fetch is over: the splash goes, the window shows,
    // the site list is filled and the typed address picks its site.
    void startupConfigured(const QStringList& siteNames, int selectIndex) override;
    // The start-up is over: the selected site sets up the address row.
    void startupCompleted() override;
    // A newer version is published: link 1030 shows and opens this page.
    void showUpdateLink(const QString& updatePage) override;
    void addAddressEntry(const QString& address) override;
    void setVersionLine(const QString& text) override;

Q_SIGNALS:
    // The start-up has ended and the window is shown.
    void startupEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Enter presses "获取相册" (or the focused push button); Esc closes.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    // The end of the start-up: the splash goes, the window shows.
    void endStartup();

    // The handlers of the window's controls.
    void onListButton();
    void onDownloadButton();
    // "重新下载已修改的图片": names how many files of the selected albums the
    // user changed, asks, then downloads them again (the old ones kept).
    void onRepairRequested();
    // The download run's input as the window stands: the selected albums of
    // the last list run and the settings at the press.
    DownloadRunInput windowDownloadInput() const;
    void onChooseFolder();
    void onOpenFolder();
    // "预览图" clicked; checked is the box's state after the click.
    void onPreviewBox(bool checked);
    void onAddressEdited();
    void onSiteSelected(int index);
    // A file or folder dropped on the window.
    void dropPath(const QString& path);
    // Menu commands.
    void onOptionToggled(MenuCommand command);
    // "只下载缺少的图片": flips the choice and saves it in the program settings.
    void onMissingOnlyToggled();
    // A choice of "与已保存的图片相同时": kept and saved in the program settings.
    void onDuplicatesChosen(DuplicateMode mode);
    void editDownloadParams();
    void editFileNameSettings();
    // "网络": the proxy and the certificate file, kept in the program's own
    // settings file and taken by every exchange from then on.
    void editNetwork();
    // The embedded login browser goes the way the exchanges go: Qt's
    // application proxy, set to what the network chooses for address.
    void useNetworkForLogin(const QString& address);
    void showAbout();
    // "关注列表": opens the watched members window (while no run goes).
    void showWatchList();
    void openHelp(MenuCommand command);
    void openLoginWindow(MenuCommand command);
    void offerLogin() override;
    unsigned lastDownloadFailures() const override;

    // Presses the list controller's button with input; in the preview mode
    // a fill of the covers follows the run. The one place a list run starts.
    void startListRun(const corvina::ListRunInput& input);
    // Runs then on the UI thread once idle() holds, checked by a timer.
    void whenIdle(std::function<bool()> idle, std::function<void()> then);
    // Message boxes of the settings dialogs, through the desktop seam.
    std::function<void(QWidget*, const QString&)> showMessage();
    void placeAddressCombo(bool subKindShown);
    void addSaveFolderHistory(const QString& folder);
    void waitForRunsThenClose();
    void startListRunAfterFill(const corvina::ListRunInput& input);
    // The filter's refill with keyword; after a fill that is going has
    // stopped.
    void applyFilter(const QString& keyword);
    // The drop handler: the first local file or folder of mime goes to
    // dropPath. False when mime carries none.
    bool takeDroppedFiles(const QMimeData* mime);

    std::unique_ptr<Desktop> m_desktop;
    std::unique_ptr<WindowUi> m_ui;
    std::unique_ptr<Services> m_services;
    std::unique_ptr<ListRunController> m_listRun;
    std::unique_ptr<DownloadRunController> m_downloadRun;
    std::unique_ptr<StartupSequencer> m_startup;
    QPointer<SplashWindow> m_splash;
    QString m_updatePage;
    std::unique_ptr<PreviewRunController> m_previewRun;
    std::unique_ptr<RunPresenter> m_presenter;

    QLabel* m_notice = nullptr;
    QLabel* m_status1 = nullptr;
    QLabel* m_status2 = nullptr;
    QProgressBar* m_progress = nullptr;
    QComboBox* m_site = nullptr;
    QComboBox* m_subKind = nullptr;
    HistoryComboBox* m_address = nullptr;
    QPushButton* m_listButton = nullptr;
    QPushButton* m_downloadButton = nullptr;
    HistoryComboBox* m_savePath = nullptr;
    QPushButton* m_chooseFolder = nullptr;
    QPushButton* m_openFolder = nullptr;
    AlbumArea* m_albums = nullptr;
    QLabel* m_version = nullptr;
    LinkLabel* m_updateLink = nullptr;
    MainMenu* m_menu = nullptr;
    QPointer<WatchWindow> m_watchWindow;
    bool m_listStartPending = false; // the list button waits for a fill to stop
    bool m_closing = false;
    QString m_ledgerNote; // what opening the ledger had to say
};

} // namespace corvina::gui
