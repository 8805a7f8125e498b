/*
 * Decides how a URL is reached: directly, through a set proxy, or through the one the system
 * names. chosenProxy makes that choice; route adds the login and the certificate trust for an
 * exchange, while proxyFor gives the same choice with its login removed. Settings, trust, login
 * and remembered system answers share one mutex, which is released while the system is asked.
 */
#include "net/network.h"

#include "net/systemproxy.h"
#include "net/tlstrust.h"

#include <thread>

namespace corvina::net {

namespace {

// What the system's answers are kept by: the scheme and the host with its
// port (a PAC script may answer by any of them, but not by the path).
QString LookupKey(const QUrl& url)
{
    // An https URL without a port gets 443, so it shares its answer with one that names 443.
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(url.scheme() == u"https" ? 443 : 80));
}

// Whether host is on the bypass list, by libcurl's no-proxy rules: "*" is
// every host, a name is that host and every host below it.
bool Bypassed(const QString& host, const QString& bypass)
{
    const QString name = host.toLower();
    for (QString entry : NoProxyList(bypass).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.toLower();
        if (entry == u"*")
            return true;
        // With the dots gone, ".lan" matches "lan" and "nas.lan"; the dot put back below keeps
        // "vlan" out.
        while (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (!entry.isEmpty() && (name == entry || name.endsWith(QLatin1Char('.') + entry)))
            return true;
    }
    return false;
}

} // namespace

QString ProxyShownName(const QString& proxyUrl)
{
    const QUrl url(proxyUrl);
    if (url.host().isEmpty())
        return {};
    const int port = url.port();
    return port > 0 ? url.host() + QLatin1Char(':') + QString::number(port) : url.host();
}

// The trust reads m_settings because the parameter has been moved from by then, so m_settings must
// be declared before m_trust. A clock passed in must outlive the network, as the gates keep
// reading it.
Network::Network(NetworkSettings settings, ProxyLookup lookup, WaitClock* clock)
    : m_lookup(lookup ? std::move(lookup) : ProxyLookup(SystemProxyFor)), m_settings(std::move(settings)),
      m_trust(std::make_shared<TlsTrust>(m_settings.caFile)), m_clock(clock ? *clock : m_steady), m_gates(m_clock)
{
}

WaitClock::time_point SteadyWaitClock::now() const
{
    return Steady::now();
}

void SteadyWaitClock::sleepFor(duration d)
{
    std::this_thread::sleep_for(d);
}

Network::~Network() = default;

NetworkSettings Network::settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void Network::setSettings(const NetworkSettings& settings)
{
    std::lock_guard lock(m_mutex);
    // Compared before m_settings is overwritten; an unchanged caFile keeps the trust object
    // already in use.
    if (settings.caFile != m_settings.caFile)
        m_trust = std::make_shared<TlsTrust>(settings.caFile);
    m_settings = settings;
    m_systemAnswers.clear();
    // Any change of settings forgets the login, so setProxyLogin has to come after this call.
    m_loginUser.clear();
    m_loginPassword.clear();
}

void Network::newRun()
{
    std::lock_guard lock(m_mutex);
    m_systemAnswers.clear();
}

void Network::setProxyLogin(const QString& user, const QString& password)
{
    std::lock_guard lock(m_mutex);
    m_loginUser = user;
    m_loginPassword = password;
}

bool Network::hasProxyLogin() const
{
    std::lock_guard lock(m_mutex);
    return !m_loginUser.isEmpty();
}

QString Network::chosenProxy(const QUrl& url)
{
    if (url.host().isEmpty())
        return {};
    NetworkSettings settings;
    {
        std::lock_guard lock(m_mutex);
        settings = m_settings;
        if (Bypassed(url.host(), settings.bypass))
            return {};
        if (settings.mode == ProxyMode::System) {
            const auto known = m_systemAnswers.constFind(LookupKey(url));
            // An empty answer counts as known too: a host the system reaches directly is not
            // looked up again.
            if (known != m_systemAnswers.constEnd())
                return *known;
        }
    }
    switch (settings.mode) {
    case ProxyMode::None:
        return {};
    case ProxyMode::Manual:
        return settings.proxyUrl;
    case ProxyMode::System:
        break;
    }
    // Outside the lock: the platform may take a while (a PAC script).
    const QString answer = m_lookup(url);
    std::lock_guard lock(m_mutex);
    // The settings may have changed during the lookup, so the mode is read afresh. Two threads may
    // look up the same key at once; the later answer then replaces the earlier.
    if (m_settings.mode == ProxyMode::System)
        m_systemAnswers.insert(LookupKey(url), answer);
    return answer;
}

Route Network::route(const QString& address)
{
    Route route;
    const QUrl url(address);
    // Called before the lock is taken, since chosenProxy locks the same non-recursive mutex.
    const QString proxy = chosenProxy(url);
    std::lock_guard lock(m_mutex);
    route.trust = m_trust;
    if (proxy.isEmpty())
        return route;
    QUrl proxyUrl(proxy);
    // A user name within the proxy's own URL wins over the login set by setProxyLogin.
    if (proxyUrl.userName().isEmpty() && !m_loginUser.isEmpty()) {
        proxyUrl.setUserName(m_loginUser);
        proxyUrl.setPassword(m_loginPassword);
    }
    route.hasLogin = !proxyUrl.userName().isEmpty();
    // Encoded so that an "@" in the password becomes %40 and does not end the login part early.
    route.proxy = proxyUrl.toString(QUrl::FullyEncoded).toUtf8();
    route.proxyName = ProxyShownName(proxy);
    return route;
}

QString BrowserProxyFor(const NetworkSettings& settings, const QString& address)
{
    Network network(settings);
    const QString proxy = network.proxyFor(address);
    return proxy.isEmpty() ? QStringLiteral("direct://") : proxy;
}

QString Network::proxyFor(const QString& address)
{
    const QUrl url(address);
    const QString proxy = chosenProxy(url);
    if (proxy.isEmpty())
        return {};
    QUrl shown(proxy);
    shown.setUserInfo(QString());
    // The scheme is swapped for the plain one; host and port stay the same.
    if (shown.scheme() == u"socks5h")
        shown.setScheme(QStringLiteral("socks5"));
    return shown.toString(QUrl::FullyEncoded);
}

} // namespace corvina::net
