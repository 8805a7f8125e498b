#pragma once

// The folder src/gui/login: the login window with its embedded browser (Qt
// WebEngine, optional at build time): this window, the one kept window
// (loginwindowkeeper.h), the cookies between browser and jar
// (browsercookiebridge.h) and the desktop that opens it (browserdesktop.h).
//
// The login window: an address line with "打开" above an embedded browser.
// The user logs in to the photo service in it and closes it by hand; the
// browser's cookies go into the program's CookieJar as they arrive (see
// BrowserCookieBridge), so the workers' next requests carry the login.
//
// Two ways of use, both on the user interface thread:
//  - modeless from the login menu, through LoginWindowKeeper (at most one;
//    closing only hides it);
//  - modal for a worker's blocking login request: runModal() returns when
//    the user has closed the window.
//
// The browser runs on a profile of its own that keeps nothing on disk;
// each window starts with the jar's cookies.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

namespace corvina {
class CookieJar;
}

namespace corvina::gui {

class BrowserCookieBridge;

class LoginWindow final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoginWindow)
public:
    // Control numbers; each widget's objectName is "c" + its number.
    enum Control : int { kAddressEdit = 1001, kBrowser = 1025, kOpenButton = 1026 };
    // Pixels between the address line and "打开".
    static constexpr int kButtonGap = 5;

    explicit LoginWindow(CookieJar& jar, QWidget* parent = nullptr);
    ~LoginWindow() override;

    // The address opened when the window first shows. Empty: the address
    // line gets the clipboard's text and nothing opens.
    void setStartAddress(const QString& address);
    QString startAddress() const { return m_startAddress; }

    // Opens what the address line holds, read the way a browser's address
    // line reads it ("photo.localhost:8080/x" becomes an http address).
    // An empty line opens nothing.
    void openTypedAddress();

    // Runs a window without parent modally at the address (or with the
    // clipboard text when it is empty) and returns its result once the user
    // has closed it. Call on the user interface thread only; a worker
    // reaches it with a blocking queued call. owner, when given, is the
    // window it is centred over.
    static int runModal(CookieJar& jar, const QString& startAddress, QWidget* owner = nullptr);

    QLineEdit* addressEdit() const { return m_address; }
    QPushButton* openButton() const { return m_open; }
    QWebEngineView* browser() const { return m_browser; }
    BrowserCookieBridge* cookieBridge() const { return m_bridge; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeControls();
    void startUp();

    QWebEngineProfile* m_profile;
    BrowserCookieBridge* m_bridge;
    QLabel* m_label;
    QLineEdit* m_address;
    QPushButton* m_open;
    QWebEngineView* m_browser;
    QWidget* m_owner = nullptr;
    QString m_startAddress;
    bool m_started = false;
};

} // namespace corvina::gui
