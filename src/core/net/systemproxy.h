#pragma once

// The platform's proxy for one address, through Qt's system proxy
// factory: on Linux Debian's Qt asks libproxy (the environment's
// http_proxy, https_proxy, all_proxy and no_proxy; GNOME's settings with
// libproxy1-plugin-gsettings, KDE's, a PAC script); on Windows WinHTTP
// with the user's Internet Settings, their automatic configuration script
// and WPAD, and when WinHTTP names none, Internet Settings' own values
// (AutoConfigURL run through WinHTTP, then ProxyEnable, ProxyServer,
// ProxyOverride), which WinHTTP's reading of the user's settings does not
// look at. Blocking (a PAC script may be fetched); any thread.

#include <QString>
#include <QUrl>

namespace corvina::net {

// The first proxy the platform names for url as "scheme://host:port"
// (http or socks5h), or empty for a direct connection.
QString SystemProxyFor(const QUrl& url);

} // namespace corvina::net
