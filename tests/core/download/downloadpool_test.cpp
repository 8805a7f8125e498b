// The worker pool against the stand-in service: pictures land in their
// files, at most the thread count are in flight, the alternate address, the size
// window, the progress texts and the end notice, and a stop that leaves
// workers finishing while the next pool runs undisturbed.

#include "download/downloadpool.h"
#include "net/cookiejar.h"
#include "net/httpclient.h"
#include "net/network.h"
#include "settings/siteoptions.h"
#include "support/recordingui.h"
#include "support/sandbox.h"
#include "support/simulatedclock.h"
#include "support/standinserver.h"
#include "support/standinsuite.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

namespace corvina {
namespace {

using test::RecordingUi;
using test::Sandbox;
using test::StandinServer;
using test::waitFor;

class PoolTest : public test::StandinSuite<> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server().ok());
        get(QStringLiteral("/pool/reset"));
        server().clearLog();
        params.network = &network;
    }

    // Starts a pool with the test's parameters and stop flag.
    std::unique_ptr<DownloadPool> start(DownloadJob j, RecordingUi* ui)
    {
        PoolStopSignals signals;
        signals.stopRequested = [this] { return stop.load(); };
        signals.abandon = &abandon;
        return DownloadPool::start(std::move(j), params, ui, std::move(signals));
    }

    static QString url(const QString& path) { return server().url(QStringLiteral("img.localhost"), path); }
    static QByteArray get(const QString& path)
    {
        HttpRequest request(url(path));
        HttpResponse response;
        Fetch(request, response);
        return response.body;
    }
    // Refuses the requests to host the first `times` times each target is
    // asked for (the stand-in's refusal control).
    static void Refuse(const QString& host, const QString& status, int times, const QString& retryAfter = {})
    {
        QString query = QStringLiteral("/_standin/refuse?host=%1&status=%2&times=%3").arg(host, status).arg(times);
        if (!retryAfter.isEmpty())
            query += QStringLiteral("&retry_after=") + retryAfter;
        EXPECT_EQ(get(query), QByteArray("ok"));
    }
    static int maxInFlight()
    {
        return QJsonDocument::fromJson(get(QStringLiteral("/pool/stats"))).object().value(QLatin1String("max")).toInt();
    }
    DownloadJob job(const QString& folder, const QStringList& paths) const
    {
        DownloadJob j;
        j.reset(folder);
        for (qsizetype i = 0; i < paths.size(); ++i) {
            QStringList parts = paths.at(i).split(QStringLiteral("\r\n"));
            for (QString& part : parts)
                part = url(part);
            j.append({parts.join(QStringLiteral("\r\n")), QStringLiteral("p%1.jpg").arg(i), QString()});
        }
        return j;
    }
    // Size of a picture file, -1 when it is missing.
    static qint64 sizeOf(const QString& path) { return QFileInfo::exists(path) ? QFileInfo(path).size() : -1; }
    // Progress counts shown, in order.
    static std::vector<int> progress(const RecordingUi& ui, int total)
    {
        std::vector<int> counts;
        const QRegularExpression re(QStringLiteral("^status2 已下载(\\d+)/%1\\.\\.\\.\\.\\.\\.$").arg(total));
        for (const QString& line : ui.events()) {
            const auto m = re.match(line);
            if (m.hasMatch())
                counts.push_back(m.captured(1).toInt());
        }
        return counts;
    }

    Sandbox box;
    // The pictures' network: the host gates and kept connections they share,
    // its waits on a simulated clock (they take no time).
    test::SimulatedClock clock;
    net::Network network{clock};
    PoolParams params;
    std::atomic<bool> stop{false};
    std::atomic<bool> abandon{false};
};

TEST_F(PoolTest, EmptyJobEndsAtOnce)
{
    RecordingUi ui;
    std::unique_ptr<DownloadPool> pool = start(job(box.path(), {}), &ui);
    ASSERT_TRUE(pool);
    pool->join();
    EXPECT_TRUE(ui.events().isEmpty());
}

