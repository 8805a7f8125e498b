// The rules that end an exchange early: the size window, the cut markers
// (reading stops at the end marker) and the two time-outs.

#include "net/httpclient.h"
#include "nettestsupport.h"
#include "support/sandbox.h"

#include <QFileInfo>

#include <chrono>

using namespace corvina;
using namespace corvina::test;

TEST(SizeWindow, AnnouncedReadAndFinalLength)
{
    struct Case {
        const char* name;
        std::uint32_t minK;
        std::uint32_t maxK;
        int size;
        bool announced; // Content-Length sent
        bool ok;
        bool bodyEmpty; // rejected before the body was read
    };
    const Case cases[] = {
        {"min 10, announced 10240", 10, 0, 10240, true, true, false},
        {"min 10, announced 10239", 10, 0, 10239, true, false, true},
        {"min 10, 10239 unannounced", 10, 0, 10239, false, false, false},
        {"max 1, announced 1024", 0, 1, 1024, true, true, false},
        {"max 1, announced 1025", 0, 1, 1025, true, false, true},
        {"max 1, 1024 unannounced", 0, 1, 1024, false, true, false},
        {"max 1, 1025 unannounced", 0, 1, 1025, false, false, false},
        {"max 0: no upper limit", 0, 0, 300000, false, true, false},
        {"max 2, large unannounced body stops early", 0, 2, 3000000, false, false, false},
    };
    for (const Case& c : cases) {
        HttpRequest request =
            fxRequest(QStringLiteral("/fx/body?size=%1%2").arg(c.size).arg(c.announced ? "" : "&nolen=1"));
        request.minSizeK = c.minK;
        request.maxSizeK = c.maxK;
        HttpResponse response;
        EXPECT_EQ(FetchOnce(request, response), c.ok) << c.name;
        EXPECT_EQ(response.body.isEmpty(), c.bodyEmpty) << c.name;
        EXPECT_EQ(response.bodyBytes, response.body.size()) << c.name;
        if (c.ok) {
            EXPECT_EQ(response.body, bodyPattern(c.size)) << c.name;
        }
        if (c.maxK && !c.ok) { // reading stopped soon after the limit
            EXPECT_LT(response.body.size(), 1024 * c.maxK + 200 * 1024) << c.name;
        }
    }
}

TEST(SizeWindow, AnnouncedLengthRejectsEvenAnEmptyBody)
{
    HttpRequest request = fxRequest(QStringLiteral("/fx/body?size=0"));
    request.minSizeK = 1;
    HttpResponse response;
    EXPECT_FALSE(FetchOnce(request, response));
}

TEST(Markers, PlainBodyIsCutWhileReading)
{
    struct Case {
        const char* layout;
        const char* shaping;
        QByteArray expected;
    };
    const Case cases[] = {
        {"twice", "", " LIST "},
        {"twice", "&trickle=3,2", " LIST "}, // markers split across arrivals
        // The end marker arrives, then the server stalls: the start marker
        // behind it is never read.
        {"endfirst", "&stall=17", "HEAD "},
        {"startonly", "", " REST"},
    };
    for (const Case& c : cases) {
        HttpRequest request =
            fxRequest(QStringLiteral("/fx/markers?layout=%1%2").arg(c.layout, QLatin1StringView(c.shaping)));
        request.startMarker = "window.picList";
        request.endMarker = "photoidsList";
        HttpResponse response;
        ASSERT_TRUE(FetchOnce(request, response)) << c.layout << c.shaping;
        EXPECT_EQ(response.body, c.expected) << c.layout << c.shaping;
        EXPECT_EQ(response.startMarker, "window.picList");
        EXPECT_EQ(GetText(response, kTextInflate), QString::fromLatin1(c.expected));
    }
}

TEST(Markers, ReadingStopsAtTheEndMarker)
{
    // The server sends the end marker, then goes silent for 30 s: the
    // exchange only succeeds if the client stops reading there.
    const QByteArray text = "abc window.picList LIST photoidsList and then much more";
    const qsizetype upToEnd = text.indexOf("photoidsList") + 12;
    HttpRequest request = fxRequest(
        QStringLiteral("/fx/text?t=%1&stall=%2").arg(QString::fromLatin1(text.toPercentEncoding())).arg(upToEnd), 5000);
    request.startMarker = "window.picList";
    request.endMarker = "photoidsList";
    HttpResponse response;
    ASSERT_TRUE(FetchOnce(request, response));
    EXPECT_EQ(response.body, " LIST ");

    // The connection given up there does not spoil the next exchange.
    HttpRequest next = fxRequest(QStringLiteral("/fx/text?t=next"));
    ASSERT_TRUE(FetchOnce(next, response));
    EXPECT_EQ(response.body, "next");
}

