#pragma once

// The photo service names pictures and covers by relative addresses such
// as "12/photo/ab/pic.jpg"; CompleteImageAddress turns them into full
// addresses on one of the two image hosts.

#include "settings/extensionsettings.h"

#include <QString>

namespace corvina {

// "12/photo/ab/pic.jpg" -> "http://img12." + image host A + "/photo/ab/pic.jpg";
// "7/x/y.jpg" -> "http://img7." + image host B + "/x/y.jpg". The server
// part is the text before the first '/' (it may be empty); host A serves
// addresses holding "/photo/" after their first unit. An address with no
// '/' after its first unit is appended as it is to "http://img." + host.
QString CompleteImageAddress(const QString& relative, const ServiceHosts& hosts);

} // namespace corvina