TEST_F(PoolTest, DownloadsEveryPictureWithProgressAndNotice)
{
    RecordingUi ui;
    DownloadJob j =
        job(box.path(), {QStringLiteral("/pool/pic?size=100&delay=50"), QStringLiteral("/pool/pic?size=200"),
                         QStringLiteral("/pool/pic?size=300&delay=100"), QStringLiteral("/pool/pic?size=9")});
    j.headers = {QStringLiteral("X-Pool: first"), QString(), QStringLiteral("X-Pool: third"), QString()};
    // Not a plain name: never written, still counted.
    j.fileNames[3] = QStringLiteral("../escaped.jpg");
    params.threads = 5;
    std::unique_ptr<DownloadPool> pool = start(j, &ui);
    ASSERT_TRUE(pool);
    pool->join();

    EXPECT_EQ(sizeOf(box.file(QStringLiteral("p0.jpg"))), 100);
    EXPECT_EQ(sizeOf(box.file(QStringLiteral("p1.jpg"))), 200);
    EXPECT_EQ(sizeOf(box.file(QStringLiteral("p2.jpg"))), 300);
    EXPECT_EQ(sizeOf(box.file(QStringLiteral("../escaped.jpg"))), -1);
    EXPECT_EQ(pool->finished(), 4u);

    const std::vector<int> counts = progress(ui, 4);
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), 4);
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    EXPECT_EQ(std::adjacent_find(counts.begin(), counts.end()), counts.end()); // no count shown twice
    const QStringList ends = ui.events(QStringLiteral("pool "));
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends.at(0).endsWith(QStringLiteral(" 4")));
    EXPECT_EQ(ui.events().constLast(), ends.at(0));
    // The numbers follow each text, and (0, 0) ends the pool before its notice.
    QStringList expectedNumbers;
    for (int count : counts)
        expectedNumbers << QStringLiteral("progress %1 4").arg(count);
    expectedNumbers << QStringLiteral("progress 0 0");
    EXPECT_EQ(ui.events(QStringLiteral("progress ")), expectedNumbers);
    const QStringList all = ui.events();
    EXPECT_EQ(all.at(all.size() - 2), QStringLiteral("progress 0 0"));

    const QByteArray log = server().requestLog();
    EXPECT_TRUE(log.contains("\"X-Pool\": \"first\""));
    EXPECT_TRUE(log.contains("\"X-Pool\": \"third\""));
    EXPECT_EQ(log.count("\"X-Pool\""), 2);
    EXPECT_FALSE(log.contains("size=9"));
}

TEST_F(PoolTest, AtMostThreadsPicturesInFlight)
{
    struct Case {
        std::uint32_t threads;
        int pictures;
    };
    for (const Case c : {Case{3, 10}, Case{15, 20}, Case{5, 2}}) {
        SCOPED_TRACE(c.threads);
        get(QStringLiteral("/pool/reset"));
        Sandbox folder;
        QStringList paths;
        for (int i = 0; i < c.pictures; ++i)
            paths << QStringLiteral("/pool/pic?size=64&delay=400&n=%1").arg(i);
        params.threads = c.threads;
        RecordingUi ui;
        std::unique_ptr<DownloadPool> pool = start(job(folder.path(), paths), &ui);
        ASSERT_TRUE(pool);
        pool->join();
        // Never more than the limit; close to it, or the pool ran one by one
        // (a slow machine may not get every worker's request out at once).
        const int limit = std::min<int>(static_cast<int>(c.threads), c.pictures);
        const int most = maxInFlight();
        EXPECT_LE(most, limit);
        EXPECT_GT(most, limit / 2);
        for (int i = 0; i < c.pictures; ++i)
            EXPECT_EQ(sizeOf(folder.file(QStringLiteral("p%1.jpg").arg(i))), 64) << i;
        EXPECT_EQ(progress(ui, c.pictures).back(), c.pictures);
    }
}

