#pragma once

// The window's side of the runs' UI interface. Every notification from a
// worker is queued onto the UI thread, addressed to the window, so the
// window sees them in the order they were made. The two questions block
// the calling worker until the UI thread has answered them; on the UI
// thread itself they are answered directly.
//
// A worker waiting for an answer never holds up the window's end: once the
// window is closing or gone (detach), pending and later questions are
// answered at once with "no", so joining the runs cannot deadlock.

#include "startup/startupsequencer.h"
#include "state/userinterface.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace corvina::gui {

class MainWindow;

// It also carries the start-up worker's steps (StartupHost) the same way.
class WindowUi final : public UserInterface, public StartupHost {
public:
    explicit WindowUi(MainWindow& window);

    // From now on questions get their default answer without being shown,
    // and notifications are dropped. UI thread.
    void detach();
    bool isDetached() const { return m_detached->load(); }

    void runPhaseChanged(Run run, RunPhase phase) override;
    void statusChanged(StatusLine line, const QString& text) override;
    void albumListEnded(int albums) override;
    void gridReset() override;
    void thumbnailsCleared() override;
    void albumAdded(const corvina::AlbumRow& album) override;
    void gridRefreshDue() override;
    void albumLocalStates(const std::vector<AlbumLocalState>& states) override;
    // Decodes and scales the cover here, on the fetching worker, and posts
    // only the finished thumbnail to the window.
    void coverFetched(int albumIndex, const QString& file) override;
    void downloadProgress(int finished, int total) override;
    void addressRemembered(const QString& address) override;
    void openFolder(const QString& path) override;
    void openUrl(const QString& url) override;

    int messageBox(const QString& text, const QString& caption, MsgButtons buttons) override;
    int requestLogin(const QString& url) override;

    // StartupHost
    void endStartup() override;
    void fillSiteCombo(const QStringList& names, int selectIndex) override;
    void runAddressEditHandler() override;
    void setReady() override;
    void runSiteSelectionHandler() override;
    void showUpdateLink(const QString& updatePage) override;
    void showUpdateNotice(const QString& text) override;
    void openUpdatePage(const QString& url) override;
    void exitProgram(int code) override;
    void setVersionLine(const QString& text) override;

    using Change = std::function<void(MainWindow&)>;
    // Queues a change of the window behind every notification queued so
    // far: the window's own follow-up to a button operation keeps its place
    // after what that operation reported. Any thread.
    void post(Change change);

private:
    // Carries out queued changes on the UI thread for at most one time
    // slice, then lets the event loop run (paint, input, timers) and goes on
    // with the rest in a later turn.
    void drain();
    template <typename F> int ask(F&& question, int fallback);

    MainWindow& m_window;
    // Shared with the workers waiting for an answer: one that wakes after
    // the window (and this object) is gone reads its own reference.
    std::shared_ptr<std::atomic<bool>> m_detached = std::make_shared<std::atomic<bool>>(false);
    std::mutex m_queueMutex;
    std::deque<Change> m_queue; // guarded by m_queueMutex
    bool m_drainPosted = false; // guarded by m_queueMutex
};

} // namespace corvina::gui
