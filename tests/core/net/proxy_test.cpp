// Exchanges through real squid on loopback: the proxy the setting chooses
// is the one used (whatever the environment says), a login it asks for,
// and how a proxy that is gone, silent or unknown is named.

#include "net/httpclient.h"
#include "net/network.h"
#include "nettestsupport.h"
#include "support/realpart.h"

#include <cstdlib>

using namespace corvina;
using namespace corvina::test;

namespace {

const QString kHosts = QStringLiteral("fx.localhost,tls.localhost");

RealPart& openSquid()
{
    static RealPart part(QStringLiteral("squid"), {QStringLiteral("--hosts"), kHosts});
    return part;
}

RealPart& loginSquid()
{
    static RealPart part(QStringLiteral("squid"),
                         {QStringLiteral("--hosts"), kHosts, QStringLiteral("--auth"), QStringLiteral("ann:s3cret")});
    return part;
}

RealPart& nginx()
{
    static RealPart part(QStringLiteral("nginx"), {QStringLiteral("--upstream"), QString::number(netServer().port())});
    return part;
}

NetworkSettings manual(const QString& proxy)
{
    NetworkSettings settings = ParseProxySetting(proxy).value_or(NetworkSettings{});
    EXPECT_TRUE(ParseProxySetting(proxy)) << proxy.toStdString();
    settings.caFile = nginx().ok() ? nginx().info().value(QStringLiteral("ca")).toString() : QString();
    return settings;
}

QString squidAt(const RealPart& squid, const QString& login = {})
{
    return QStringLiteral("http://") + login + QStringLiteral("127.0.0.1:") + QString::number(squid.port());
}

struct Outcome {
    bool ok = false;
    HttpResponse response;
};

// With rules: what the way out refused must not be asked for again.
Outcome fetch(net::Network& network, const QString& url, const net::RetryPolicy& retry = {}, int timeoutSeconds = 5)
{
    HttpRequest request(url, {}, std::chrono::seconds(timeoutSeconds));
    request.network = &network;
    request.retry = retry;
    Outcome out;
    out.ok = Fetch(request, out.response);
    return out;
}

class Proxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(netServer().ok());
        if (!openSquid().ok())
            GTEST_SKIP() << openSquid().skipReason().toStdString();
    }
};

TEST_F(Proxy, TheSettingDecidesNotTheEnvironment)
{
    // The environment names the proxy; "none" goes direct all the same, a
    // manual proxy is used though the environment says nothing of it.
    const QString viaEnv = uniqueTag();
    const QString direct = uniqueTag();
    qputenv("http_proxy", squidAt(openSquid()).toUtf8());
    net::Network none(manual(QStringLiteral("none")));
    EXPECT_TRUE(fetch(none, fxUrl(QStringLiteral("/fx/text?t=") + direct)).ok);
    qunsetenv("http_proxy");
    net::Network manualProxy(manual(squidAt(openSquid())));
    const Outcome through = fetch(manualProxy, fxUrl(QStringLiteral("/fx/text?t=") + viaEnv));
    EXPECT_TRUE(through.ok) << through.response.error.toStdString();
    EXPECT_EQ(through.response.body, viaEnv.toUtf8());
    const QString log = openSquid().accessLogWith(viaEnv);
    EXPECT_TRUE(log.contains(viaEnv)) << log.toStdString();
    EXPECT_FALSE(log.contains(direct));
    EXPECT_EQ(loggedRequests(direct).size(), 1);

    // The bypass list goes around the proxy.
    NetworkSettings bypassing = manual(squidAt(openSquid()));
    bypassing.bypass = QStringLiteral("example.org, .localhost");
    net::Network around(bypassing);
    const QString bypassed = uniqueTag();
    EXPECT_TRUE(fetch(around, fxUrl(QStringLiteral("/fx/text?t=") + bypassed)).ok);
    EXPECT_FALSE(openSquid().accessLog().contains(bypassed));
}

TEST_F(Proxy, SystemSettingFollowsWhatThePlatformSaysPerHost)
{
    // The platform is asked once per host for a run; the answer is used.
    int asked = 0;
    net::Network network(manual(QStringLiteral("system")), [&](const QUrl& url) {
        ++asked;
        return url.host() == u"fx.localhost" ? squidAt(openSquid()) : QString();
    });
    const QString tag = uniqueTag();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fetch(network, fxUrl(QStringLiteral("/fx/text?t=%1-%2").arg(tag).arg(i))).ok);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(openSquid().accessLogWith(tag + QStringLiteral("-2")).count(tag), 3);
    EXPECT_EQ(network.proxyFor(fxUrl(QStringLiteral("/x"))), squidAt(openSquid()));
    network.newRun();
    EXPECT_TRUE(fetch(network, fxUrl(QStringLiteral("/fx/text?t=") + uniqueTag())).ok);
    EXPECT_EQ(asked, 2);
}