TEST_F(PoolTest, AlternateAddressAndSizeWindow)
{
    params.minSizeK = 1;
    params.maxSizeK = 2;
    RecordingUi ui;
    std::unique_ptr<DownloadPool> pool =
        start(job(box.path(),
                  {
                      QStringLiteral("/pool/empty\r\n/pool/pic?size=1100"),         // empty body: the alternate
                      QStringLiteral("/pool/pic?size=1200\r\n/pool/pic?size=1300"), // first one good: no alternate
                      QStringLiteral("/pool/pic?size=500"),                         // too small
                      QStringLiteral("/pool/pic?size=3000"),                        // too large
                      QStringLiteral("/pool/pic?size=500\r\n/pool/pic?size=1500"),  // refused by its length: alternate
                      QStringLiteral("/fx/body?size=3000&nolen=1\r\n/pool/pic?size=1400"), // refused while reading
                      QStringLiteral("/pool/pic?size=2048"),                               // the upper edge
                  }),
              &ui);
    ASSERT_TRUE(pool);
    pool->join();

    const qint64 expected[] = {1100, 1200, -1, -1, 1500, -1, 2048};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(sizeOf(box.file(QStringLiteral("p%1.jpg").arg(i))), expected[i]) << i;
    const QByteArray log = server().requestLog();
    EXPECT_FALSE(log.contains("size=1300"));
    EXPECT_FALSE(log.contains("size=1400"));
    EXPECT_EQ(progress(ui, 7).back(), 7);
    // Pictures the size window refused were filtered, not failed.
    EXPECT_EQ(pool->failed(), 0u);
}

TEST_F(PoolTest, FailedPicturesAreCounted)
{
    params.minSizeK = 1;
    std::unique_ptr<DownloadPool> pool = start(job(box.path(),
                                                   {
                                                       QStringLiteral("/pool/pic?size=1200"),
                                                       QStringLiteral("/fx/reset"),
                                                       QStringLiteral("/pool/pic?size=500"), // filtered
                                                       QStringLiteral("/fx/body?size=3000&reset_after=1500"),
                                                   }),
                                               nullptr);
    ASSERT_TRUE(pool);
    pool->join();
    EXPECT_EQ(pool->finished(), 4u);
    EXPECT_EQ(pool->failed(), 2u);
    EXPECT_EQ(sizeOf(box.file(QStringLiteral("p0.jpg"))), 1200);
    EXPECT_EQ(sizeOf(box.file(QStringLiteral("p1.jpg"))), -1);
    EXPECT_EQ(sizeOf(box.file(QStringLiteral("p3.jpg"))), -1);
}

TEST_F(PoolTest, ErrorStatusKeepsOnlyRealPictures)
{
    std::unique_ptr<DownloadPool> pool = start(job(box.path(),
                                                   {
                                                       QStringLiteral("/pool/pic?size=1200&status=404"),
                                                       QStringLiteral("/pool/pic?size=1300&status=404&magic=none"),
                                                       QStringLiteral("/pool/pic?size=1400&status=500&magic=png"),
                                                       QStringLiteral("/pool/pic?size=1500&status=503&magic=none"),
                                                       QStringLiteral("/pool/pic?size=1600&magic=none"),
                                                   }),
                                               nullptr);
    ASSERT_TRUE(pool);
    pool->join();
    // A picture is kept whatever its status; an error page is a failed
    // picture and leaves no file; a 200 answer is not judged by its bytes.
    const qint64 expected[] = {1200, -1, 1400, -1, 1600};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sizeOf(box.file(QStringLiteral("p%1.jpg").arg(i))), expected[i]) << i;
    EXPECT_EQ(pool->failed(), 2u);
    EXPECT_TRUE(QDir(box.path()).entryList(QDir::Hidden | QDir::Files).size() == 3)
        << QDir(box.path()).entryList(QDir::Hidden | QDir::Files).join(u' ').toStdString();
}

