// Secure exchanges against real nginx with certificates from a test CA:
// what is trusted (the system's store plus CAFile), what is refused and how
// it is said, and that HTTP/2 is taken where the server offers it.

#include "net/httpclient.h"
#include "net/network.h"
#include "nettestsupport.h"
#include "support/qstringprinter.h"
#include "support/realpart.h"
#include "support/sandbox.h"

#include <QFile>
#include <QSet>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

using namespace corvina;
using namespace corvina::test;

namespace {

// One nginx for the test program, passing on to the stand-in.
RealPart& nginx()
{
    static RealPart part(QStringLiteral("nginx"), {QStringLiteral("--upstream"), QString::number(netServer().port())});
    return part;
}

QString site(const QString& name, const QString& path)
{
    return QStringLiteral("https://tls.localhost:%1%2").arg(nginx().port(name)).arg(path);
}

NetworkSettings trusting(const QString& caFile)
{
    NetworkSettings settings;
    settings.mode = ProxyMode::None;
    settings.caFile = caFile;
    return settings;
}

class Tls : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!nginx().ok())
            GTEST_SKIP() << nginx().skipReason().toStdString();
        ASSERT_TRUE(netServer().ok());
    }
    QString caFile() const { return nginx().info().value(QStringLiteral("ca")).toString(); }
};

TEST_F(Tls, RefusedCertificatesAreSaidInChineseWithHostAndReason)
{
    struct Case {
        const char* site;
        bool withCa;
        const char* error; // empty: the exchange succeeds
    };
    // Refused first: a connection verified once is kept alive for the
    // next exchange to the same site.
    const Case cases[] = {
        {"good", false, "无法验证 tls.localhost 的证书：签发者不受信任"},
        {"good", true, ""},
        {"expired", true, "无法验证 tls.localhost 的证书：证书已过期"},
        {"wrongname", true, "无法验证 tls.localhost 的证书：证书上的名称与主机不符"},
        {"selfsigned", true, "无法验证 tls.localhost 的证书：签发者不受信任"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.site) + (c.withCa ? " with CAFile" : " without"));
        net::Network network(trusting(c.withCa ? caFile() : QString()));
        HttpRequest request(site(QString::fromLatin1(c.site), QStringLiteral("/ok")), {}, std::chrono::seconds(5));
        request.network = &network;
        request.retry = RetryRules{}; // a refused certificate is not asked for again
        HttpResponse response;
        const bool ok = Fetch(request, response);
        EXPECT_EQ(ok, *c.error == '\0');
        EXPECT_EQ(response.error.toStdString(), std::string(c.error));
        EXPECT_EQ(response.blocked, *c.error != '\0');
        if (ok) {
            EXPECT_EQ(response.body, QByteArray("ok\n"));
        }
    }
}

TEST_F(Tls, AMissingCaFileIsSaidAndNothingIsTrustedInstead)
{
    net::Network network(trusting(QStringLiteral("/nonexistent/corvina-ca.pem")));
    HttpRequest request(site(QStringLiteral("good"), QStringLiteral("/ok")), {}, std::chrono::seconds(5));
    request.network = &network;
    HttpResponse response;
    EXPECT_FALSE(Fetch(request, response));
    EXPECT_EQ(response.error, QStringLiteral("无法读取证书文件：/nonexistent/corvina-ca.pem"));
    EXPECT_TRUE(response.blocked);
}

