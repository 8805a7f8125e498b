#pragma once

// Which cookies are the photo service's: those a request to one of its
// hosts would carry (main host, member pages, image and static hosts, the
// login page's host). A login in a browser, or an import from one, keeps
// these and drops every other cookie the browser holds.

#include "net/cookiejar.h"
#include "settings/extensionsettings.h"

#include <QList>
#include <QString>

namespace corvina {

// Whether a cookie of this domain (a leading '.': for the sub-domains too;
// else this host only; any case) goes to a host of the service. A domain
// without a dot ("localhost", "com") never does.
bool IsServiceCookie(const QString& domain, const ServiceHosts& hosts);

// The service's cookies of a list, every other one left out.
QList<Cookie> ServiceCookies(const QList<Cookie>& cookies, const ServiceHosts& hosts);

// Adds cookies to the jar (a cookie of the same domain, path and name is
// replaced) and saves it. The number added; -1 when the jar could not be
// saved (the cookies are held all the same).
int StoreCookies(CookieJar& jar, const QList<Cookie>& cookies);

} // namespace corvina