TEST_F(Proxy, SystemSettingReadsTheEnvironmentThroughLibproxy)
{
    qputenv("http_proxy", squidAt(openSquid()).toUtf8());
    net::Network network(manual(QStringLiteral("system")));
    const QString tag = uniqueTag();
    const Outcome out = fetch(network, fxUrl(QStringLiteral("/fx/text?t=") + tag));
    qunsetenv("http_proxy");
    EXPECT_TRUE(out.ok) << out.response.error.toStdString();
    EXPECT_TRUE(openSquid().accessLogWith(tag).contains(tag));
}

TEST_F(Proxy, SecureExchangesTunnelThroughTheProxy)
{
    if (!nginx().ok())
        GTEST_SKIP() << nginx().skipReason().toStdString();
    net::Network network(manual(squidAt(openSquid())));
    const QString tag = uniqueTag();
    const Outcome out = fetch(network, QStringLiteral("https://tls.localhost:%1/fx/text?t=%2")
                                           .arg(QString::number(nginx().port(QStringLiteral("good"))), tag));
    EXPECT_TRUE(out.ok) << out.response.error.toStdString();
    EXPECT_EQ(out.response.body, tag.toUtf8());
    // squid logs a tunnel when it closes (the connection is kept for the
    // next exchange); that it is the proxy's tunnel shows in the login
    // test, where the same exchange without a login is refused.
}

TEST_F(Proxy, ALoginIsAskedForRefusedOrTaken)
{
    if (!loginSquid().ok())
        GTEST_SKIP() << loginSquid().skipReason().toStdString();
    struct Case {
        const char* login;
        bool secure;
        const char* error;
    };
    const Case cases[] = {
        {"", false, "代理服务器需要登录"}, {"ann:wrong@", false, "代理服务器拒绝了登录"}, {"ann:s3cret@", false, ""},
        {"", true, "代理服务器需要登录"},  {"ann:wrong@", true, "代理服务器拒绝了登录"},  {"ann:s3cret@", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.login) + (c.secure ? " https" : " http"));
        if (c.secure && !nginx().ok())
            continue;
        net::Network network(manual(squidAt(loginSquid(), QString::fromLatin1(c.login))));
        const QString url =
            c.secure ? QStringLiteral("https://tls.localhost:%1/ok").arg(nginx().port(QStringLiteral("good")))
                     : fxUrl(QStringLiteral("/fx/text?t=") + uniqueTag());
        const Outcome out = fetch(network, url, RetryRules{});
        EXPECT_EQ(out.ok, *c.error == '\0');
        EXPECT_EQ(out.response.error.toStdString(), std::string(c.error));
        EXPECT_EQ(out.response.blocked, *c.error != '\0');
        EXPECT_FALSE(out.response.error.contains(QStringLiteral("s3cret")));
    }

    // A login a person gave (the window asked for it) is sent by every
    // later exchange through a proxy that has none of its own, in later
    // runs too, until the settings change.
    net::Network network(manual(squidAt(loginSquid())));
    network.setProxyLogin(QStringLiteral("ann"), QStringLiteral("s3cret"));
    EXPECT_TRUE(fetch(network, fxUrl(QStringLiteral("/fx/text?t=") + uniqueTag())).ok);
    network.newRun();
    EXPECT_TRUE(fetch(network, fxUrl(QStringLiteral("/fx/text?t=") + uniqueTag())).ok);
    network.setSettings(network.settings());
    EXPECT_EQ(fetch(network, fxUrl(QStringLiteral("/fx/text?t=") + uniqueTag())).response.error,
              QStringLiteral("代理服务器需要登录"));
}

TEST_F(Proxy, AProxyThatIsGoneSilentOrUnknownIsNamedAtOnce)
{
    RealPart silent(QStringLiteral("silent"));
    ASSERT_TRUE(silent.ok()) << silent.skipReason().toStdString();
    const int closed = [] {
        RealPart gone(QStringLiteral("silent"));
        return gone.port();
    }(); // nothing listens there any more
    struct Case {
        QString proxy;
        QString error;
    };
    const QString silentName = QStringLiteral("127.0.0.1:%1").arg(silent.port());
    const QString closedName = QStringLiteral("127.0.0.1:%1").arg(closed);
    const Case cases[] = {
        {QStringLiteral("http://") + closedName, QStringLiteral("无法连接代理服务器 ") + closedName},
        {QStringLiteral("http://") + silentName, QStringLiteral("无法连接代理服务器 ") + silentName},
        {QStringLiteral("http://proxy.invalid:3128"),
         QStringLiteral("无法连接代理服务器 proxy.invalid:3128（找不到该主机）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proxy.toStdString());
        net::Network network(manual(c.proxy));
        const QString tag = uniqueTag();
        const Outcome out = fetch(network, fxUrl(QStringLiteral("/fx/text?t=") + tag), RetryRules{}, 2);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.response.error.toStdString(), c.error.toStdString());
        EXPECT_TRUE(out.response.blocked);
        EXPECT_TRUE(loggedRequests(tag).isEmpty()); // nothing went direct instead
    }
}

} // namespace
