// Fetch: the acceptance test and the retries it asks for, and no pause once
// the request has failed.

#include "net/httpclient.h"
#include "net/network.h"
#include "nettestsupport.h"
#include "support/sandbox.h"
#include "support/simulatedclock.h"

#include <chrono>

using namespace corvina;
using namespace corvina::test;

namespace {

// Rules that ask again twice after a refused body or a passing failure.
RetryRules twoPassingRetries()
{
    RetryRules rules;
    rules.passingRetries = 2;
    return rules;
}

} // namespace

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
        // The marker is only visible once the body is inflated.
        {"compressed, inflated for the test", "/fx/text?gzip=1&t=please%20retry", 0, "retry", kFetchTestInflatedBody,
         false, 3},
        {"compressed, raw bytes tested", "/fx/text?gzip=1&t=please%20retry", 0, "retry", 0, true, 1},
        // A body that stops coming is no passing failure: asked once.
        {"failed exchange", "/fx/body?size=100&stall=10", 0, "", 0, false, 1},
    };
    for (const Case& c : cases) {
        SimulatedClock clock;
        net::Network network(clock);
        const QString tag = uniqueTag();
        HttpRequest request = fxRequest(QLatin1StringView(c.path) + QStringLiteral("&") + tag);
        request.network = &network;
        request.readTimeout = std::chrono::milliseconds(300);
        request.retry = twoPassingRetries();
        request.minLength = c.minLength;
        request.retryMarker = c.retryMarker;
        HttpResponse response;
        EXPECT_EQ(Fetch(request, response, c.flags), c.ok) << c.name;
        EXPECT_EQ(loggedRequests(tag).size(), c.requests) << c.name;
        // The passing backoff before every request made again (1 s, then
        // 2 s, each up to a quarter longer), nothing after the last.
        const std::chrono::milliseconds least{c.requests == 3 ? 3000 : 0};
        EXPECT_GE(clock.elapsed(), least) << c.name;
        EXPECT_LE(clock.elapsed(), least * 5 / 4) << c.name;
        EXPECT_EQ(response.retried.passing, c.requests - 1) << c.name;
        if (!c.ok && c.requests > 1) {
            EXPECT_EQ(response.error, QStringLiteral("内容不完整")) << c.name;
        }
    }
}

TEST(Fetch, AcceptanceTestAlsoWorksForSavedBodies)
{
    Sandbox box;
    SimulatedClock clock;
    net::Network network(clock);
    const QString tag = uniqueTag();
    HttpRequest request = fxRequest(QStringLiteral("/fx/text?t=please%20retry&") + tag);
    request.network = &network;
    request.savePath = box.file(QStringLiteral("out.bin"));
    RetryRules once;
    once.passingRetries = 1;
    request.retry = once;
    request.retryMarker = "retry";
    HttpResponse response;
    EXPECT_FALSE(Fetch(request, response));
    EXPECT_EQ(loggedRequests(tag).size(), 2);
    EXPECT_TRUE(response.body.isEmpty());
    EXPECT_EQ(response.error, QStringLiteral("内容不完整"));
}

TEST(Fetch, PausesOnlyBeforeARequestMadeAgain)
{
    // Without rules a failure is final and returns at once.
    SimulatedClock clock;
    net::Network network(clock);
    const QString tag = uniqueTag();
    HttpRequest request = fxRequest(QStringLiteral("/fx/reset?") + tag);
    request.network = &network;
    HttpResponse response;
    EXPECT_FALSE(Fetch(request, response));
    EXPECT_EQ(loggedRequests(tag).size(), 1);
    EXPECT_EQ(clock.pauses(), 0);

    // A refused body under rules: one pause of the passing backoff (1 s
    // and up to a quarter more) before the second request, none after it.
    const QString refusedTag = uniqueTag();
    request = fxRequest(QStringLiteral("/fx/text?t=") + refusedTag);
    request.network = &network;
    RetryRules once;
    once.passingRetries = 1;
    request.retry = once;
    request.minLength = 1000;
    EXPECT_FALSE(Fetch(request, response));
    EXPECT_EQ(loggedRequests(refusedTag).size(), 2);
    EXPECT_GE(clock.elapsed(), std::chrono::milliseconds(1000));
    EXPECT_LE(clock.elapsed(), std::chrono::milliseconds(1250));

    // A success returns at once.
    const auto before = clock.elapsed();
    request = fxRequest(QStringLiteral("/fx/text?t=ok"));
    request.network = &network;
    request.retry = once;
    EXPECT_TRUE(Fetch(request, response));
    EXPECT_EQ(clock.elapsed(), before);
}
