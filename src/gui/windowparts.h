#pragma once

// What WindowUi needs of the main window: the parts that show the core's
// events and the few things the window does itself. MainWindow owns its
// WindowUi and implements this; WindowUi knows the window only through it.
// Every member is called on the UI thread, except markStartupFinished.

#include <QString>
#include <QStringList>

class QWidget;

namespace corvina::gui {

class AlbumArea;
class Desktop;
class RunPresenter;
class WatchWindow;

class WindowParts {
public:
    // The parent of message boxes and the login window.
    virtual QWidget* dialogParent() = 0;
    virtual RunPresenter& presenter() const = 0;
    virtual AlbumArea& albumArea() const = 0;
    virtual Desktop& desktop() const = 0;
    // The watch list window, when it has been opened.
    virtual WatchWindow* watchWindow() const = 0;
    // Whether the album grid is in the preview mode (any thread).
    virtual bool previewMode() const = 0;
    // Start-up is over: the list button works from now on (any thread).
    virtual void markStartupFinished() = 0;
    virtual void startupConfigured(const QStringList& siteNames, int selectIndex) = 0;
    virtual void startupCompleted() = 0;
    virtual void showUpdateLink(const QString& updatePage) = 0;
    virtual void addAddressEntry(const QString& address) = 0;
    virtual void setVersionLine(const QString& text) = 0;
    // The login lapsed (the text is on the status line): offers "<登录>".
    virtual void offerLogin() {}
    // How many pictures the download that just ended could not fetch
    // (its result is handed over before it reports Idle).
    virtual unsigned lastDownloadFailures() const { return 0; }

protected:
    ~WindowParts() = default;
};

} // namespace corvina::gui
