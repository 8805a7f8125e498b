// The retry rules: waits a busy service asks for (429, 503 and Retry-After),
// passing failures tried again, the host held during a wait, and stops that
// end a wait. Each test refuses requests on a host of its own through the
// stand-in's refusal control. The waits run on a simulated clock: they take
// no time, and a test knows to the millisecond how long they were.

#include "net/hostgate.h"
#include "net/httpclient.h"
#include "net/network.h"
#include "net/retrypolicy.h"
#include "net/retryrules.h"
#include "nettestsupport.h"
#include "support/sandbox.h"
#include "support/simulatedclock.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QLocale>
#include <QUrlQuery>

#include <atomic>
#include <chrono>
#include <limits>

using namespace corvina;
using namespace corvina::test;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// What the stand-in logged for one request.
struct Logged {
    QString target;
    QString status; // "200", "429", "reset", ...
};

// The logged requests to host, in arrival order.
QList<Logged> requestsTo(const QString& host)
{
    QList<Logged> found;
    for (const QByteArray& line : netServer().requestLog().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value(QStringLiteral("host")).toString() != host)
            continue;
        const QJsonValue status = entry.value(QStringLiteral("status"));
        found.append({entry.value(QStringLiteral("target")).toString(),
                      status.isString() ? status.toString() : QString::number(status.toInt())});
    }
    return found;
}

QStringList statusesOf(const QList<Logged>& requests)
{
    QStringList statuses;
    for (const Logged& r : requests)
        statuses << r.status;
    return statuses;
}

// Refuses the requests to host (and its subdomains) the first `times` times
// each target is asked for.
void refuse(const QString& host, const QString& status, const QString& retryAfter, int times,
            const QString& pathPrefix = {})
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("host"), host);
    query.addQueryItem(QStringLiteral("status"), status);
    if (!retryAfter.isEmpty())
        query.addQueryItem(QStringLiteral("retry_after"), QString::fromLatin1(QUrl::toPercentEncoding(retryAfter)));
    query.addQueryItem(QStringLiteral("times"), QString::number(times));
    if (!pathPrefix.isEmpty())
        query.addQueryItem(QStringLiteral("path"), QString::fromLatin1(QUrl::toPercentEncoding(pathPrefix)));
    HttpResponse response;
    ASSERT_TRUE(FetchOnce(fxRequest(QStringLiteral("/_standin/refuse?") + query.query(QUrl::FullyEncoded)), response));
    ASSERT_EQ(response.status, 200);
}

// A host name of the test's own below *.localhost.
QString ownHost()
{
    return uniqueTag() + QStringLiteral(".retry.localhost");
}

// The network of one test, waiting on a simulated clock.
struct SimulatedNetwork {
    SimulatedClock clock;
    net::Network network{clock};
};

HttpRequest politeRequest(SimulatedNetwork& net, const QString& host, const QString& path, RetryRules rules = {})
{
    HttpRequest request = fxRequest(path);
    request.url = fxUrl(path, host);
    request.retry = rules;
    request.network = &net.network;
    return request;
}

milliseconds waited(const SimulatedNetwork& net)
{
    return std::chrono::duration_cast<milliseconds>(net.clock.elapsed());
}

QString httpDate(QDateTime at)
{
    return QLocale::c().toString(at.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
}

} // namespace

