// The transfers of one network, driven together on its engine thread: one
// exchange that stalls or is given up holds no other, and a server that
// speaks HTTP/1.1 gets no more connections than the per-host bound, each
// kept for the next exchanges.

#include "net/httpclient.h"
#include "net/network.h"
#include "net/transferengine.h"
#include "nettestsupport.h"
#include "support/qstringprinter.h"

#include <QJsonObject>
#include <QSet>

#include <atomic>
#include <thread>
#include <vector>

using namespace corvina;
using namespace corvina::test;

namespace {

// Two exchanges stall after a few bytes, one until its read limit, one
// until it is given up; meanwhile other exchanges of the same network go
// through, and each stalled one ends alone, with its own reason.
TEST(Transfers, AStalledOrAbandonedExchangeHoldsNoOther)
{
    ASSERT_TRUE(netServer().ok());
    net::Network network;
    std::atomic<bool> abandon{false};
    std::atomic<bool> stalledEnded{false};

    HttpResponse timedOut;
    std::thread waitsOut([&] {
        HttpRequest request = fxRequest(QStringLiteral("/fx/body?size=5000&stall=100"), 4000);
        request.network = &network;
        (void)FetchOnce(request, timedOut);
        stalledEnded = true;
    });
    HttpResponse givenUp;
    std::thread isGivenUp([&] {
        HttpRequest request = fxRequest(QStringLiteral("/fx/body?size=5000&stall=100"), 30000);
        request.network = &network;
        request.abandon = &abandon;
        (void)FetchOnce(request, givenUp);
    });

    const QString tag = uniqueTag();
    int good = 0;
    for (int i = 0; i < 10; ++i) {
        HttpRequest request = fxRequest(QStringLiteral("/fx/body?size=300&%1=%2").arg(tag).arg(i));
        request.network = &network;
        HttpResponse response;
        if (FetchOnce(request, response) && response.body == bodyPattern(300))
            ++good;
    }
    EXPECT_EQ(good, 10);
    EXPECT_FALSE(stalledEnded.load()) << "the stalled exchange ended before the others went through";

    abandon = true;
    isGivenUp.join();
    EXPECT_TRUE(givenUp.stopped);
    EXPECT_EQ(givenUp.error, QStringLiteral("已停止"));
    waitsOut.join();
    EXPECT_FALSE(timedOut.stopped);
    EXPECT_EQ(timedOut.error, QStringLiteral("等待超时"));
}

// The stand-in speaks HTTP/1.1 only: more threads than the bound, each
// making several exchanges at once, share at most the bound's connections.
TEST(Transfers, AnHttpOneServerGetsAtMostTheBoundOfConnections)
{
    ASSERT_TRUE(netServer().ok());
    net::Network network;
    const QString tag = uniqueTag();
    constexpr int kThreads = net::TransferEngine::kMaxHostConnections + 5;
    constexpr int kEach = 4;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                HttpRequest request = fxRequest(QStringLiteral("/fx/body?size=20000&%1=%2-%3").arg(tag).arg(t).arg(i));
                request.network = &network;
                HttpResponse response;
                if (FetchOnce(request, response) && response.bodyBytes == 20000)
                    ++good;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good.load(), kThreads * kEach);
    QSet<int> ports;
    for (const QJsonObject& entry : loggedRequests(tag))
        ports.insert(entry.value(QStringLiteral("client_port")).toInt());
    EXPECT_LE(ports.size(), net::TransferEngine::kMaxHostConnections);
    EXPECT_GE(ports.size(), 2) << "the exchanges did not go side by side";
}

} // namespace
