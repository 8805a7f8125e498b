/*
 * Turns the proxy text a person writes into NetworkSettings and back, and brings the bypass list
 * into one comma-separated form.
 */
#include "settings/networksettings.h"

#include <QStringList>
#include <QUrl>

namespace corvina {

std::optional<NetworkSettings> ParseProxySetting(const QString& text)
{
    const QString trimmed = text.trimmed();
    NetworkSettings settings;
    const QString folded = trimmed.toLower();
    if (folded.isEmpty() || folded == u"system") {
        settings.mode = ProxyMode::System;
        return settings;
    }
    if (folded == u"none" || folded == u"direct") {
        settings.mode = ProxyMode::None;
        return settings;
    }
    QString address = trimmed;
    // Without a scheme, "proxy:8080" would be parsed with "proxy" as the scheme and no host.
    if (!address.contains(QStringLiteral("://")))
        address.prepend(QStringLiteral("http://"));
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0 ||
        !(scheme == u"http" || scheme == u"https" || scheme == u"socks5" || scheme == u"socks5h"))
        return std::nullopt;
    if (!url.path().isEmpty() && url.path() != u"/")
        return std::nullopt;
    if (url.hasQuery() || url.hasFragment())
        return std::nullopt;
    settings.mode = ProxyMode::Manual;
    settings.proxyUrl = url.adjusted(QUrl::RemovePath).toString(QUrl::FullyEncoded);
    return settings;
}

QString ProxySettingText(const NetworkSettings& settings)
{
    switch (settings.mode) {
    case ProxyMode::None:
        return QStringLiteral("none");
    case ProxyMode::Manual:
        return settings.proxyUrl;
    case ProxyMode::System:
        break;
    }
    return QStringLiteral("system");
}

QString NoProxyList(const QString& bypass)
{
    QString normal = bypass;
    normal.replace(QLatin1Char(';'), QLatin1Char(','));
    QStringList names;
    // For example, "a.com; b.com,,c.com d.com" becomes "a.com,b.com,c.com,d.com".
    for (const QString& part : normal.split(QLatin1Char(','), Qt::SkipEmptyParts))
        for (const QString& name : part.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            names << name.trimmed();
    // A piece holding only a tab survives both splits and is empty once trimmed; it is removed
    // here so that no empty name gets into the list.
    names.removeAll(QString());
    return names.join(QLatin1Char(','));
}

} // namespace corvina
