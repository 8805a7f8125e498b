#include "browser/servicecookies.h"

#include <QUrl>

namespace corvina {

namespace {

QString HostOnly(QString value)
{
    value = value.trimmed().toLower();
    if (value.contains(QLatin1String("://")))
        value = QUrl(value).host();
    if (const qsizetype colon = value.lastIndexOf(u':'); colon >= 0)
        value.truncate(colon);
    return value;
}

// host is the domain itself or one of its sub-domains.
bool Within(const QString& host, const QString& domain)
{
    return host == domain || host.endsWith(u'.' + domain);
}

} // namespace

bool IsServiceCookie(const QString& domain, const ServiceHosts& hosts)
{
    QString d = domain.trimmed().toLower();
    const bool forSubDomains = d.startsWith(u'.');
    if (forSubDomains)
        d.remove(0, 1);
    if (!d.contains(u'.') || d.endsWith(u'.'))
        return false;
    // Hosts with their sub-domains: image hosts are img1.ph..., img2.ph...
    const QString named[] = {HostOnly(hosts.mainHost), HostOnly(hosts.imageHostA), HostOnly(hosts.imageHostB),
                             HostOnly(hosts.staticHost), HostOnly(hosts.loginPage)};
    for (const QString& host : named) {
        if (host.isEmpty())
            continue;
        // The cookie's domain is the host or below it; or a domain cookie
        // of a parent the host belongs to.
        if (Within(d, host) || (forSubDomains && Within(host, d)))
            return true;
    }
    // Member pages: <member><suffix>.
    QString suffix = HostOnly(hosts.memberSuffix);
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    if (!suffix.isEmpty() && (Within(d, suffix) || (forSubDomains && Within(suffix, d))))
        return true;
    return false;
}

QList<Cookie> ServiceCookies(const QList<Cookie>& cookies, const ServiceHosts& hosts)
{
    QList<Cookie> kept;
    for (const Cookie& c : cookies) {
        if (IsServiceCookie(c.domain, hosts))
            kept.append(c);
    }
    return kept;
}

int StoreCookies(CookieJar& jar, const QList<Cookie>& cookies)
{
    int added = 0;
    for (const Cookie& c : cookies) {
        if (jar.addCookie(c))
            ++added;
    }
    if (added > 0 && !jar.save())
        return -1;
    return added;
}

} // namespace corvina