TEST_F(PoolTest, LastPassTriesFailedPicturesOnceMoreAndKeepsTheReason)
{
    const QString host = QStringLiteral("img.lastpass.localhost");
    Refuse(host, QStringLiteral("503"), 1);
    RecordingUi ui;
    DownloadJob j;
    j.reset(box.path());
    j.append({server().url(host, QStringLiteral("/pool/pic?size=1100")), QStringLiteral("p0.jpg"), QString()});
    j.append({url(QStringLiteral("/pool/pic?size=1300&status=404&magic=none")), QStringLiteral("p1.jpg"), QString()});
    j.append({url(QStringLiteral("/pool/pic?size=1200")), QStringLiteral("p2.jpg"), QString()});
    std::unique_ptr<DownloadPool> pool = start(j, &ui);
    ASSERT_TRUE(pool);
    pool->join();

    // Without retry rules the picture refused once fails its first try and
    // is saved by the last pass; the error page failed twice and counts
    // once, with its reason.
    EXPECT_EQ(sizeOf(box.file(QStringLiteral("p0.jpg"))), 1100);
    EXPECT_EQ(sizeOf(box.file(QStringLiteral("p1.jpg"))), -1);
    EXPECT_EQ(sizeOf(box.file(QStringLiteral("p2.jpg"))), 1200);
    EXPECT_EQ(pool->finished(), 3u);
    EXPECT_EQ(pool->failed(), 1u);
    const std::vector<PictureFailure> failures = pool->failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].index, 1);
    EXPECT_EQ(failures[0].fileName, QStringLiteral("p1.jpg"));
    EXPECT_EQ(failures[0].reason, QStringLiteral("HTTP 404"));
    const QByteArray log = server().requestLog();
    EXPECT_EQ(log.count("size=1300"), 2);
    EXPECT_EQ(log.count("/pool/pic?size=1100"), 2);
    EXPECT_EQ(progress(ui, 3).back(), 3);
}

TEST_F(PoolTest, BusyServiceWaitIsShownAndEveryPictureSaved)
{
    const QString host = QStringLiteral("img.busywait.localhost");
    Refuse(host, QStringLiteral("429"), 1, QStringLiteral("2"));
    params.retry = RetryRules{};
    params.threads = 2;
    RecordingUi ui;
    DownloadJob j;
    j.reset(box.path());
    for (int i = 0; i < 4; ++i)
        j.append({server().url(host, QStringLiteral("/pool/pic?size=%1").arg(1000 + i)),
                  QStringLiteral("p%1.jpg").arg(i), QString()});
    std::unique_ptr<DownloadPool> pool = start(j, &ui);
    ASSERT_TRUE(pool);
    pool->join();

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sizeOf(box.file(QStringLiteral("p%1.jpg").arg(i))), 1000 + i) << i;
    EXPECT_EQ(pool->failed(), 0u);
    const QStringList texts = ui.events(QStringLiteral("status2 "));
    EXPECT_TRUE(texts.contains(QStringLiteral("status2 服务器繁忙，2秒后重试"))) << texts.join(u'\n').toStdString();
    EXPECT_EQ(texts.constLast(), QStringLiteral("status2 已下载4/4......"));
}

