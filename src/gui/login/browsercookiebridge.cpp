/*
 * Converts cookies between a browser's store and a CookieJar and carries changes both ways.
 * copyJarToBrowser() pushes the jar out, while the store's signals bring changes back. An added
 * cookie equal to one in the jar is dropped, which ends the echo of that push. Changes that are
 * taken set m_unsaved and start the timer that leads to saveNow().
 */
#include "login/browsercookiebridge.h"

#include "net/cookiejar.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QNetworkCookie>
#include <QUrl>
#include <QWebEngineCookieStore>

namespace corvina::gui {

namespace {
Q_LOGGING_CATEGORY(lcBridge, "corvina.login.cookies", QtWarningMsg)
}

BrowserCookieBridge::BrowserCookieBridge(QWebEngineCookieStore* store, CookieJar& jar, QObject* parent)
    : QObject(parent), m_store(store), m_jar(jar)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &BrowserCookieBridge::saveNow);
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &BrowserCookieBridge::onCookieAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &BrowserCookieBridge::onCookieRemoved);
}

BrowserCookieBridge::~BrowserCookieBridge()
{
    // The jar is held by reference and must still exist here, because a waiting change is written
    // now.
    saveNow();
}

Cookie BrowserCookieBridge::toJarCookie(const QNetworkCookie& cookie)
{
    Cookie result;
    // The browser writes a domain cookie with its leading '.', a host-only
    // cookie as the bare host name: the jar's own convention.
    result.domain = cookie.domain();
    result.path = cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path();
    result.name = QString::fromUtf8(cookie.name());
    result.value = QString::fromUtf8(cookie.value());
    result.secure = cookie.isSecure();
    result.httpOnly = cookie.isHttpOnly();
    // toBrowserCookie() reads zero or less as a session cookie, so an expiry at or before 1970 is
    // raised: -5 becomes 1 and stays a dated cookie.
    if (!cookie.isSessionCookie())
        result.expiresUnix = qMax<qint64>(1, cookie.expirationDate().toSecsSinceEpoch());
    return result;
}

QNetworkCookie BrowserCookieBridge::toBrowserCookie(const Cookie& cookie, QUrl* origin)
{
    QNetworkCookie result(cookie.name.toUtf8(), cookie.value.toUtf8());
    result.setPath(cookie.path);
    result.setSecure(cookie.secure);
    result.setHttpOnly(cookie.httpOnly);
    if (cookie.expiresUnix > 0)
        result.setExpirationDate(QDateTime::fromSecsSinceEpoch(cookie.expiresUnix));
    QString host = cookie.domain;
    // ".a.test" keeps its domain and gives the host "a.test"; a bare "a.test" leaves the domain
    // unset, so the cookie stays host-only.
    if (host.startsWith(u'.')) {
        result.setDomain(host);
        host.remove(0, 1);
    }
    if (origin) {
        *origin = QUrl();
        // The browser accepts a secure cookie only for a secure origin, hence https.
        origin->setScheme(cookie.secure ? QStringLiteral("https") : QStringLiteral("http"));
        origin->setHost(host);
        origin->setPath(QStringLiteral("/"));
    }
    return result;
}

int BrowserCookieBridge::copyJarToBrowser()
{
    // The loop walks its own list, so it does not depend on the jar staying unchanged meanwhile.
    const QList<Cookie> cookies = m_jar.cookies();
    for (const Cookie& cookie : cookies) {
        QUrl origin;
        const QNetworkCookie browserCookie = toBrowserCookie(cookie, &origin);
        m_store->setCookie(browserCookie, origin);
    }
    return static_cast<int>(cookies.size());
}

void BrowserCookieBridge::saveNow()
{
    // Only the two browser handlers set the flag; a jar change made elsewhere does not cause a
    // save here.
    if (!m_unsaved)
        return;
    m_unsaved = false;
    m_saveTimer.stop();
    if (!m_jar.save())
        qCWarning(lcBridge) << "the cookie file could not be saved";
}

void BrowserCookieBridge::onCookieAdded(const QNetworkCookie& cookie)
{
    const Cookie jarCookie = toJarCookie(cookie);
    // The browser reports the jar's own cookies back when they are handed
    // to it; those change nothing.
    if (m_jar.cookies().contains(jarCookie))
        return;
    // A refused cookie is only logged: no save is scheduled and jarChanged() is not emitted.
    if (!m_jar.addCookie(jarCookie)) {
        qCWarning(lcBridge) << "cookie not taken into the jar:" << cookie.name() << "for" << cookie.domain();
        return;
    }
    m_unsaved = true;
    // Starting again restarts the wait: changes at 0, 150 and 300 ms lead to one save at about 500
    // ms.
    m_saveTimer.start();
    Q_EMIT jarChanged();
}

void BrowserCookieBridge::onCookieRemoved(const QNetworkCookie& cookie)
{
    // Converting first gives an empty path the same "/" it got when added, so the key matches.
    // Value and expiry play no part.
    const Cookie jarCookie = toJarCookie(cookie);
    m_jar.removeCookie(jarCookie.domain, jarCookie.path, jarCookie.name);
    m_unsaved = true;
    m_saveTimer.start();
    Q_EMIT jarChanged();
}

} // namespace corvina::gui
