/*
 * Walks the configuration services in order and takes the start-up configuration from the first
 * page that parses. A service's answer supplies page addresses, the address functions add the
 * query to them, and one ConfigRequester sends the requests with the same headers, jar and
 * network. A failed step moves on to the next page or service.
 */
#include "startup/configfetch.h"

#include "net/httpclient.h"
#include "settings/siteoptions.h"
#include "text/encoding.h"
#include "text/textops.h"

#include <optional>

namespace corvina {

namespace {

QString AppendQuery(const QString& address, const QString& keys)
{
    // The search starts at index 1, so a leading "?" does not count: "a.php?x=1" goes on with "&",
    // "a.php" with "?".
    const QChar joiner = address.indexOf(QLatin1Char('?'), 1) >= 1 ? QLatin1Char('&') : QLatin1Char('?');
    return address + joiner + keys;
}

// The one request object of a fetch, and the only place this layer talks
// to the HTTP client.
class ConfigRequester {
public:
    explicit ConfigRequester(CookieJar* cookies, net::Network* network)
    {
        m_request.network = network;
        // This invites compressed answers, so get() has to keep passing kTextInflate.
        m_request.headers = QStringLiteral("Accept-Encoding: gzip, deflate\r\nReferer: .");
        m_request.cookies = cookies;
        m_request.network = network;
    }

    // The body as UTF-8 text (inflated when compressed), or nullopt when
    // the exchange failed.
    std::optional<QString> get(const QString& address)
    {
        m_request.url = address;
        HttpResponse response;
        if (!Fetch(m_request, response, 0))
            return std::nullopt;
        return GetText(response, int{kTextInflate} | int{kEncodingUtf8});
    }

private:
    HttpRequest m_request;
};

} // namespace

QString ServiceQueryAddress(const QString& address, const QString& fraction)
{
    return AppendQuery(address, QStringLiteral("f=T&t=") + fraction);
}

QString ConfigPageAddress(const QString& page, const QString& productId, const QString& fraction, int siteIndex)
{
    QString address = page;
    address.replace(QStringLiteral("{id}"), productId);
    address = AppendQuery(address, QStringLiteral("f=T&t=%1&s=%2").arg(fraction).arg(siteIndex));
    // Must come after AppendQuery, which may supply the "?": with the identifier 7, "{id}.htm"
    // becomes "7.htm?f=T..." and then "7.php?f=T...".
    address.replace(QStringLiteral(".htm?"), QStringLiteral(".php?"));
    return address;
}

bool FetchStartupConfig(const QString& productId, QStringList& siteNames, StartupConfig& config, CookieJar* cookies,
                        net::Network* network)
{
    // Cleared before anything can fail, so a false result leaves none of the caller's earlier
    // names.
    siteNames.clear();
    if (config.serviceAddresses.isEmpty()) {
        siteNames = BuiltInSiteNames();
        config.latestVersion = QString::fromUtf16(kOwnVersion);
        config.updatePage.clear();
        return true;
    }

    ConfigRequester requester(cookies, network);
    for (const QString& service : config.serviceAddresses) {
        const auto answer = requester.get(ServiceQueryAddress(service, RandomFractionText()));
        if (!answer)
            continue;
        const auto pages = ParseServiceAnswer(*answer);
        if (!pages)
            continue;
        for (const QString& page : *pages) {
            const auto text = requester.get(ConfigPageAddress(page, productId, RandomFractionText(), kCurrentSite));
            if (!text)
                continue;
            auto parsed = ParseConfigPage(*text);
            if (!parsed)
                continue;
            // config is written only once a page has parsed; after a failure it still holds the
            // version and update page it came with.
            config.latestVersion = parsed->version;
            config.updatePage = parsed->updatePage;
            siteNames = std::move(parsed->siteNames);
            return true;
        }
    }
    return false;
}

} // namespace corvina