TEST_F(PoolTest, RefusedBeyondTheLimitFailsWithTheReasonAndNoFile)
{
    const QString host = QStringLiteral("img.refused.localhost");
    Refuse(host, QStringLiteral("429"), 10, QStringLiteral("1"));
    RetryRules rules;
    rules.busyRetries = 1;
    params.retry = rules;
    DownloadJob j;
    j.reset(box.path());
    j.append(
        {server().url(host, QStringLiteral("/pool/pic?size=1000&magic=none")), QStringLiteral("p0.jpg"), QString()});
    std::unique_ptr<DownloadPool> pool = start(j, nullptr);
    ASSERT_TRUE(pool);
    pool->join();
    EXPECT_EQ(pool->failed(), 1u);
    ASSERT_EQ(pool->failures().size(), 1u);
    // Two in the first pass (the busy retry), one in the last (a passing
    // retry of the picture's own), and the reason counts them all.
    EXPECT_EQ(pool->failures()[0].reason, QStringLiteral("服务器繁忙（HTTP 429）（已重试2次）"));
    EXPECT_EQ(QDir(box.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(server().requestLog().count("size=1000&magic=none"), 3);
}

TEST_F(PoolTest, APictureCostsAtMostTheTriesItsRulesAllowInBothPasses)
{
    // A picture whose connection is reset every time: 1 + PassingRetries
    // requests in all, the first pass and the last pass together, and a
    // reason that says how often it was tried again.
    struct Case {
        int passingRetries;
        int requests;
        const char* reason;
    };
    const Case cases[] = {
        {3, 4, "连接中断（已重试3次）"}, // the defaults: two requests in each pass
        {1, 2, "连接中断（已重试1次）"}, // one in each
        {0, 1, "连接中断"},              // no last pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passingRetries);
        RetryRules rules;
        rules.passingRetries = c.passingRetries;
        params.retry = rules;
        const QString path = QStringLiteral("/fx/reset?tries=%1").arg(c.passingRetries);
        Sandbox folder;
        std::vector<std::pair<int, QString>> told;
        std::mutex toldMutex;
        const auto started = clock.elapsed();
        std::unique_ptr<DownloadPool> pool =
            DownloadPool::start(job(folder.path(), {path, QStringLiteral("/pool/pic?size=1000")}), params, nullptr, {},
                                [&](int index, const PictureResult& result) {
                                    if (result.outcome != PictureOutcome::Failed)
                                        return;
                                    std::lock_guard lock(toldMutex);
                                    told.emplace_back(index, result.reason);
                                });
        ASSERT_TRUE(pool);
        pool->join();
        // At the defaults its waits come to well under 8 s.
        EXPECT_LT(clock.elapsed() - started, std::chrono::seconds(8));
        // libcurl quietly asks once more on a fresh connection when a reused
        // one breaks before any answer; only the first request can be such a
        // one (a retry opens a new connection), so the service may see one
        // request more than the picture made.
        const auto requests = server().requestLog().count(path.toUtf8());
        EXPECT_GE(requests, c.requests);
        EXPECT_LE(requests, c.requests + 1);
        ASSERT_EQ(pool->failures().size(), 1u);
        EXPECT_EQ(pool->failures()[0].reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(pool->failed(), 1u);
        EXPECT_EQ(pool->finished(), 2u);
        // Told once, with the same reason.
        const std::vector<std::pair<int, QString>> once{{0, QString::fromUtf8(c.reason)}};
        EXPECT_EQ(told, once);
    }
}

TEST_F(PoolTest, StopOrAbandonDuringAWaitEndsThePoolAtOnce)
{
    for (const bool abandoning : {false, true}) {
        SCOPED_TRACE(abandoning ? "abandon" : "stop");
        Sandbox folder;
        const QString host =
            abandoning ? QStringLiteral("img.abandonwait.localhost") : QStringLiteral("img.stopwait.localhost");
        Refuse(host, QStringLiteral("503"), 1, QStringLiteral("30"));
        params.retry = RetryRules{};
        stop = false;
        abandon = false;
        RecordingUi ui;
        DownloadJob j;
        j.reset(folder.path());
        for (int i = 0; i < 3; ++i)
            j.append({server().url(host, QStringLiteral("/pool/pic?size=%1").arg(1000 + i)),
                      QStringLiteral("p%1.jpg").arg(i), QString()});
        // Asked in the first pause of the first wait for the service.
        const int pausesBefore = clock.pauses();
        clock.onSleep = [&](net::WaitClock::duration) { (abandoning ? abandon : stop) = true; };
        const auto started = clock.elapsed();
        std::unique_ptr<DownloadPool> pool = start(j, &ui);
        ASSERT_TRUE(pool);
        pool->join();
        EXPECT_TRUE(pool->waitForWorkers(std::chrono::seconds(10)));
        clock.onSleep = nullptr;
        // Each waiting picture stopped at its next look (after one poll each),
        // not after the 30 s.
        EXPECT_GE(clock.pauses() - pausesBefore, 1);
        EXPECT_LE(clock.pauses() - pausesBefore, 3);
        EXPECT_LT(clock.elapsed() - started, std::chrono::seconds(1));
        EXPECT_EQ(pool->failed(), 0u);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    abandon = false;
    stop = false;
}

TEST_F(PoolTest, StopEndsThePoolAndTheNextPoolIsUndisturbed)
{
    Sandbox first;
    Sandbox second;
    params.threads = 3;
    QStringList held;
    for (int i = 0; i < 6; ++i)
        held << QStringLiteral("/pool/hold?size=10&gate=a%1").arg(i);
    RecordingUi uiA;
    std::unique_ptr<DownloadPool> poolA = start(job(first.path(), held), &uiA);
    ASSERT_TRUE(poolA);
    ASSERT_TRUE(waitFor([] {
        return QJsonDocument::fromJson(get(QStringLiteral("/pool/stats")))
                   .object()
                   .value(QLatin1String("now"))
                   .toInt() == 3;
    }));

    // Stop: the pool ends at its next look at the signal or when the next
    // picture ends, whichever comes first, not waiting for the others. The
    // picture let through is counted by its worker, which may come after
    // the pool's end on a busy machine.
    stop = true;
    get(QStringLiteral("/pool/open?gate=a0"));
    ASSERT_TRUE(waitFor([&] { return !uiA.events(QStringLiteral("pool ")).isEmpty(); }));
    poolA->join();
    EXPECT_TRUE(waitFor([&] { return poolA->finished() == 1u; })) << poolA->finished();
    const QStringList eventsA = uiA.events();
    ASSERT_EQ(uiA.events(QStringLiteral("pool ")).size(), 1);
    EXPECT_TRUE(uiA.events(QStringLiteral("pool ")).at(0).endsWith(QStringLiteral(" 6")));
    EXPECT_TRUE(progress(uiA, 6).empty() || progress(uiA, 6).back() < 6);
    EXPECT_EQ(uiA.events(QStringLiteral("progress ")).constLast(), QStringLiteral("progress 0 0"));

    // The next pool runs its own list while two old workers still wait; the
    // run's stop signal is clear again, the old pool stays stopped.
    stop = false;
    RecordingUi uiB;
    std::unique_ptr<DownloadPool> poolB =
        start(job(second.path(), {QStringLiteral("/pool/pic?size=11"), QStringLiteral("/pool/pic?size=12"),
                                  QStringLiteral("/pool/pic?size=13"), QStringLiteral("/pool/pic?size=14")}),
              &uiB);
    ASSERT_TRUE(poolB);
    poolB->join();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sizeOf(second.file(QStringLiteral("p%1.jpg").arg(i))), 11 + i) << i;
    EXPECT_EQ(poolB->finished(), 4u);
    EXPECT_EQ(progress(uiB, 4).back(), 4);
    EXPECT_EQ(uiB.events(QStringLiteral("pool ")).size(), 1);
    EXPECT_EQ(poolA->finished(), 1u);
    EXPECT_FALSE(poolA->waitForWorkers(std::chrono::milliseconds(0)));

    // The old workers finish their pictures and take no new ones.
    get(QStringLiteral("/pool/open?gate=a1"));
    get(QStringLiteral("/pool/open?gate=a2"));
    EXPECT_TRUE(poolA->waitForWorkers(std::chrono::seconds(10)));
    EXPECT_EQ(poolA->finished(), 3u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sizeOf(first.file(QStringLiteral("p%1.jpg").arg(i))), i < 3 ? 10 : -1) << i;
    const QByteArray log = server().requestLog();
    for (int i = 3; i < 6; ++i)
        EXPECT_FALSE(log.contains(QStringLiteral("gate=a%1").arg(i).toUtf8())) << i;
    EXPECT_EQ(uiA.events(), eventsA);
    EXPECT_EQ(progress(uiB, 4).back(), 4);
}

TEST_F(PoolTest, DestroyingAPoolWithPicturesInFlightIsBounded)
{
    params.threads = 3;
    QStringList held;
    for (int i = 0; i < 6; ++i)
        held << QStringLiteral("/pool/hold?size=10&gate=s%1").arg(i);
    RecordingUi ui;
    std::unique_ptr<DownloadPool> pool = start(job(box.path(), held), &ui);
    ASSERT_TRUE(pool);
    ASSERT_TRUE(waitFor([] {
        return QJsonDocument::fromJson(get(QStringLiteral("/pool/stats")))
                   .object()
                   .value(QLatin1String("now"))
                   .toInt() == 3;
    }));
    // Shutdown: the held pictures are given up, every thread is joined,
    // while the stand-in still holds them (their gates open only below).
    abandon = true;
    pool.reset();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sizeOf(box.file(QStringLiteral("p%1.jpg").arg(i))), -1) << i;
    for (int i = 0; i < 6; ++i)
        get(QStringLiteral("/pool/open?gate=s%1").arg(i));
}

} // namespace
} // namespace corvina

