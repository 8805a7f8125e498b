#pragma once

// The window's side of the core's events (UserInterface) and of the
// start-up worker's (StartupHost). Every event is queued onto the UI thread
// through the window's UiThreadQueue, so the window sees them in the order
// they were made, and ends in the part of the window that shows it: run
// phases, status lines and progress in the RunPresenter, the grid's events
// in the AlbumArea, the rest in the MainWindow. The two questions block the
// calling worker until the UI thread has answered them.

#include "gui/uithreadqueue.h"
#include "startup/startupsequencer.h"
#include "state/userinterface.h"

#include <memory>

namespace corvina::gui {

class CoverDecoder;
class WindowParts;

class WindowUi final : public UserInterface, public StartupHost {
public:
    // window: the parts that show the events; context: the QObject the
    // queue posts to (the window itself).
    WindowUi(WindowParts& window, QObject& context);
    ~WindowUi() override;

    UiThreadQueue& queue() { return m_queue; }
    // The events of a watch run: its progress, findings and notices reach
    // the watch window; its list and download runs leave the album grid,
    // the run phases and the status lines of the main window alone.
    UserInterface& watchRunUi();
    // From now on questions get their default answer without being shown,
    // and events are dropped. UI thread.
    void detach() { m_queue.detach(); }

    // UserInterface
    void runPhaseChanged(Run run, RunPhase phase) override;
    void statusChanged(StatusLine line, const QString& text) override;
    void albumListEnded(int albums) override;
    void gridReset() override;
    void thumbnailsCleared() override;
    void albumAdded(const AlbumRow& album) override;
    void gridRefreshDue() override;
    void albumLocalStates(const std::vector<AlbumLocalState>& states) override;
    bool showsAlbumLocalStates() const override { return true; }
    // Hands the cover to the cover decoder, which posts the finished
    // thumbnails to the window in batches.
    void coverFetched(int albumIndex, const QString& file, const QByteArray& bytes) override;
    void downloadProgress(int finished, int total) override;
    void watchMemberStarted(int member, int members) override;
    void watchMemberChecked(const WatchFinding& finding) override;
    void watchRunEnded() override;
    // In the progress status line.
    void ledgerNotice(const QString& text) override;
    void addressRemembered(const QString& address) override;
    void openFolder(const QString& path) override;
    void openUrl(const QString& url) override;
    Answer messageBox(const QString& text, const QString& caption, MsgButtons buttons) override;
    void requestLogin(const QString& url) override;
    std::optional<ProxyLogin> askProxyLogin(const QString& proxyName) override;
    void loginLapsed() override;

    // StartupHost
    void configurationObtained(const QStringList& siteNames, int selectIndex) override;
    void startupFinished() override;
    void showUpdateLink(const QString& updatePage) override;
    void showUpdateNotice(const QString& text) override;
    void openUpdatePage(const QString& url) override;
    void exitProgram(int code) override;
    void setVersionLine(const QString& text) override;

private:
    class WatchRunEvents;

    WindowParts& m_window;
    UiThreadQueue m_queue;
    std::unique_ptr<WatchRunEvents> m_watchEvents;
    // Last, so that its threads, which post to the queue, end first.
    std::unique_ptr<CoverDecoder> m_covers;
};

} // namespace corvina::gui
