#pragma once

// Fetching the start-up configuration from the configuration service.
// Blocking; runs on the start-up worker thread (any thread will do).

#include "startup/startupconfig.h"

#include <QString>
#include <QStringList>

namespace corvina {

class CookieJar;
namespace net {
class Network;
}

// address + "?f=T&t=<fraction>" (or "&f=…" when the address already holds
// a "?" after its first character). fraction is RandomFractionText(), line
// feed included; the HTTP client escapes it.
QString ServiceQueryAddress(const QString& address, const QString& fraction);
// A configuration page address from a service answer made requestable:
// "{id}" becomes the product identifier, the keys f, t and s are appended as
// above, and ".htm?" becomes ".php?".
QString ConfigPageAddress(const QString& page, const QString& productId, const QString& fraction, int siteIndex);

// Tries config.serviceAddresses in order, and each configuration page a
// service names in order; the first complete page wins: its version and
// update page go into config, its site names into siteNames, and the result
// is true. Unreachable services and pages and incomplete answers are
// skipped silently; false when none gave a configuration (siteNames empty).
//
// With no service address at all nothing is requested: the built-in
// configuration (BuiltInSiteNames, the own version, no update page) is
// taken and the result is true. cookies: the program's jar the exchanges
// use; none: they keep no cookies. network: the program's (way out, host
// gates, connections); none: direct, one per exchange.
bool FetchStartupConfig(const QString& productId, QStringList& siteNames, StartupConfig& config, CookieJar* cookies,
                        net::Network* network = nullptr);

} // namespace corvina