TEST(RetryRules, RetryAfterValuesAndBackoffs)
{
    const qint64 now = QDateTime(QDate(2015, 10, 21), QTime(7, 27, 30), Qt::UTC).toSecsSinceEpoch();
    struct Case {
        const char* headers;
        qint64 seconds; // -1: no value
    };
    const Case cases[] = {
        {"HTTP/1.1 429 Too Many Requests\r\nRetry-After: 5\r\n\r\n", 5},
        {"HTTP/1.1 503 x\r\nretry-after:0\r\n", 0},
        {"HTTP/1.1 503 x\r\nRetry-After: Wed, 21 Oct 2015 07:28:00 GMT\r\n", 30},
        {"HTTP/1.1 503 x\r\nRetry-After: Wed, 21 Oct 2015 07:00:00 GMT\r\n", 0}, // passed
        {"HTTP/1.1 503 x\r\nRetry-After: soon\r\n", -1},
        {"HTTP/1.1 503 x\r\nRetry-After: -5\r\n", -1},
        {"HTTP/1.1 503 x\r\nRetry-After:\r\n", -1},
        {"HTTP/1.1 503 x\r\nX-Retry-After: 5\r\n", -1},
        {"HTTP/1.1 503 x\r\n", -1},
        {"HTTP/1.1 503 x\r\nRetry-After: 99999999999999999999\r\n", 999'999'999},
        // Leading zeros are the number they lead.
        {"HTTP/1.1 503 x\r\nRetry-After: 0000000005\r\n", 5},
        {"HTTP/1.1 503 x\r\nRetry-After: 000000000000000000000000000000000000120\r\n", 120},
        {"HTTP/1.1 503 x\r\nRetry-After: 0000\r\n", 0},
        // Dates too far ahead to count in milliseconds are held at the ceiling.
        {"HTTP/1.1 503 x\r\nRetry-After: Fri, 01 Jan 999999999 00:00:00 GMT\r\n", 999'999'999},
        {"HTTP/1.1 503 x\r\nRetry-After: Fri, 01 Jan 9999 00:00:00 GMT\r\n", 999'999'999},
    };
    for (const Case& c : cases) {
        const auto wait = net::RetryAfter(QString::fromLatin1(c.headers), now);
        if (c.seconds < 0)
            EXPECT_FALSE(wait.has_value()) << c.headers;
        else
            EXPECT_EQ(wait, seconds(c.seconds)) << c.headers;
    }

    // Whatever the service names, a wait is within the limit or refused;
    // the limit itself is clamped before it is compared.
    struct Judged {
        const char* name;
        const char* headers;
        int refusal;
        qint64 longest;
        bool beyond;
        qint64 asked; // seconds
        qint64 waitMs;
    };
    const Judged judged[] = {
        {"named, within", "Retry-After: 5\r\n", 1, 300, false, 5, 5000},
        {"named, the limit itself", "Retry-After: 300\r\n", 1, 300, false, 300, 300'000},
        {"named, past the limit", "Retry-After: 301\r\n", 1, 300, true, 301, 0},
        {"far-year date", "Retry-After: Fri, 01 Jan 999999999 00:00:00 GMT\r\n", 1, 300, true, 999'999'999, 0},
        {"far-year date, the largest limit", "Retry-After: Fri, 01 Jan 999999999 00:00:00 GMT\r\n", 1, 86400, true,
         999'999'999, 0},
        {"leading zeros", "Retry-After: 0000000005\r\n", 1, 300, false, 5, 5000},
        {"none named: backoff", "", 3, 300, false, 4, 4000},
        {"none named: backoff past a small limit", "", 7, 30, true, 60, 0},
        {"a negative limit waits for nothing", "Retry-After: 1\r\n", 1, -5, true, 1, 0},
        {"a limit past the ceiling", "Retry-After: 99999999999999999999\r\n", 1, std::numeric_limits<qint64>::max(),
         false, 999'999'999, 999'999'999'000},
    };
    for (const Judged& j : judged) {
        const net::BusyWait verdict = net::JudgeBusyAnswer(
            QStringLiteral("HTTP/1.1 429 x\r\n") + QString::fromLatin1(j.headers), now, j.refusal, seconds(j.longest));
        EXPECT_EQ(verdict.beyondLimit, j.beyond) << j.name;
        EXPECT_EQ(verdict.asked, seconds(j.asked)) << j.name;
        EXPECT_EQ(verdict.wait, milliseconds(j.waitMs)) << j.name;
    }

    const int busy[] = {1, 2, 4, 8, 16, 32, 60, 60, 60};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(net::BusyBackoff(i + 1), seconds(busy[i])) << i + 1;
    EXPECT_EQ(net::PassingBackoff(1, 0), milliseconds(1000));
    EXPECT_EQ(net::PassingBackoff(2, 0.5), milliseconds(2250));
    EXPECT_EQ(net::PassingBackoff(3, 1), milliseconds(5000));
}

// How many requests each pass of a picture may make, counting from what the
// policy allows; the pool test checks the same against the stand-in.
TEST(RetryPolicy, PassesShareThePassingRetries)
{
    // Requests a pass makes when every one fails passingly.
    const auto requestsOf = [](const net::RetryPolicy& pass, RetryCounts made) {
        int requests = 1;
        for (int pause = 1; pass.afterPassing(made, pause, 0).again; ++pause, ++made.passing)
            ++requests;
        return std::pair{requests, made};
    };
    struct Case {
        int passingRetries;
        int first;    // requests in the first pass
        bool last;    // a last pass follows
        int lastMost; // requests in it
    };
    const Case cases[] = {{0, 1, false, 0}, {1, 1, true, 1}, {2, 2, true, 1},
                          {3, 2, true, 2},  {4, 3, true, 2}, {-3, 1, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passingRetries);
        RetryRules rules;
        rules.passingRetries = c.passingRetries;
        const net::RetryPolicy policy(rules);
        const auto [first, afterFirst] = requestsOf(policy.firstPass(), {});
        EXPECT_EQ(first, c.first);
        ASSERT_EQ(policy.leavesLastPass(afterFirst), c.last);
        if (c.last) {
            const auto [last, afterLast] = requestsOf(policy.lastPass(), policy.lastPassStart(afterFirst));
            EXPECT_EQ(last, c.lastMost);
            EXPECT_EQ(first + last, 1 + c.passingRetries);
        }
    }

    // Without rules nothing is made again, and the pool still gives a
    // failed picture one more request at the end.
    const net::RetryPolicy none;
    EXPECT_FALSE(none.afterPassing({}, 1, 0).again);
    EXPECT_FALSE(none.afterBusy({}, QStringLiteral("HTTP/1.1 429 x\r\nRetry-After: 1\r\n"), 0).again);
    EXPECT_TRUE(none.leavesLastPass({}));
    EXPECT_EQ(none.lastPassStart({}).total(), 0);

    // A busy answer: the service's wait, told; past the longest wait,
    // refused with the seconds it asked for; past busyRetries, the end.
    RetryRules busy;
    busy.busyRetries = 1;
    busy.longestWait = seconds(60);
    const net::RetryPolicy polite(busy);
    const net::RetryStep waited = polite.afterBusy({}, QStringLiteral("HTTP/1.1 503 x\r\nRetry-After: 7\r\n"), 0);
    EXPECT_TRUE(waited.again);
    EXPECT_TRUE(waited.serviceWait);
    EXPECT_EQ(waited.wait, seconds(7));
    const net::RetryStep refused = polite.afterBusy({}, QStringLiteral("HTTP/1.1 503 x\r\nRetry-After: 61\r\n"), 0);
    EXPECT_FALSE(refused.again);
    EXPECT_EQ(refused.refusal, QStringLiteral("服务器要求等待61秒，超过上限"));
    EXPECT_FALSE(polite.afterBusy({1, 0}, QStringLiteral("HTTP/1.1 503 x\r\nRetry-After: 1\r\n"), 0).again);
    EXPECT_FALSE(polite.allowance({1, 0}).busy);
    EXPECT_TRUE(polite.allowance({1, 0}).passing);
    EXPECT_TRUE(polite.allowance({0, 1}).freshConnection);
}

TEST(BusyService, RefusalsAreWaitedForAndNeverSaved)
{
    struct Case {
        const char* name;
        QString status;
        QString retryAfter;
        int times;
        milliseconds least; // waited in all, at least (and at most one second more)
    };
    const QString inTwoSeconds = QStringLiteral("date+2"); // made when the case runs
    const Case cases[] = {
        {"429, Retry-After 1", QStringLiteral("429"), QStringLiteral("1"), 1, milliseconds(1000)},
        {"503, Retry-After 1", QStringLiteral("503"), QStringLiteral("1"), 1, milliseconds(1000)},
        {"429 twice, no Retry-After: 1 s, then 2 s", QStringLiteral("429"), QString(), 2, milliseconds(3000)},
        // Whole seconds of the date left: one or two.
        {"503, Retry-After as an HTTP date", QStringLiteral("503"), inTwoSeconds, 1, milliseconds(1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        SimulatedNetwork net;
        const QString host = ownHost();
        refuse(host, c.status,
               c.retryAfter == inTwoSeconds ? httpDate(QDateTime::currentDateTimeUtc().addSecs(2)) : c.retryAfter,
               c.times);
        HttpRequest request = politeRequest(net, host, QStringLiteral("/fx/body?size=3000"));
        request.savePath = box.file(QStringLiteral("picture.jpg"));
        std::vector<int> told;
        request.onWait = [&](int left) { told.push_back(left); };
        HttpResponse response;
        EXPECT_TRUE(Fetch(request, response));
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.retried.total(), c.times);
        EXPECT_EQ(box.read(QStringLiteral("picture.jpg")), bodyPattern(3000));
        // Nothing but the picture: no refusal page, no part file.
        EXPECT_EQ(QDir(box.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("picture.jpg")});

        const QList<Logged> requests = requestsTo(host);
        QStringList expected(c.times, c.status);
        expected << QStringLiteral("200");
        EXPECT_EQ(statusesOf(requests), expected);
        EXPECT_GE(waited(net), c.least);
        EXPECT_LE(waited(net), c.least + milliseconds(1000));
        // The wait was told, down to its end.
        ASSERT_FALSE(told.empty());
        EXPECT_GE(told.front(), 1);
        EXPECT_EQ(told.back(), 0);
    }
}

TEST(BusyService, LimitsOfTriesAndWaits)
{
    // Refused more often than the rules allow: the last answer counts as it is.
    SimulatedNetwork net;
    const QString busyHost = ownHost();
    refuse(busyHost, QStringLiteral("429"), QStringLiteral("1"), 5);
    RetryRules rules;
    rules.busyRetries = 1;
    HttpResponse response;
    EXPECT_TRUE(Fetch(politeRequest(net, busyHost, QStringLiteral("/fx/text?t=page"), rules), response));
    EXPECT_EQ(response.status, 429);
    EXPECT_EQ(statusesOf(requestsTo(busyHost)), QStringList({QStringLiteral("429"), QStringLiteral("429")}));
    EXPECT_EQ(waited(net), milliseconds(1000));

    // A wait longer than the longest wait is not waited.
    SimulatedNetwork slow;
    const QString slowHost = ownHost();
    refuse(slowHost, QStringLiteral("503"), QStringLiteral("600"), 1);
    EXPECT_FALSE(Fetch(politeRequest(slow, slowHost, QStringLiteral("/fx/text?t=page")), response));
    EXPECT_EQ(slow.clock.pauses(), 0);
    EXPECT_EQ(response.error, QStringLiteral("服务器要求等待600秒，超过上限"));
    EXPECT_EQ(requestsTo(slowHost).size(), 1);
    EXPECT_LE(slow.network.gates().heldUntil(net::GateKey(fxUrl(QStringLiteral("/"), slowHost))), slow.clock.now());

    // A date in a far year is longer than any limit: refused at once, with
    // a sane count, and the host is not held for it.
    SimulatedNetwork distant;
    const QString farHost = ownHost();
    refuse(farHost, QStringLiteral("429"), QStringLiteral("Fri, 01 Jan 999999999 00:00:00 GMT"), 1);
    EXPECT_FALSE(Fetch(politeRequest(distant, farHost, QStringLiteral("/fx/text?t=page")), response));
    EXPECT_EQ(response.error, QStringLiteral("服务器要求等待999999999秒，超过上限"));
    EXPECT_EQ(requestsTo(farHost).size(), 1);
    EXPECT_LE(distant.network.gates().heldUntil(net::GateKey(fxUrl(QStringLiteral("/"), farHost))),
              distant.clock.now());
    // Asked again (the stand-in refuses a target once), it is answered at once.
    EXPECT_TRUE(Fetch(politeRequest(distant, farHost, QStringLiteral("/fx/text?t=page")), response));
    EXPECT_EQ(distant.clock.pauses(), 0);

    // Leading zeros: "0000000001" is one second, waited.
    SimulatedNetwork zeros;
    const QString zerosHost = ownHost();
    refuse(zerosHost, QStringLiteral("503"), QStringLiteral("0000000001"), 1);
    EXPECT_TRUE(Fetch(politeRequest(zeros, zerosHost, QStringLiteral("/fx/text?t=page")), response));
    EXPECT_EQ(waited(zeros), milliseconds(1000));
    EXPECT_EQ(statusesOf(requestsTo(zerosHost)), QStringList({QStringLiteral("503"), QStringLiteral("200")}));

    // Without retry rules a refusal is an answer like any other.
    SimulatedNetwork plainNet;
    const QString plainHost = ownHost();
    refuse(plainHost, QStringLiteral("503"), QStringLiteral("1"), 1);
    HttpRequest plain = politeRequest(plainNet, plainHost, QStringLiteral("/fx/text?t=page"));
    plain.retry = {};
    EXPECT_TRUE(Fetch(plain, response));
    EXPECT_EQ(response.status, 503);
    EXPECT_EQ(requestsTo(plainHost).size(), 1);
    EXPECT_EQ(plainNet.clock.pauses(), 0);
}

// While the held host's wait runs (inside it, on the same thread, so the
// order is certain): a request to another host starts at once, one to the
// held host only once the hold is over.
TEST(BusyService, HeldHostStartsNothingWhileOtherHostsGoOn)
{
    SimulatedNetwork net;
    const QString held = ownHost();
    const QString other = ownHost();
    refuse(held, QStringLiteral("429"), QStringLiteral("2"), 1, QStringLiteral("/fx/body?size=10"));
    const auto holdEnds = [&] { return net.network.gates().heldUntil(net::GateKey(fxUrl(QStringLiteral("/"), held))); };

    int otherPauses = -1;
    net::WaitClock::time_point heldStart{};
    net::WaitClock::time_point holdEnd{};
    net.clock.onSleep = [&](net::WaitClock::duration) {
        if (otherPauses >= 0)
            return; // once, in the first pause
        holdEnd = holdEnds();
        HttpResponse response;
        const int before = net.clock.pauses();
        EXPECT_TRUE(Fetch(politeRequest(net, other, QStringLiteral("/fx/body?size=20")), response));
        otherPauses = net.clock.pauses() - before;
        HttpRequest second = politeRequest(net, held, QStringLiteral("/fx/body?size=20"));
        second.onWait = [&](int left) {
            if (left == 0)
                heldStart = net.clock.now();
        };
        EXPECT_TRUE(Fetch(second, response));
        EXPECT_EQ(response.status, 200);
    };
    HttpResponse response;
    EXPECT_TRUE(Fetch(politeRequest(net, held, QStringLiteral("/fx/body?size=10")), response));
    EXPECT_EQ(response.status, 200);

    EXPECT_EQ(otherPauses, 0);
    EXPECT_GT(holdEnd, net::WaitClock::time_point{});
    EXPECT_GE(heldStart, holdEnd);
    EXPECT_EQ(statusesOf(requestsTo(other)), QStringList{QStringLiteral("200")});
    const QList<Logged> requests = requestsTo(held);
    ASSERT_EQ(statusesOf(requests), QStringList({QStringLiteral("429"), QStringLiteral("200"), QStringLiteral("200")}));
    // The second picture went first: it waited for the hold inside the first one's wait.
    EXPECT_TRUE(requests[1].target.contains(QStringLiteral("size=20"))) << requests[1].target.toStdString();
    EXPECT_EQ(waited(net), milliseconds(2000));
}

TEST(PassingFailures, AreTriedAgainAndOthersAreFinal)
{
    struct Case {
        const char* name;
        QString status;
        int times;
        RetryRules rules;
        bool ok;
        int answer; // final status; 0 none
        int requests;
    };
    RetryRules once;
    once.passingRetries = 1;
    const Case cases[] = {
        {"reset once", QStringLiteral("reset"), 1, {}, true, 200, 2},
        {"502 once", QStringLiteral("502"), 1, {}, true, 200, 2},
        {"504 once", QStringLiteral("504"), 1, {}, true, 200, 2},
        {"500 beyond the retries: the last answer counts", QStringLiteral("500"), 2, once, true, 500, 2},
        {"reset beyond the retries", QStringLiteral("reset"), 2, once, false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedNetwork net;
        const QString host = ownHost();
        refuse(host, c.status, QString(), c.times);
        HttpRequest request = politeRequest(net, host, QStringLiteral("/fx/text?t=page"), c.rules);
        std::vector<int> told;
        request.onWait = [&](int left) { told.push_back(left); };
        HttpResponse response;
        EXPECT_EQ(Fetch(request, response), c.ok) << response.error.toStdString();
        EXPECT_EQ(response.status, c.answer);
        const QList<Logged> requests = requestsTo(host);
        ASSERT_EQ(requests.size(), c.requests);
        // One pause before the second request: a second or more.
        EXPECT_GE(waited(net), milliseconds(1000));
        // The short pause after a passing failure is no wait for the service.
        EXPECT_TRUE(told.empty());
    }

    // A 404 and a size-window refusal are final.
    SimulatedNetwork net;
    const QString host = ownHost();
    HttpResponse response;
    EXPECT_TRUE(Fetch(politeRequest(net, host, QStringLiteral("/fx/notfound")), response));
    EXPECT_EQ(response.status, 404);
    HttpRequest small = politeRequest(net, host, QStringLiteral("/fx/body?size=100"));
    small.minSizeK = 1;
    EXPECT_FALSE(Fetch(small, response));
    EXPECT_EQ(requestsTo(host).size(), 2);
    EXPECT_EQ(net.clock.pauses(), 0);
}

TEST(BusyService, StopAndAbandonEndAWaitAtOnce)
{
    for (const bool abandon : {false, true}) {
        SCOPED_TRACE(abandon ? "abandon" : "stop");
        SimulatedNetwork net;
        const QString host = ownHost();
        refuse(host, QStringLiteral("429"), QStringLiteral("30"), 1);
        std::atomic<bool> flag{false};
        HttpRequest request = politeRequest(net, host, QStringLiteral("/fx/text?t=page"));
        if (abandon)
            request.abandon = &flag;
        else
            request.stopWaiting = [&flag] { return flag.load(); };
        std::vector<int> told;
        request.onWait = [&](int left) { told.push_back(left); };
        // Asked in the wait's first pause.
        net.clock.onSleep = [&](net::WaitClock::duration) { flag = true; };
        HttpResponse response;
        EXPECT_FALSE(Fetch(request, response));
        EXPECT_TRUE(response.stopped);
        EXPECT_EQ(response.error, QStringLiteral("已停止"));
        EXPECT_EQ(requestsTo(host).size(), 1);
        // The wait ended at its next look, not after the 30 s.
        EXPECT_EQ(net.clock.pauses(), 1);
        EXPECT_LE(waited(net), milliseconds(100));
        EXPECT_EQ(told, (std::vector<int>{30, 0}));
    }
}

// A host that is neither held nor paced is asked at once: the wait for its
// turn (which looks at the stop signal before each pause) is never entered,
// so no request pays a pause of the poll's length on top of its exchange.
TEST(HostGate, AHostNeitherHeldNorPacedIsAskedAtOnce)
{
    SimulatedNetwork net;
    const QString host = ownHost();
    int looked = 0;
    for (int i = 0; i < 20; ++i) {
        HttpRequest request = politeRequest(net, host, QStringLiteral("/fx/body?size=10"));
        request.stopWaiting = [&looked] {
            ++looked;
            return false;
        };
        HttpResponse response;
        ASSERT_TRUE(Fetch(request, response));
    }
    EXPECT_EQ(looked, 0);
    EXPECT_EQ(net.clock.pauses(), 0);
    EXPECT_EQ(requestsTo(host).size(), 20);
}

TEST(HostGate, TooManyRequestsPacesTheHostAtNineTenthsOfItsRate)
{
    SimulatedNetwork net;
    net::HostGate& gate = net.network.gates();
    const QString busy = ownHost();
    const QString unavailable = ownHost();
    const QString quiet = ownHost();
    for (int i = 0; i < 20; ++i) {
        gate.answered(busy);
        gate.answered(unavailable);
    }
    for (int i = 0; i < 9; ++i)
        gate.answered(quiet);
    const auto holdEnds = net.clock.now() + milliseconds(200);
    gate.refused(busy, holdEnds, true);
    gate.refused(busy, holdEnds, true); // a second refusal of the same hold changes nothing
    gate.refused(unavailable, holdEnds, false);
    gate.refused(quiet, holdEnds, true);
    EXPECT_DOUBLE_EQ(gate.pace(busy), 18.0);
    EXPECT_EQ(gate.pace(unavailable), 0.0); // 503 says nothing about a rate
    EXPECT_EQ(gate.pace(quiet), 0.0);       // too few answers to tell a rate

    // Starts come no sooner than the hold's end, then 1/18 s apart.
    const auto first = gate.reserveStart(busy);
    const auto second = gate.reserveStart(busy);
    EXPECT_GE(first, holdEnds);
    EXPECT_NEAR(std::chrono::duration<double>(second - first).count(), 1.0 / 18, 1e-6);
    const auto unpaced = gate.reserveStart(unavailable);
    EXPECT_LE(unpaced, net.clock.now());

    // Without a refusal for the pace's lapse, the host is no longer paced.
    net.clock.advance(net::HostGate::kPaceLapse + milliseconds(1));
    EXPECT_EQ(gate.reserveStart(busy), net.clock.now());
    EXPECT_EQ(gate.pace(busy), 0.0);
}
