#include "net/systemproxy.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>

namespace corvina::net {

QString SystemProxyFor(const QUrl& url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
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

} // namespace corvina::net
