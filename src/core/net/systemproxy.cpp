#include "net/systemproxy.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>

#ifdef Q_OS_WIN
#include <QHostAddress>
#include <QSettings>

#include <windows.h>

#include <winhttp.h>
#endif
#ifdef Q_OS_LINUX
#include <atomic>

#include <dlfcn.h>
#include <link.h>
#endif

namespace corvina::net {

namespace {

#ifdef Q_OS_LINUX
// libproxy loads its modules when first asked: for a PAC script the webkit
// runner and JavaScriptCore, which leaves a thread-specific destructor in
// Qt's libproxy thread. When Qt frees libproxy's factory at exit, libproxy
// unloads the modules, and that thread's end then calls into unmapped code
// (the process ended with SIGSEGV after its work, with Debian's libproxy
// 0.4.18). Whatever was loaded by the time the platform answered stays
// loaded to the end, so the destructor still has its code.
void KeepLoadedLibraries()
{
    static std::atomic<int> pinned{0};
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info*, size_t, void* n) {
            ++*static_cast<int*>(n);
            return 0;
        },
        &count);
    if (pinned.exchange(count) == count)
        return;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE); // the reference is never dropped
            return 0;
        },
        nullptr);
}
#endif

#ifdef Q_OS_WIN
// Whether text matches pattern, '*' standing for any run of characters,
// compared without case.
bool WildcardMatch(QStringView text, QStringView pattern)
{
    // The last '*' seen and where the text stood then: a mismatch after it
    // lets that '*' take one more character.
    qsizetype t = 0;
    qsizetype p = 0;
    qsizetype star = -1;
    qsizetype resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p].toCaseFolded() == text[t].toCaseFolded()) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// Whether host is on Internet Settings' ProxyOverride list: entries split
// by ';' (or blanks), '*' a wildcard, "<local>" every name without a dot;
// compared without case. No QRegularExpression here: this runs on the
// download's worker threads, and with MinGW's runtime the JIT stack Qt
// keeps per thread crashes the process when such a thread ends.
bool Overridden(const QString& host, const QString& list)
{
    QString separated = list;
    for (QChar& c : separated)
        if (c.isSpace())
            c = u';';
    for (const QString& entry : separated.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (entry.compare(u"<local>", Qt::CaseInsensitive) == 0) {
            if (!host.contains(QLatin1Char('.')))
                return true;
            continue;
        }
        if (WildcardMatch(host, entry))
            return true;
    }
    return false;
}

// "host:port" as a proxy address of scheme.
QString ProxyAddress(QString server, const QString& scheme)
{
    server = server.trimmed();
    if (const qsizetype at = server.indexOf(QStringLiteral("://")); at >= 0)
        server = server.mid(at + 3);
    if (server.isEmpty())
        return {};
    const QUrl out(scheme + QStringLiteral("://") + server);
    return out.isValid() && !out.host().isEmpty() ? out.toString(QUrl::FullyEncoded) : QString();
}

// The proxy a server list names for url: "host:port" for every scheme, or
// "http=host:port;https=host:port;socks=host:port" (the address's own
// scheme first, then a SOCKS server for everything).
QString ProxyFromServerList(const QString& list, const QUrl& url)
{
    const QString server = list.trimmed();
    if (!server.contains(QLatin1Char('=')))
        return ProxyAddress(server.section(QLatin1Char(';'), 0, 0), QStringLiteral("http"));
    QString socks;
    for (const QString& part : server.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString kind = part.section(QLatin1Char('='), 0, 0).trimmed().toLower();
        const QString address = part.section(QLatin1Char('='), 1);
        if (kind == url.scheme().toLower())
            return ProxyAddress(address, QStringLiteral("http"));
        if (kind == u"socks")
            socks = ProxyAddress(address, QStringLiteral("socks4a"));
    }
    return socks;
}

const QString kInternetSettings =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");

// The user's proxy as Internet Settings' own values give it (ProxyEnable,
// ProxyServer, ProxyOverride), the way WinINet's preconfigured mode reads
// them. WinHTTP reads only the binary DefaultConnectionSettings beside
// them: a proxy set through the values alone (a group policy, a script,
// Wine's registry) would otherwise go unseen.
QString InternetSettingsProxy(const QUrl& url)
{
    const QSettings values(kInternetSettings, QSettings::NativeFormat);
    if (values.value(QStringLiteral("ProxyEnable")).toInt() != 1)
        return {};
    if (Overridden(url.host(), values.value(QStringLiteral("ProxyOverride")).toString()))
        return {};
    return ProxyFromServerList(values.value(QStringLiteral("ProxyServer")).toString(), url);
}

