#pragma once

// The photo service names pictures and covers by relative addresses such
// as "12/photo/ab/pic.jpg"; CompleteImageAddress turns them into full
// addresses on one of the two image hosts.

#include "settings/extensionsettings.h"

#include <QString>

namespace corvina {

// "12/photo/ab/pic.jpg" -> "http://img12." + image host A + "/photo/ab/pic.jpg";
// "7/x/y.jpg" -> "http://img7." + image host B + "/x/y.jpg"; an address
// without a server part ("/photo/p.jpg", "p.jpg") goes to "http://img." +
// host A when it holds "/photo/", else to host B, and is appended as it is.
QString CompleteImageAddress(const QString& relative, const ServiceHosts& hosts);

} // namespace corvina
