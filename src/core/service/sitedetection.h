#pragma once

// Which photo site an address belongs to, as the address field's handler
// decides it: the site combo follows what the user types or picks.

#include <QList>
#include <QString>

#include <optional>

namespace corvina {

struct ServiceHosts;

// One row of the site table: a domain pattern and the site index it selects.
struct SitePattern {
    QString pattern;
    int site = 0;
};

// The site table in the order the patterns are tried. The served site (2)
// takes its patterns from the configured hosts, so both its main-host and
// its per-member-host addresses select it; the other rows hold those
// services' own domains.
QList<SitePattern> SiteTable(const ServiceHosts& hosts);

// The site an address selects: nothing unless the text contains "http://"
// (exact case); otherwise the site of the first pattern (in table order)
// found after the text's first character, or current when none is found.
std::optional<int> SiteForAddress(const QString& text, int current, const QList<SitePattern>& table);

// For addresses of site 0: the sub-kind entry the address asks for
// (2 microblog, 1 group), or nothing.
std::optional<int> SubKindForAddress(const QString& text);

} // namespace corvina
