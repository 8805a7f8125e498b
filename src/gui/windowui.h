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

#include "state/userinterface.h"

#include <atomic>

namespace corvina::gui {

class MainWindow;

class WindowUi final : public UserInterface {
public:
    explicit WindowUi(MainWindow& window);

    // From now on questions get their default answer without being shown,
    // and notifications are dropped. UI thread.
    void detach();
    bool isDetached() const { return m_detached.load(); }

    void setControlText(int control, const QString& text) override;
    void setControlEnabled(int control, bool enabled) override;
    void setControlVisible(int control, bool visible) override;
    void setControlChecked(int control, bool checked) override;
    void addComboEntry(int control, const QString& text) override;
    void resetAlbumGrid() override;
    void clearThumbnails() override;
    void albumAdded(const corvina::AlbumRow& album) override;
    void refreshAlbumGrid() override;
    // Decodes and scales the cover here, on the fetching worker, and posts
    // only the finished thumbnail to the window.
    void coverFetched(int albumIndex, const QString& file) override;
    void openFolder(const QString& path) override;
    void openUrl(const QString& url) override;
    void poolFinished(int seconds, int pictures) override;
    void downloadProgress(int finished, int total) override;

    int messageBox(const QString& text, const QString& caption, MsgButtons buttons) override;
    int requestLogin(const QString& url) override;

private:
    template <typename F> void post(F&& change);
    template <typename F> int ask(F&& question, int fallback);

    MainWindow& m_window;
    std::atomic<bool> m_detached{false};
};

} // namespace corvina::gui