// What an automatic configuration script (scriptUrl, or the one WPAD finds
// when autoDetect) names for url, asked through WinHTTP. Empty: direct, or
// no script answered.
QString ScriptProxy(const QUrl& url, bool autoDetect, const QString& scriptUrl)
{
    if (!autoDetect && scriptUrl.isEmpty())
        return {};
    HINTERNET session =
        WinHttpOpen(L"Corvina", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session)
        return {};
    // The script's fetch and run are bounded like an exchange's start.
    WinHttpSetTimeouts(session, 5000, 5000, 5000, 5000);
    WINHTTP_AUTOPROXY_OPTIONS options{};
    const std::wstring script = scriptUrl.toStdWString();
    if (!scriptUrl.isEmpty()) {
        options.dwFlags = WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = script.c_str();
    } else {
        options.dwFlags = WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    const std::wstring target = url.toString(QUrl::FullyEncoded).toStdWString();
    QString out;
    if (WinHttpGetProxyForUrl(session, target.c_str(), &options, &info)) {
        if (info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && info.lpszProxy) {
            // "host:port" or "host:port;host2:port": the first.
            const QString first = QString::fromWCharArray(info.lpszProxy).section(QLatin1Char(';'), 0, 0);
            out = ProxyAddress(first.section(QLatin1Char(' '), 0, 0), QStringLiteral("http"));
        }
        if (info.lpszProxy)
            GlobalFree(info.lpszProxy);
        if (info.lpszProxyBypass)
            GlobalFree(info.lpszProxyBypass);
    }
    WinHttpCloseHandle(session);
    return out;
}

// The user's settings as WinHTTP reads them (automatic detection, the
// script, the manual server and its bypass list), the reading Qt's system
// factory makes on Windows. Asked here rather than through Qt: Qt matches
// the bypass list with QRegularExpression on the asking thread, and the
// download's workers ask (see Overridden). Empty: none named, or direct.
QString WinHttpUserProxy(const QUrl& url)
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config))
        return {};
    const auto text = [](LPWSTR value) { return value ? QString::fromWCharArray(value) : QString(); };
    const QString script = text(config.lpszAutoConfigUrl);
    const QString servers = text(config.lpszProxy);
    const QString bypass = text(config.lpszProxyBypass);
    for (LPWSTR value : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass})
        if (value)
            GlobalFree(value);
    if (QString fromScript = ScriptProxy(url, config.fAutoDetect, script); !fromScript.isEmpty())
        return fromScript;
    const QHostAddress address(url.host());
    if (servers.isEmpty() || address.isLoopback() || Overridden(url.host(), bypass))
        return {};
    return ProxyFromServerList(servers, url);
}
#endif

#ifndef Q_OS_WIN
// What Qt's system factory answers: libproxy on Linux.
QString QtProxyFor(const QUrl& url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
#ifdef Q_OS_LINUX
    KeepLoadedLibraries();
#endif
    for (const QNetworkProxy& proxy : proxies) {
        QString scheme;
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
            return {};
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
            scheme = QStringLiteral("http");
            break;
        case QNetworkProxy::Socks5Proxy:
            // Names are resolved by the proxy, as a desktop's SOCKS setting means.
            scheme = QStringLiteral("socks5h");
            break;
        default:
            continue; // a kind libcurl cannot use: the next one
        }
        if (proxy.hostName().isEmpty())
            continue;
        QUrl out;
        out.setScheme(scheme);
        out.setHost(proxy.hostName());
        out.setPort(proxy.port() > 0 ? proxy.port() : (scheme == u"http" ? 8080 : 1080));
        if (!proxy.user().isEmpty()) {
            out.setUserName(proxy.user());
            out.setPassword(proxy.password());
        }
        return out.toString(QUrl::FullyEncoded);
    }
    return {};
}

#endif
} // namespace

QString SystemProxyFor(const QUrl& url)
{
#ifdef Q_OS_WIN
    if (QString fromWinHttp = WinHttpUserProxy(url); !fromWinHttp.isEmpty())
        return fromWinHttp;
    // Internet Settings' own values, where WinHTTP's reading named none.
    const QSettings values(kInternetSettings, QSettings::NativeFormat);
    if (QString script = ScriptProxy(url, false, values.value(QStringLiteral("AutoConfigURL")).toString().trimmed());
        !script.isEmpty())
        return script;
    return InternetSettingsProxy(url);
#else
    return QtProxyFor(url);
#endif
}

} // namespace corvina::net