TEST(Markers, CompressedBodiesAndSavedBodiesAreNotCutWhileReading)
{
    HttpRequest request = fxRequest(QStringLiteral("/fx/markers?layout=twice&gzip=1"));
    request.startMarker = "window.picList";
    request.endMarker = "photoidsList";
    HttpResponse response;
    ASSERT_TRUE(FetchOnce(request, response));
    ASSERT_TRUE(response.compressed);
    EXPECT_EQ(GetText(response, kTextInflate), QStringLiteral(" LIST "));

    Sandbox box;
    request = fxRequest(QStringLiteral("/fx/markers?layout=twice"));
    request.startMarker = "window.picList";
    request.endMarker = "photoidsList";
    request.savePath = box.file(QStringLiteral("list.txt"));
    ASSERT_TRUE(FetchOnce(request, response));
    EXPECT_EQ(box.read(QStringLiteral("list.txt")), "head window.picList first window.picList LIST photoidsList tail");
}

TEST(Timeouts, EachLimitBoundsItsOwnWait)
{
    // Which limit applied shows in the outcome: each silence is longer
    // than the short limit and shorter than the long one, so the wrong
    // limit would let the exchange succeed (or fail) where it must not.
    struct Case {
        const char* name;
        const char* query;
        std::uint32_t connectMs;
        std::uint32_t readMs;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        // No answer for 1.5 s after the request went out: the connect limit applies.
        {"slow answer, short connect limit", "size=10&_latency=1500", 300, 5000, false, "连接超时"},
        {"slow answer, short read limit", "size=10&_latency=1500", 5000, 300, true, ""},
        // The body is silent for 1.5 s after 100 bytes: the read limit applies.
        {"stall, short read limit", "size=1000&stall=100&resume=1500", 5000, 300, false, "等待超时"},
        {"stall, short connect limit", "size=1000&stall=100&resume=1500", 300, 5000, true, ""},
        // 1 s of trickling at 2 KB/s, never more than 100 ms without a byte:
        // neither the read limit nor the speed floor is hit.
        {"trickle under the read limit", "size=2000&trickle=200,100", 5000, 400, true, ""},
    };
    for (const Case& c : cases) {
        HttpRequest request = fxRequest(QStringLiteral("/fx/body?") + QLatin1StringView(c.query));
        request.connectTimeout = std::chrono::milliseconds(c.connectMs);
        request.readTimeout = std::chrono::milliseconds(c.readMs);
        HttpResponse response;
        EXPECT_EQ(FetchOnce(request, response), c.ok) << c.name;
        EXPECT_EQ(response.error, QString::fromUtf8(c.error)) << c.name;
    }
}

TEST(PageLimit, EndlessBodyFailsAtThePageLimit)
{
    HttpRequest request = fxRequest(QStringLiteral("/fx/endless"));
    HttpResponse response;
    EXPECT_FALSE(FetchOnce(request, response));
    EXPECT_LE(response.body.size(), static_cast<qsizetype>(kMaxPageTextBytes));
    // The body's room stops at the limit: QByteArray's own doubling would
    // have held (and half written) a block of twice the limit.
    EXPECT_LE(response.body.capacity(), static_cast<qsizetype>(kMaxPageTextBytes));
    EXPECT_EQ(response.error, QStringLiteral("页面过大"));

    // A body just under the limit is still a page.
    request = fxRequest(QStringLiteral("/fx/endless?limit=%1").arg(kMaxPageTextBytes - 64 * 1024));
    EXPECT_TRUE(FetchOnce(request, response)) << response.error.toStdString();
    EXPECT_EQ(response.bodyBytes, static_cast<qint64>(kMaxPageTextBytes - 64 * 1024));
}

TEST(SpeedFloor, TrickleFailsSteadyPicturesComplete)
{
    struct Case {
        const char* name;
        const char* query;
        bool toFile;
        std::uint32_t deadlineMs;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        // One byte every 300 ms: never 1 s without a byte, but far below the floor.
        {"trickling page", "size=1000&trickle=1,300", false, 0, false, "传输过慢"},
        {"trickling picture", "size=1000&trickle=1,300", true, 0, false, "传输过慢"},
        // 3 KB/s for 2 s: above the floor.
        {"steady picture past the page deadline", "size=6000&trickle=300,100", true, 800, true, ""},
        {"steady page within its deadline", "size=6000&trickle=300,100", false, 0, true, ""},
        {"steady page past its deadline", "size=6000&trickle=300,100", false, 800, false, "页面读取超时"},
    };
    for (const Case& c : cases) {
        Sandbox box;
        HttpRequest request = fxRequest(QStringLiteral("/fx/body?") + QLatin1StringView(c.query));
        request.readTimeout = std::chrono::milliseconds(1000);
        if (c.deadlineMs)
            request.pageDeadlineMs = c.deadlineMs;
        if (c.toFile)
            request.savePath = box.file(QStringLiteral("picture.jpg"));
        HttpResponse response;
        EXPECT_EQ(FetchOnce(request, response), c.ok) << c.name;
        // The limit named ended it: without it a trickle of 1,000 bytes
        // would take five minutes.
        EXPECT_EQ(response.error, QString::fromUtf8(c.error)) << c.name;
        if (c.toFile) {
            EXPECT_EQ(QFileInfo::exists(request.savePath), c.ok) << c.name;
        }
    }
}
