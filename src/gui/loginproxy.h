#pragma once

// The way the embedded login window (Qt WebEngine) reaches the network: Qt's
// application proxy, which WebEngine hands to Chromium, set to the proxy
// the network chooses for the login page (none: direct). Credentials are
// not passed on: Chromium asks for a proxy's login itself. UI thread.

#include <QString>

namespace corvina::net {
class Network;
}

namespace corvina::gui {

void UseNetworkForLogin(net::Network& network, const QString& address);

} // namespace corvina::gui