namespace corvina {
namespace {

TEST_F(PoolTest, PicturesSendAndKeepTheCookiesOfTheJarGiven)
{
    // Pictures of private albums need the login: every picture exchange
    // carries the run's jar, on whichever worker it runs.
    CookieJar jar;
    ASSERT_TRUE(jar.addCookie(QStringLiteral("img.localhost"), QStringLiteral("/"), QStringLiteral("SESS"),
                              QStringLiteral("pool")));
    params.cookies = &jar;
    params.threads = 2;
    std::unique_ptr<DownloadPool> pool =
        start(job(box.path(), {QStringLiteral("/fx/cookies"), QStringLiteral("/fx/setcookie?name=kept&value=1"),
                               QStringLiteral("/fx/cookies")}),
              nullptr);
    ASSERT_TRUE(pool);
    pool->join();
    ASSERT_EQ(pool->failed(), 0u);
    EXPECT_TRUE(box.read(QStringLiteral("p0.jpg")).contains("SESS=pool"));
    EXPECT_TRUE(box.read(QStringLiteral("p2.jpg")).contains("SESS=pool"));
    EXPECT_EQ(jar.count(), 2) << "the cookie a picture's answer set is kept in the jar";
}

// Values a cancelled settings dialog can leave in the record never reach a
// pool: no thread count of 0 (nothing downloaded, album marked done) or
// 65535, no time-out below 10 seconds.
TEST(PoolParamsTest, StoredValuesAreRepairedForARun)
{
    using namespace std::chrono_literals;
    const struct {
        DownloadOptions stored;
        std::uint32_t threads;
        long timeout;
    } cases[] = {
        {{0, 0, 0, 30s}, 5, 30}, {{0, 0, 16, 30s}, 5, 30}, {{0, 0, 65535, 30s}, 5, 30}, {{0, 0, -1, 30s}, 5, 30},
        {{0, 0, 1, 10s}, 1, 10}, {{0, 0, 15, 9s}, 15, 30}, {{7, 9, 3, 120s}, 3, 120},
    };
    for (const auto& c : cases) {
        const PoolParams p = PoolParams::fromSettings(c.stored);
        EXPECT_EQ(p.threads, c.threads) << c.stored.threads;
        EXPECT_EQ(p.readTimeout.count(), c.timeout) << c.stored.timeout.count();
        EXPECT_EQ(p.minSizeK, std::uint32_t(c.stored.minSizeKiB));
        EXPECT_EQ(p.maxSizeK, std::uint32_t(c.stored.maxSizeKiB));
    }
}

TEST_F(PoolTest, EachPictureEndsOnceWithItsOutcomeAndFailureReason)
{
    std::mutex mutex;
    std::map<int, std::pair<PictureOutcome, QString>> ended;
    std::vector<int> order;
    params.threads = 3;
    params.minSizeK = 1; // the 9-byte picture is refused by the size window
    std::unique_ptr<DownloadPool> pool = DownloadPool::start(
        job(box.path(),
            {QStringLiteral("/pool/pic?size=2000"), QStringLiteral("/pool/pic?size=1200&status=404&magic=none"),
             QStringLiteral("/pool/pic?size=9"), QStringLiteral("/pool/pic?size=3000&delay=50")}),
        params, nullptr, {}, [&](int index, const PictureResult& result) {
            std::lock_guard lock(mutex);
            order.push_back(index);
            ended[index] = {result.outcome, result.reason};
        });
    ASSERT_TRUE(pool);
    pool->join();
    ASSERT_TRUE(pool->waitForWorkers(std::chrono::seconds(5)));
    std::lock_guard lock(mutex);
    EXPECT_EQ(order.size(), 4u); // once each
    EXPECT_EQ(ended[0].first, PictureOutcome::Saved);
    EXPECT_EQ(ended[1].first, PictureOutcome::Failed);
    EXPECT_EQ(ended[1].second, QStringLiteral("HTTP 404"));
    EXPECT_EQ(ended[2].first, PictureOutcome::Filtered);
    EXPECT_EQ(ended[3].first, PictureOutcome::Saved);
    EXPECT_TRUE(ended[0].second.isEmpty());
}

} // namespace
} // namespace corvina
