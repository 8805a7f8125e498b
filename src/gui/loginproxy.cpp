/*
 * Turns the network's proxy URL for an address into Qt's process-wide proxy.
 */
#include "gui/loginproxy.h"

#include "net/network.h"

#include <QNetworkProxy>
#include <QUrl>

namespace corvina::gui {

void UseNetworkForLogin(net::Network& network, const QString& address)
{
    const QUrl proxy(network.proxyFor(address));
    QNetworkProxy chosen(QNetworkProxy::NoProxy);
    if (!proxy.host().isEmpty()) {
        // A scheme such as socks5 gives SOCKS5, others HTTP; a missing port becomes 8080.
        chosen =
            QNetworkProxy(proxy.scheme().startsWith(u"socks") ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy,
                          proxy.host(), static_cast<quint16>(proxy.port(8080)));
    }
    // Set even for NoProxy, which clears an earlier call's proxy.
    QNetworkProxy::setApplicationProxy(chosen);
}

} // namespace corvina::gui
