/*
 * Fetches the photo service's pages as text and builds the addresses of its data calls. A request
 * from MakePageRequest gets its address from the caller, and PoliteRequest adds the run's retry
 * rules, cookies, network and stop check before the exchange. The FetchPageText overloads with a
 * PageContext also try a proxy login and leave their failures in the context, which a run's
 * fetches share. The address builders all end in DataCall and differ in the value's type prefix
 * and the tail.
 */
#include "service/servicerequests.h"

#include "net/httpclient.h"
#include "net/network.h"
#include "settings/secretstore.h"

namespace corvina {

namespace {

constexpr std::uint32_t kPageTimeoutMs = 20000;

// mainRoot + "/photo/" + member + kDataCallHead + the typed value + a tail.
const QString kDataCallHead = QStringLiteral(
    "/dwr/call/plaincall/AlbumBean.getAlbumData.dwr?callCount=1&scriptSessionId=%24%7BscriptSessionId%7D187"
    "&c0-scriptName=AlbumBean&c0-methodName=getAlbumData&c0-id=0&c0-param0=");
const QString kDataCallLoginTail = QStringLiteral(
    "&c0-param1=string%3A&c0-param2=string%3Afromblog&c0-param3=string%3A24881696&c0-param4=boolean%3Afalse"
    "&batchId=530377");
// Differs from the login tail in two places: c0-param2 is empty instead of "fromblog", and
// c0-param3 is typed as a number instead of a string.
const QString kDataCallTail =
    QStringLiteral("&c0-param1=string%3A&c0-param2=string%3A&c0-param3=number%3A24881696&c0-param4=boolean%3Afalse"
                   "&batchId=530377");

// Nothing is escaped here, so member and typedValue must already fit into an address.
// QString::arg() would not do for the joining: it would take the %24 in the head for a place
// marker.
QString DataCall(const QString& mainRoot, const QString& member, const QString& typedValue, const QString& tail)
{
    return mainRoot + QStringLiteral("/photo/") + member + kDataCallHead + typedValue + tail;
}

} // namespace

namespace {

// Why an answer with an error status is no page: the service's busy and
// server-error answers (after the retries) with their words, a proxy that
// wants a login as the proxy's, any other as its status.
QString ErrorStatusText(const HttpResponse& response)
{
    const int status = response.status;
    // Has to come before the status tests, which would replace the proxy's own words with a bare
    // status text.
    if (response.proxyLoginWanted)
        return response.error;
    if (net::IsBusyStatus(status))
        return QStringLiteral("服务器繁忙（HTTP %1）").arg(status);
    if (net::IsPassingStatus(status))
        return QStringLiteral("服务器错误（HTTP %1）").arg(status);
    return QStringLiteral("HTTP %1").arg(status);
}

// Sets failure only when it returns no value; after a success the caller's string is untouched.
std::optional<QString> FetchPageText(const HttpRequest& request, int textFlags, QString& failure)
{
    HttpResponse response;
    if (!Fetch(request, response)) {
        failure = response.error;
        return std::nullopt;
    }
    if (response.status >= 400) {
        failure = ErrorStatusText(response);
        return std::nullopt;
    }
    std::optional<QString> text = TryGetText(response, textFlags);
    if (!text)
        failure = QStringLiteral("页面过大");
    return text;
}

} // namespace

std::optional<QString> FetchPageText(const HttpRequest& request, int textFlags)
{
    QString failure;
    return FetchPageText(request, textFlags, failure);
}

std::optional<QString> FetchPageText(PageContext& context, const HttpRequest& request, int textFlags)
{
    PageReply reply;
    return FetchPageText(context, request, textFlags, reply);
}

std::optional<QString> FetchPageText(PageContext& context, const HttpRequest& request, int textFlags, PageReply& reply,
                                     bool statusIsRunFailure)
{
    const HttpRequest polite = PoliteRequest(context, request);
    HttpResponse response;
    QString failure;
    std::optional<QString> text;
    // Stays true for a failed exchange and for a page that is too large; only the error status
    // branch can clear it.
    bool runFailure = true;
    bool fetched = Fetch(polite, response);
    // The asked flag lives in the context, so a second page that meets the same refusal goes
    // straight to the failure handling below.
    if (response.proxyLoginWanted && context.network && !context.proxyLoginAsked) {
        // Once per run: a login saved for this proxy first, without a word;
        // the person is asked when none was saved or the proxy refused it.
        // A login taken is kept by the network for every later exchange,
        // the pictures' too.
        context.proxyLoginAsked = true;
        const QString proxy = net::ProxyShownName(context.network->proxyFor(request.url));
        // A route that already carries a login has just had it refused, so the saved one is not
        // looked up and the person is asked.
        if (context.secrets && !context.network->route(request.url).hasLogin) {
            if (const auto saved = LookupProxyLogin(*context.secrets, proxy)) {
                context.network->setProxyLogin(saved->user, saved->password);
                // Fills the same response again, so the tests below judge this exchange and not
                // the first one.
                fetched = Fetch(polite, response);
            }
        }
        if (response.proxyLoginWanted && context.ui) {
            if (const auto login = context.ui->askProxyLogin(proxy); login && !login->user.isEmpty()) {
                context.network->setProxyLogin(login->user, login->password);
                fetched = Fetch(polite, response);
                // Saved only after the proxy let the exchange through, so a mistyped password is
                // not kept for later runs.
                if (login->remember && context.secrets && fetched && !response.proxyLoginWanted)
                    SaveProxyLogin(*context.secrets, proxy, {login->user, login->password});
            }
        }
    }
    if (!fetched) {
        failure = response.error;
    } else if (response.status >= 400) {
        // With statusIsRunFailure false, a plain 404 is left out of the failure record and reaches
        // the caller as "HTTP 404" in reply; busy, passing and proxy login answers are recorded
        // regardless.
        runFailure = statusIsRunFailure || response.proxyLoginWanted || net::IsBusyStatus(response.status) ||
                     net::IsPassingStatus(response.status);
        // Told by its status before anything reads the body: an error page
        // (or a proxy's) names no member and no album.
        failure = ErrorStatusText(response);
    } else {
        text = TryGetText(response, textFlags);
        if (!text)
            failure = QStringLiteral("页面过大");
    }
    if (!text && runFailure)
        context.failure.record(failure, response.blocked);
    context.failure.recordStatus(response.status);
    // Tests whether there is a value, not whether the text is empty: an empty page counts as a
    // success and leaves the failure empty.
    reply.failure = text ? QString() : failure;
    reply.status = response.status;
    return text;
}

HttpRequest PoliteRequest(const PageContext& context, HttpRequest request)
{
    request.retry = context.retry;
    request.cookies = context.cookies;
    request.network = context.network;
    request.stopWaiting = context.stopRequested;
    if (!context.ui)
        return request;
    // Captures the ui pointer by value, so the callback does not depend on the context reference,
    // but the ui must outlive the request. At 12 seconds left the line reads "服务器繁忙，12秒后重试"; at 0
    // an empty text replaces it.
    request.onWait = [ui = context.ui](int secondsLeft) {
        ui->statusChanged(StatusLine::Progress,
                          secondsLeft > 0 ? QStringLiteral("服务器繁忙，%1秒后重试").arg(secondsLeft) : QString());
    };
    return request;
}

HttpRequest MakePageRequest()
{
    HttpRequest request(QString(), QString(), std::chrono::milliseconds{kPageTimeoutMs});
    request.headers = QStringLiteral("Accept-Encoding: gzip, deflate");
    return request;
}

QString AlbumDataCallAddress(const QString& mainRoot, const QString& member, const QString& albumId)
{
    return DataCall(mainRoot, member, QStringLiteral("number%3A") + albumId, kDataCallTail);
}

QString PhotoDataCallA(const QString& mainRoot, const QString& member, const QString& value)
{
    return DataCall(mainRoot, member, QStringLiteral("number%3A") + value, kDataCallLoginTail);
}

// Shares its tail with the album call, so only the type differs: value 42 becomes string%3A42 here
// and number%3A42 there.
QString PhotoDataCallB(const QString& mainRoot, const QString& member, const QString& value)
{
    return DataCall(mainRoot, member, QStringLiteral("string%3A") + value, kDataCallTail);
}

} // namespace corvina
