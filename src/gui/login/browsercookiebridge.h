#pragma once

// Keeps an embedded browser's cookies and the program's CookieJar as one
// store. The jar is the single source of truth: its cookies are handed to
// the browser when the bridge starts, and every cookie the browser receives
// or drops is written into the jar at once, so the next request of any
// worker carries it. The jar file is saved shortly after each change.
// Lives on the user interface thread, as the browser's cookie store does.

#include <QObject>
#include <QTimer>

class QNetworkCookie;
class QUrl;
class QWebEngineCookieStore;

namespace corvina {
class CookieJar;
struct Cookie;
} // namespace corvina

namespace corvina::gui {

class BrowserCookieBridge final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BrowserCookieBridge)
public:
    // Changes from the browser come in bursts (a login sets several cookies
    // in one response); they are saved together after this quiet time.
    static constexpr int kSaveDelayMs = 200;

    BrowserCookieBridge(QWebEngineCookieStore* store, CookieJar& jar, QObject* parent = nullptr);
    // Saves a change still waiting for its save.
    ~BrowserCookieBridge() override;

    // Hands every cookie of the jar to the browser. Returns how many.
    int copyJarToBrowser();
    // Saves the jar file now when a change from the browser waits for it.
    void saveNow();

    static Cookie toJarCookie(const QNetworkCookie& cookie);
    // The browser's form of a jar cookie and the origin to set it for (a
    // host-only cookie is set without a domain, for its host's origin).
    static QNetworkCookie toBrowserCookie(const Cookie& cookie, QUrl* origin);

Q_SIGNALS:
    // A cookie from the browser was written into the jar (or removed).
    void jarChanged();

private:
    void onCookieAdded(const QNetworkCookie& cookie);
    void onCookieRemoved(const QNetworkCookie& cookie);

    QWebEngineCookieStore* m_store;
    CookieJar& m_jar;
    QTimer m_saveTimer;
    bool m_unsaved = false;
};

} // namespace corvina::gui
