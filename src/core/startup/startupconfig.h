#pragma once

// The start-up configuration: where the configuration service lives, and
// what it published (the latest version text, the update page, the site
// names of the site combo). Also the two small text formats the service
// answers in; README.md ("The configuration service") documents them.

#include <QString>
#include <QStringList>

#include <optional>

namespace corvina {

struct StartupConfig {
    QStringList serviceAddresses; // tried in order ([配置服务] 地址1..3)
    QString latestVersion;        // published version text; empty until fetched
    QString updatePage;           // address opened for an update; empty until fetched
};

// The running program's own version, as the About box and the update check show it.
inline constexpr char16_t kOwnVersionText[] = u"版本号：14.07.08.01";
// The same without the label; the built-in configuration publishes it.
inline constexpr char16_t kOwnVersion[] = u"14.07.08.01";
// Product word of the identifier sent to the configuration service.
inline constexpr char16_t kProductWord[] = u"corvina";

// "<product word>_<site index>", for example "corvina_2".
QString ProductIdentifier(int siteIndex);

// The site names used when no configuration service is configured: the
// served site at index 2.
QStringList BuiltInSiteNames();

// A configuration page's content.
struct ConfigPage {
    QString version;
    QString updatePage;
    QStringList siteNames;
};

// The configuration page addresses named by a service answer, in order;
// nullopt when the answer is not complete (no header, no "end" line, or
// no page address).
std::optional<QStringList> ParseServiceAnswer(const QString& text);
// A complete configuration page, or nullopt (no header, no "end" line, an
// empty version, no "update" line or an empty "sites" value). Site names
// are trimmed; empty ones ("sites=|", "甲||乙") stay where they stand, so
// every name keeps its site index.
std::optional<ConfigPage> ParseConfigPage(const QString& text);

} // namespace corvina
