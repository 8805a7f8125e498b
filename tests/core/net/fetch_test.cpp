// Fetch: attempts, the acceptance test and the pause after failed attempts.

#include "net/httpclient.h"
#include "net/network.h"
#include "nettestsupport.h"
#include "support/sandbox.h"
#include "support/simulatedclock.h"

#include <chrono>

using namespace corvina;
using namespace corvina::test;

TEST(Fetch, ZeroAttemptsMakeNoRequest)
{
    const QString tag = uniqueTag();
    HttpRequest request = fxRequest(QStringLiteral("/fx/text?t=x&") + tag);
    request.retryCount = 0;
    HttpResponse response;
    EXPECT_FALSE(Fetch(request, response));
    EXPECT_TRUE(loggedRequests(tag).isEmpty());
}

TEST(Fetch, AcceptanceTestDecidesTheAttempts)
{
    struct Case {
        const char* name;
        const char* path; // + "&<tag>"
        std::uint32_t minLength;
        QByteArray retryMarker;
        int flags;
        bool ok;
        int requests; // of 3 allowed
    };
    const Case cases[] = {
        {"plain success", "/fx/text?t=hello", 0, "", 0, true, 1},
        {"marker in the body", "/fx/text?t=please%20retry%20later", 0, "retry", 0, false, 3},
        {"empty body with a marker set", "/fx/text?t=", 0, "retry", 0, false, 3},
        {"body without the marker", "/fx/text?t=fine", 0, "retry", 0, true, 1},
        {"body of exactly the minimum", "/fx/body?size=10", 10, "", 0, false, 3},
        {"body one longer", "/fx/body?size=11", 10, "", 0, true, 1},
        // The marker is only visible once the body is inflated (flag 1).
        {"compressed, flag 1 inflates", "/fx/text?gzip=1&t=please%20retry", 0, "retry", kFetchCacheWrite, false, 3},
        {"compressed, raw bytes tested", "/fx/text?gzip=1&t=please%20retry", 0, "retry", 0, true, 1},
        {"failed exchange", "/fx/body?size=100&stall=10", 0, "", 0, false, 3},
    };
    for (const Case& c : cases) {
        const QString tag = uniqueTag();
        HttpRequest request = fxRequest(QLatin1StringView(c.path) + QStringLiteral("&") + tag);
        request.readTimeout = std::chrono::milliseconds(300);
        request.retryCount = 3;
        request.retryDelay = std::chrono::seconds(0);
        request.minLength = c.minLength;
        request.retryMarker = c.retryMarker;
        HttpResponse response;
        EXPECT_EQ(Fetch(request, response, c.flags), c.ok) << c.name;
        EXPECT_EQ(loggedRequests(tag).size(), c.requests) << c.name;
    }
}

TEST(Fetch, AcceptanceTestAlsoWorksForSavedBodies)
{
    Sandbox box;
    const QString tag = uniqueTag();
    HttpRequest request = fxRequest(QStringLiteral("/fx/text?t=please%20retry&") + tag);
    request.savePath = box.file(QStringLiteral("out.bin"));
    request.retryCount = 2;
    request.retryMarker = "retry";
    HttpResponse response;
    EXPECT_FALSE(Fetch(request, response));
    EXPECT_EQ(loggedRequests(tag).size(), 2);
    EXPECT_TRUE(response.body.isEmpty());
}

TEST(Fetch, PausesAfterEveryFailedAttemptIncludingTheLast)
{
    SimulatedClock clock;
    net::Network network(clock);
    HttpRequest request = fxRequest(QStringLiteral("/fx/reset"));
    request.network = &network;
    request.retryCount = 2;
    request.retryDelay = std::chrono::seconds(1);
    HttpResponse response;
    EXPECT_FALSE(Fetch(request, response));
    EXPECT_EQ(clock.pauses(), 2);
    EXPECT_EQ(clock.elapsed(), std::chrono::seconds(2));

    // A success returns at once.
    request = fxRequest(QStringLiteral("/fx/text?t=ok"));
    request.network = &network;
    request.retryDelay = std::chrono::seconds(1);
    EXPECT_TRUE(Fetch(request, response));
    EXPECT_EQ(clock.pauses(), 2);
}
