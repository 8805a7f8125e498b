// One exchange against the stand-in: what goes out, what comes back,
// redirects and addresses that never reach the network.

#include "net/httpclient.h"
#include "net/network.h"
#include "nettestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <chrono>

using namespace corvina;
using namespace corvina::test;

namespace {

QJsonObject echoed(const HttpResponse& r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// The header lines the stand-in saw, as "Name: value" texts.
QStringList echoedHeaders(const QJsonObject& echo)
{
    QStringList lines;
    // The echo holds each header as a [name, value] array, which keeps repeated names apart and in
    // the order they arrived.
    for (const QJsonValue& pair : echo.value(QStringLiteral("headers")).toArray())
        lines << pair[0].toString() + QStringLiteral(": ") + pair[1].toString();
    return lines;
}

} // namespace

TEST(Exchange, SendsUserAgentAndCallerHeaderLinesUnchanged)
{
    HttpRequest request = fxRequest(QStringLiteral("/fx/echo"));
    request.headers = QStringLiteral("Accept-Encoding: gzip, deflate\r\nReferer: http://a.localhost/x?y=1\r\n"
                                     "X-Odd:  two  blanks \r\n");
    HttpResponse response;
    ASSERT_TRUE(FetchOnce(request, response));
    const QStringList headers = echoedHeaders(echoed(response));
    EXPECT_TRUE(headers.contains(QStringLiteral("User-Agent: ") + QLatin1StringView(kUserAgent)))
        << headers.join('|').toStdString();
    EXPECT_TRUE(headers.contains(QStringLiteral("Accept-Encoding: gzip, deflate")));
    EXPECT_TRUE(headers.contains(QStringLiteral("Referer: http://a.localhost/x?y=1")));
    EXPECT_TRUE(headers.contains(QStringLiteral("X-Odd: two  blanks "))); // the server drops the blanks after the colon
    EXPECT_EQ(echoed(response).value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
}

TEST(Exchange, HeaderLineWithStrayLineBreakIsNotSplit)
{
    HttpRequest request = fxRequest(QStringLiteral("/fx/echo"));
    // Only CRLF separates lines; the lone CR sits inside the first one. X-B follows it to show
    // that one odd line does not cost the lines after it.
    request.headers = QStringLiteral("X-A: 1\rX-Injected: 2\r\nX-B: 3");
    HttpResponse response;
    ASSERT_TRUE(FetchOnce(request, response));
    const QStringList headers = echoedHeaders(echoed(response));
    EXPECT_TRUE(headers.contains(QStringLiteral("X-B: 3")));
    // Searching the joined text is stricter than looking for a header of that name: the words
    // after the CR may not reach the server even as part of the X-A value.
    EXPECT_FALSE(headers.join('|').contains(QStringLiteral("X-Injected")));
}

TEST(Exchange, CompressedBodyArrivesRawAndMarked)
{
    // The request asks for gzip; the client must not decode by itself.
    HttpRequest request = fxRequest(QStringLiteral("/fx/text?gzip=1&t=hello%20world"));
    request.headers = QStringLiteral("Accept-Encoding: gzip, deflate");
    HttpResponse response;
    ASSERT_TRUE(FetchOnce(request, response));
    EXPECT_TRUE(response.compressed);
    // These two bytes open every gzip stream, so finding them shows that the body was not decoded
    // on the way. Inflating is left to GetText, called below with kTextInflate.
    EXPECT_TRUE(response.body.startsWith("\x1f\x8b"));
    EXPECT_EQ(GetText(response, kTextInflate), QStringLiteral("hello world"));
}

TEST(Exchange, GzipAnywhereInTheHeadersMarksCompressedDeflateDoesNot)
{
    struct Case {
        const char* query;
        bool compressed;
    };
    // The mark comes from a search for lower-case "gzip" in the header text, not from reading
    // Content-Encoding. The X-Note row is therefore marked compressed although its body is plain
    // "abc".
    const Case cases[] = {
        {"header=Content-Encoding:gzip", true},
        {"header=X-Note:we%20like%20gzip%20here", true},
        {"header=Content-Encoding:deflate", false},
        {"header=X-Note:GZIP", false}, // case-sensitive
        {"", false},
    };
    for (const Case& c : cases) {
        HttpRequest request = fxRequest(QStringLiteral("/fx/text?t=abc&") + QLatin1StringView(c.query));
        HttpResponse response;
        // Starting from the opposite value makes a flag that is merely left alone fail in every
        // row: the deflate row begins with true and must end with false.
        response.compressed = !c.compressed; // must be reset by the exchange
        ASSERT_TRUE(FetchOnce(request, response)) << c.query;
        EXPECT_EQ(response.compressed, c.compressed) << c.query;
        EXPECT_EQ(response.body, "abc") << c.query;
    }
}

TEST(Exchange, HeaderBlockIsTheRawBlockOfTheFinalResponse)
{
    // The chain answers with redirects before the final 200, and each of those answers has a
    // header block of its own. Only the last block may remain.
    HttpRequest request = fxRequest(QStringLiteral("/fx/chain/3"));
    HttpResponse response;
    ASSERT_TRUE(FetchOnce(request, response));
    EXPECT_EQ(response.body, "chain end");
    EXPECT_TRUE(response.headers.startsWith(QStringLiteral("HTTP/1.1 200 OK\r\n")));
    EXPECT_TRUE(response.headers.contains(QStringLiteral("\r\nContent-Type: text/plain\r\n")));
    EXPECT_TRUE(response.headers.endsWith(QStringLiteral("\r\n\r\n")));
    // "chain end" is 9 bytes long, so this length belongs to the final answer.
    EXPECT_TRUE(response.headers.contains(QStringLiteral("\r\nContent-Length: 9\r\n")));
    EXPECT_FALSE(response.headers.contains(QStringLiteral("302")));
    EXPECT_FALSE(response.headers.contains(QStringLiteral("Location")));
}

TEST(Exchange, StatusIsNeverExamined)
{
    HttpRequest request = fxRequest(QStringLiteral("/fx/notfound"));
    HttpResponse response;
    // Fetch is used here instead of FetchOnce, so the 404 page has to pass the acceptance test as
    // well as the exchange.
    EXPECT_TRUE(Fetch(request, response));
    EXPECT_TRUE(response.headers.startsWith(QStringLiteral("HTTP/1.1 404")));
    EXPECT_TRUE(response.body.contains("<h1>Not Found</h1>"));
}

TEST(Exchange, RequestBodyGoesOutWholeAndInOrder)
{
    struct Case {
        QString verb;
        QByteArray body;
        QByteArray expected;
    };
    // The pattern repeats every 36 characters, so 2500 bytes are 69 full rounds and 16 characters
    // more. A lost or swapped piece would normally break the sequence.
    const QByteArray big = bodyPattern(2500);
    // The zero-byte row needs its explicit length of 7, since a plain C string would already end
    // at "abc" and the cut would go untested.
    const Case cases[] = {
        {QStringLiteral("POST"), big, big},
        {QStringLiteral("POST"), QByteArray("abc\0def", 7), "abc"}, // up to the first zero byte
        {QStringLiteral("POST"), QByteArray(), QByteArray()},
        {QStringLiteral("GET"), "payload", "payload"}, // the verb is kept with a body
    };
    for (const Case& c : cases) {
        HttpRequest request = fxRequest(QStringLiteral("/fx/echo"));
        request.verb = c.verb;
        request.body = c.body;
        HttpResponse response;
        ASSERT_TRUE(FetchOnce(request, response)) << c.verb.toStdString();
        const QJsonObject echo = echoed(response);
        EXPECT_EQ(echo.value(QStringLiteral("method")).toString(), c.verb);
        EXPECT_EQ(echo.value(QStringLiteral("body")).toString().toLatin1(), c.expected);
        // The announced length must match what is really sent: 3 for the body cut at its zero
        // byte, and an explicit 0 for the empty POST.
        EXPECT_TRUE(echoedHeaders(echo).contains(QStringLiteral("Content-Length: %1").arg(c.expected.size())));
        // Nothing the caller did not ask for.
        EXPECT_FALSE(echoedHeaders(echo).join('|').contains(QStringLiteral("Content-Type")));
        EXPECT_FALSE(echoedHeaders(echo).join('|').contains(QStringLiteral("Expect")));
    }

    // An answer to HEAD announces a length but carries no body. The client must finish without
    // waiting for the 100 bytes.
    HttpRequest head = fxRequest(QStringLiteral("/fx/body?size=100"));
    head.verb = QStringLiteral("HEAD");
    HttpResponse response;
    ASSERT_TRUE(FetchOnce(head, response));
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_TRUE(response.headers.contains(QStringLiteral("Content-Length: 100")));
}

TEST(Exchange, RedirectsAreFollowedAcrossHosts)
{
    // The target is percent-encoded below so that the whole address travels as the single value of
    // "to".
    const QString target = fxUrl(QStringLiteral("/fx/text?t=elsewhere"), QStringLiteral("other.localhost"));
    HttpRequest request =
        fxRequest(QStringLiteral("/fx/redirect?code=301&to=") + QString::fromLatin1(QUrl::toPercentEncoding(target)));
    HttpResponse response;
    ASSERT_TRUE(FetchOnce(request, response));
    EXPECT_EQ(response.body, "elsewhere");
    // The first request also names the target, but in encoded form (%2Ffx%2Ftext...), so this
    // search finds only the request that followed the redirect.
    const auto hits = loggedRequests(QStringLiteral("/fx/text?t=elsewhere"));
    ASSERT_FALSE(hits.isEmpty());
    // The text searched for is not unique to this run, so the last entry is the one examined.
    EXPECT_EQ(hits.last().value(QStringLiteral("host")).toString(), QStringLiteral("other.localhost"));
}

TEST(Exchange, RedirectsToOtherSchemesFailCleanly)
{
    // No TLS server here: a redirect to https must fail as an ordinary
    // failed exchange (the plain server cannot complete a handshake).
    // Redirects to local files are refused outright.
    const QString https = QStringLiteral("https://127.0.0.1:%1/fx/text?t=secure").arg(netServer().port());
    const QString cases[] = {https, QStringLiteral("file:///etc/hostname")};
    for (const QString& to : cases) {
        HttpRequest request =
            fxRequest(QStringLiteral("/fx/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(to)), 2000);
        HttpResponse response;
        EXPECT_FALSE(FetchOnce(request, response)) << to.toStdString();
        // Ended by the failed handshake or the refused scheme, not by
        // waiting out a time-out.
        EXPECT_NE(response.error, QStringLiteral("等待超时")) << to.toStdString();
        EXPECT_NE(response.error, QStringLiteral("连接超时")) << to.toStdString();
        EXPECT_TRUE(response.body.isEmpty());
    }
}

TEST(Exchange, BadAddressesFailWithoutNetworkAccess)
{
    const QString tag = uniqueTag();
    const QString port = QString::number(netServer().port());
    // Each row breaks the address in another way: nothing at all, no scheme, no host, a scheme
    // other than HTTP, a port above 65535, a blank in the host name.
    const QString cases[] = {
        QString(),
        QStringLiteral("not an address ") + tag,
        QStringLiteral("http://"),
        QStringLiteral("http:///fx/text?") + tag,
        QStringLiteral("ftp://fx.localhost:%1/fx/text?%2").arg(port, tag),
        QStringLiteral("file:///etc/passwd?") + tag,
        QStringLiteral("http://fx.localhost:99999/fx/text?") + tag,
        QStringLiteral("http://fx local:%1/fx/text?%2").arg(port, tag),
    };
    for (const QString& address : cases) {
        HttpRequest request(address, QString(), std::chrono::milliseconds{2000});
        HttpResponse response;
        // The response is filled as if it had been used before. Even an address refused at the
        // start must clear the old body, or a caller could take it for the new result.
        response.body = "stale";
        response.headers = QStringLiteral("HTTP/1.1 200 OK\r\n\r\n");
        EXPECT_FALSE(FetchOnce(request, response)) << address.toStdString();
        EXPECT_TRUE(response.body.isEmpty());
    }
    EXPECT_TRUE(loggedRequests(tag).isEmpty());
}

TEST(Exchange, AddressWithSpacesAndNonAsciiIsSent)
{
    // Three treatments meet in one query: the blank becomes %20, each character of 相册 becomes its
    // three UTF-8 bytes in escaped form, and the existing %41 stays, neither decoded to "A" nor
    // escaped again to %2541.
    HttpRequest request = fxRequest(QStringLiteral("/fx/echo?q=a b&n=相册&done=%41"));
    HttpResponse response;
    ASSERT_TRUE(FetchOnce(request, response));
    EXPECT_EQ(echoed(response).value(QStringLiteral("target")).toString(),
              QStringLiteral("/fx/echo?q=a%20b&n=%E7%9B%B8%E5%86%8C&done=%41"));
}

TEST(Exchange, RefusedConnectionFailsFast)
{
    HttpRequest request(QStringLiteral("http://127.0.0.1:1/x"), QString(), std::chrono::milliseconds{3000});
    HttpResponse response;
    EXPECT_FALSE(FetchOnce(request, response));
    // Told as refused at once, not after the time-out.
    EXPECT_EQ(response.error, QStringLiteral("无法连接服务器"));
}

// Within one network, that is: another network (another program's
// Services) keeps connections of its own.
TEST(Exchange, ConnectionsAreReused)
{
    const QString tag = uniqueTag();
    net::Network network;
    auto fetch = [&](net::Network& through, int i) {
        HttpRequest request = fxRequest(QStringLiteral("/fx/body?size=100&%1=%2").arg(tag).arg(i));
        request.network = &through;
        HttpResponse response;
        EXPECT_TRUE(FetchOnce(request, response));
    };
    for (int i = 0; i < 10; ++i)
        fetch(network, i);
    net::Network other;
    fetch(other, 10);
    QList<int> ports;
    for (const QJsonObject& entry : loggedRequests(tag))
        ports.append(entry.value(QStringLiteral("client_port")).toInt());
    ASSERT_EQ(ports.size(), 11);
    EXPECT_EQ(QSet<int>(ports.begin(), ports.begin() + 10).size(), 1);
    EXPECT_NE(ports.back(), ports.front());
}