// A plain address sent on to a secure one: the store, which a plain
// exchange does not load, is loaded at the secure connection and decides as
// for a secure address.
TEST_F(Tls, APlainAddressRedirectedToASecureOneIsVerifiedByTheSameTrust)
{
    struct Case {
        const char* what;
        QString caFile;
        bool ok;
    };
    const Case cases[] = {
        {"CAFile names the test CA", caFile(), true},
        {"the system's store alone", QString(), false},
        {"CAFile missing", QStringLiteral("/nonexistent/corvina-ca.pem"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        net::Network network(trusting(c.caFile));
        HttpRequest request = fxRequest(
            QStringLiteral("/fx/redirect?to=") +
            QString::fromLatin1(QUrl::toPercentEncoding(site(QStringLiteral("good"), QStringLiteral("/ok")))));
        request.network = &network;
        request.retry = RetryRules{};
        HttpResponse response;
        EXPECT_EQ(Fetch(request, response), c.ok) << response.error.toStdString();
        EXPECT_EQ(response.body == QByteArray("ok\n"), c.ok);
    }
}

// Through nginx to the stand-in: HTTP/2 by ALPN, and the header rules that
// read the block (length, gzip, charset) hold with HTTP/2's lower-case names.
TEST_F(Tls, HttpTwoIsOfferedAndItsHeaderBlockIsReadAlike)
{
    net::Network network(trusting(caFile()));
    HttpRequest request(site(QStringLiteral("good"), QStringLiteral("/fx/text?gzip=1&t=hello%20world")), {},
                        std::chrono::seconds(5));
    request.headers = QStringLiteral("Accept-Encoding: gzip, deflate");
    request.network = &network;
    HttpResponse response;
    ASSERT_TRUE(Fetch(request, response)) << response.error.toStdString();
    EXPECT_TRUE(response.headers.startsWith(QStringLiteral("HTTP/2 200"))) << response.headers.toStdString();
    EXPECT_TRUE(response.compressed);
    EXPECT_EQ(GetText(response, kTextInflate), QStringLiteral("hello world"));

    // An announced length outside the size window fails before the body.
    HttpRequest small(site(QStringLiteral("good"), QStringLiteral("/fx/body?size=500")), {}, std::chrono::seconds(5));
    small.network = &network;
    small.minSizeK = 1;
    EXPECT_FALSE(Fetch(small, response));
    EXPECT_TRUE(response.filtered);
    EXPECT_EQ(response.bodyBytes, 0);
}

// Many threads at once share the one store: every exchange verifies. They
// go as HTTP/2 streams over one connection (one handshake), as a browser's
// or curl's parallel requests to one server do.
TEST_F(Tls, ParallelExchangesShareTheStoreAndOneConnection)
{
    net::Network network(trusting(caFile()));
    const QString tag = uniqueTag();
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                HttpRequest request(site(QStringLiteral("good"), QStringLiteral("/ok?%1=%2-%3").arg(tag).arg(t).arg(i)),
                                    {}, std::chrono::seconds(5));
                request.network = &network;
                HttpResponse response;
                if (Fetch(request, response) && response.body == "ok\n")
                    ++good;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 40);

    // nginx's line: address "request" status protocol client-port; it
    // writes each as its request ends, a moment after the answer went out.
    QStringList lines;
    for (int wait = 0; wait < 40 && lines.size() < 40; ++wait) {
        if (wait > 0)
            QThread::msleep(50);
        lines = nginx().accessLog().split(QLatin1Char('\n')).filter(tag);
    }
    QSet<QString> ports;
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char(' '));
        EXPECT_EQ(fields.value(fields.size() - 2), QStringLiteral("HTTP/2.0")) << line.toStdString();
        ports.insert(fields.last());
    }
    EXPECT_EQ(lines.size(), 40);
    EXPECT_EQ(ports.size(), 1);
}

// Through nginx to the stand-in, on the network's one engine thread: two
// exchanges stall after a few bytes, one until its read limit, one until it
// is given up; meanwhile other exchanges of the same network go through,
// and each stalled one ends alone, with its own reason.
TEST_F(Tls, AStalledOrAbandonedExchangeHoldsNoOther)
{
    net::Network network(trusting(caFile()));
    std::atomic<bool> abandon{false};
    std::atomic<bool> givenUpEnded{false};
    const QString stalled = site(QStringLiteral("good"), QStringLiteral("/fx/body?size=5000&stall=100&%1"));
    const QString timedOutTag = uniqueTag();
    const QString givenUpTag = uniqueTag();

    HttpResponse timedOut;
    std::thread waitsOut([&] {
        HttpRequest request(stalled.arg(timedOutTag), {}, std::chrono::seconds(4));
        request.network = &network;
        (void)FetchOnce(request, timedOut);
    });
    // Ends only when abandoned: its limit is far beyond the others' run, so
    // that it still goes while they pass however slow the machine is.
    HttpResponse givenUp;
    std::thread isGivenUp([&] {
        HttpRequest request(stalled.arg(givenUpTag), {}, std::chrono::minutes(5));
        request.network = &network;
        request.abandon = &abandon;
        (void)FetchOnce(request, givenUp);
        givenUpEnded = true;
    });
    // The one that ends only when abandoned has reached the server before
    // the others start.
    EXPECT_TRUE(waitFor([&] { return !loggedRequests(givenUpTag).isEmpty(); }, std::chrono::seconds(60)));

    int good = 0;
    for (int i = 0; i < 10; ++i) {
        HttpRequest request(site(QStringLiteral("good"), QStringLiteral("/fx/body?size=300&n=%1").arg(i)), {},
                            std::chrono::seconds(30));
        request.network = &network;
        HttpResponse response;
        if (FetchOnce(request, response) && response.body == bodyPattern(300))
            ++good;
    }
    EXPECT_EQ(good, 10);
    EXPECT_FALSE(givenUpEnded.load()) << "the stalled exchange ended before the others went through";

    abandon = true;
    isGivenUp.join();
    EXPECT_TRUE(givenUp.stopped);
    EXPECT_EQ(givenUp.error, QStringLiteral("已停止"));
    waitsOut.join();
    EXPECT_FALSE(timedOut.stopped);
    EXPECT_EQ(timedOut.error, QStringLiteral("等待超时"));
}

} // namespace
