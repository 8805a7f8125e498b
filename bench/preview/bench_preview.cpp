// Cover preview speed and window responsiveness: the stand-in's member
// "big" (10,000 albums) listed in the real main window, then switched to
// the preview mode with every request delayed by --latency ms, against the
// same covers fetched by curl --parallel with the same parallelism in the
// same run. Reports the wall times and their ratio, the longest gap between
// two beats of a 5 ms UI-thread timer while the covers arrive (the longest
// stall of the UI thread), and the process's peak resident memory during
// the preview next to the memory the thumbnails themselves take. Then it
// scrolls the grid through every cell from top to bottom, a page at a
// time (every thumbnail drawn is one not drawn before), and reports the
// longest UI-thread gap while it does.
//
//   QT_QPA_PLATFORM=offscreen build/bin/bench_preview [--threads N] [--latency MS] [--preview-only]
//
// --preview-only leaves out the scroll and curl (for a profile of the
// preview alone).
//
// Not a test: it takes about 10,000 x latency / threads seconds per client.

#include "gui/albumarea.h"
#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/albumgridview.h"
#include "gui/controls.h"
#include "gui/historycombobox.h"
#include "gui/mainwindow.h"
#include "net/cookiejar.h"
#include "state/services.h"
#include "support/gui/windowstart.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace corvina;

namespace {

// A value in kB from /proc/self/status ("VmRSS", "VmHWM").
long StatusKiB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Starts a new peak for VmHWM.
void ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs the event loop until done() holds, looking every 10 ms (a busy
// loop would take a core from the clients being measured).
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QTimer wake;
    wake.start(10);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int ArgValue(const QStringList& args, const QString& name, int fallback)
{
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

qint64 ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Processor time (user and system) of this process, or of its children
// that were waited for, in ms.
double CpuMs(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Times every event the UI thread delivers from its event loop, so that a
// stall caused by our own handlers can be told from time the thread spent
// waiting for a core.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_measuring && event->type() == QEvent::Paint && receiver == m_painted) {
            QElapsedTimer paint;
            paint.start();
            ++m_depth;
            const bool painted = QApplication::notify(receiver, event);
            --m_depth;
            ++m_paints;
            m_paintNs += paint.nsecsElapsed();
            return painted;
        }
        if (!m_measuring || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer timer;
        timer.start();
        const qint64 cpuBefore = ThreadCpuNs();
        const bool result = QApplication::notify(receiver, event);
        const qint64 ns = timer.nsecsElapsed();
        const qint64 cpuNs = ThreadCpuNs() - cpuBefore;
        --m_depth;
        if (ns > m_longestNs) {
            m_longestNs = ns;
            m_longestType = int(event->type());
        }
        m_longestCpuNs = std::max(m_longestCpuNs, cpuNs);
        return result;
    }
    void setMeasuring(bool on) { m_measuring = on; }
    // The widget whose paint events are counted.
    void setPainted(const QObject* widget) { m_painted = widget; }
    double longestMs() const { return m_longestNs / 1e6; }
    double longestCpuMs() const { return m_longestCpuNs / 1e6; }
    int longestType() const { return m_longestType; }
    int paints() const { return m_paints; }
    double paintMs() const { return m_paintNs / 1e6; }

private:
    bool m_measuring = false;
    int m_depth = 0;
    qint64 m_longestNs = 0;
    qint64 m_longestCpuNs = 0;
    int m_longestType = 0;
    const QObject* m_painted = nullptr;
    int m_paints = 0;
    qint64 m_paintNs = 0;
};

// curl --parallel over the covers of a curl config ("url" and "output" per cover).
void RunCurl(const QString& config, int threads)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("--parallel"), QStringLiteral("--parallel-max"),
                                        QString::number(threads), QStringLiteral("-s"), QStringLiteral("-K"), config});
    curl.waitForFinished(600000);
}

} // namespace

int main(int argc, char** argv)
{
    TimedApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int threads = ArgValue(args, QStringLiteral("--threads"), 5);
    const int latency = ArgValue(args, QStringLiteral("--latency"), 20);
    const bool previewOnly = args.contains(QStringLiteral("--preview-only"));

    test::StandinServer server;
    if (!server.ok()) {
        std::fprintf(stderr, "bench_preview: the stand-in did not start\n");
        return 1;
    }
    test::Sandbox box;
    CookieJar cookies;
    gui::MainWindow window(test::MakeServiceAppFolder(box.path(), server), cookies);
    window.initialise();
    test::WaitUntilStarted(window);
    corvina::SettingsStore& settings = window.services().settings();
    corvina::DownloadOptions download = settings.downloadOptions(corvina::kCurrentSite);
    download.threads = threads;
    settings.setDownloadOptions(corvina::kCurrentSite, download);

    // The album list without latency; it is not what is measured.
    window.setStartAddress(server.url(QStringLiteral("photo.localhost"), QStringLiteral("/big")));
    qobject_cast<QAbstractButton*>(window.control(gui::ctl::kListButton))->click();
    gui::AlbumGridModel& model = window.albumArea().model();
    auto* previewBox = qobject_cast<QAbstractButton*>(window.control(gui::ctl::kPreview));
    // The run has ended once the window shows it: the box is enabled again.
    if (!WaitUntil([&] { return !window.isListRunning() && previewBox->isEnabled(); }, 300000)) {
        std::fprintf(stderr, "bench_preview: the album list run did not end\n");
        return 1;
    }
    model.flushPending();
    const int albums = model.albumCount();
    QStringList covers;
    for (int i = 0; i < albums; ++i)
        covers << model.albumAt(i).coverUrl;
    std::printf("albums %d, threads %d, latency %d ms\n", albums, threads, latency);
    if (albums != 10000) {
        std::fprintf(stderr, "bench_preview: the album list run lost albums (a machine too loaded?)\n");
        return 1;
    }

    // The stand-in makes each picture the first time it is asked for and
    // keeps it: every cover is fetched once, without latency, before either
    // side is measured, so that neither pays for the stand-in's first answers.
    const QString curlDir = box.path() + QStringLiteral("curl/");
    QDir().mkpath(curlDir);
    const QString curlConfig = box.path() + QStringLiteral("curl.cfg");
    {
        QFile config(curlConfig);
        if (!config.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < covers.size(); ++i)
            config.write(
                QStringLiteral("url = \"%1\"\noutput = \"%2%3.jpg\"\n").arg(covers[i], curlDir).arg(i).toUtf8());
    }
    QElapsedTimer warmUp;
    warmUp.start();
    RunCurl(curlConfig, threads);
    std::printf("warm-up  every cover fetched once by curl without latency in %.2f s\n", warmUp.elapsed() / 1000.0);

    server.setLatency(latency);

    // The preview, with a heartbeat on the UI thread.
    QElapsedTimer beat;
    qint64 longestGap = 0;
    qint64 longestGapAt = 0; // ms after the click when it ended
    QElapsedTimer clock;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 gap = beat.restart();
        if (gap > longestGap) {
            longestGap = gap;
            longestGapAt = clock.elapsed();
        }
    });
    const long rssBefore = StatusKiB("VmRSS:");
    ResetPeakMemory();
    const double cpuBefore = CpuMs(RUSAGE_SELF);
    const qint64 uiCpuBefore = ThreadCpuNs();
    clock.start();
    beat.start();
    heartbeat.start(5);
    app.setPainted(window.albumArea().view().viewport());
    app.setMeasuring(true);
    previewBox->click();
    const qint64 clickMs = clock.elapsed();
    QApplication::processEvents();
    const qint64 firstEventsMs = clock.elapsed() - clickMs;
    // Done when every album has its thumbnail; a cover lost on the way (a
    // loaded machine may time some out) ends the wait 3 s after the last
    // thumbnail arrived, and the time counts to that arrival.
    int arrived = -1;
    qint64 lastArrivalMs = 0;
    const auto allShown = [&] {
        if (model.thumbnails().size() != arrived) {
            arrived = model.thumbnails().size();
            lastArrivalMs = clock.elapsed();
        }
        if (window.isPreviewRunning())
            return false;
        model.flushPending();
        if (model.albumCount() != albums)
            return false;
        return arrived == albums || clock.elapsed() - lastArrivalMs > 3000;
    };
    if (!WaitUntil(allShown, 600000)) {
        std::fprintf(stderr, "bench_preview: the preview did not finish\n");
        return 1;
    }
    const int missing = albums - model.thumbnails().size();
    if (missing > 0)
        std::printf("%d covers did not arrive\n", missing);
    const double previewSeconds = (missing > 0 ? lastArrivalMs : clock.elapsed()) / 1000.0;
    const double previewCpuMs = CpuMs(RUSAGE_SELF) - cpuBefore;
    const double previewUiCpuMs = (ThreadCpuNs() - uiCpuBefore) / 1e6;
    heartbeat.stop();
    app.setMeasuring(false);
    const long peak = StatusKiB("VmHWM:");
    const qint64 previewGap = longestGap;
    const qint64 previewGapAt = longestGapAt;
    const double compactMiB = model.thumbnails().compactBytes() / (1024.0 * 1024.0);
    const double cachedMiB = model.thumbnails().cachedBytes() / (1024.0 * 1024.0);

    if (previewOnly) {
        std::printf("preview  %.2f s, %.0f ms of processor time (%.0f ms on the UI thread), %d paints in %.0f ms\n",
                    previewSeconds, previewCpuMs, previewUiCpuMs, app.paints(), app.paintMs());
        return 0;
    }

    // A scroll through every cell, a page every 20 ms, with the heartbeat.
    QScrollBar* bar = window.albumArea().view().verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    const long rssBeforeScroll = StatusKiB("VmRSS:");
    longestGap = 0;
    int pages = 0;
    QTimer stepper;
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        if (bar->value() >= bar->maximum()) {
            stepper.stop();
            return;
        }
        bar->setValue(bar->value() + bar->pageStep());
        ++pages;
    });
    clock.restart();
    beat.restart();
    heartbeat.start(5);
    stepper.start(20);
    if (!WaitUntil([&] { return !stepper.isActive(); }, 600000)) {
        std::fprintf(stderr, "bench_preview: the scroll did not end\n");
        return 1;
    }
    QApplication::processEvents(); // the last page drawn
    const double scrollSeconds = clock.elapsed() / 1000.0;
    heartbeat.stop();
    const qint64 scrollGap = longestGap;
    const long scrollPeak = StatusKiB("VmHWM:");

    // curl --parallel over the same covers, same parallelism, same latency.
    QDir(curlDir).removeRecursively(); // the warm-up's files
    QDir().mkpath(curlDir);
    const double childCpuBefore = CpuMs(RUSAGE_CHILDREN);
    clock.restart();
    RunCurl(curlConfig, threads);
    const double curlSeconds = clock.elapsed() / 1000.0;
    const double curlCpuMs = CpuMs(RUSAGE_CHILDREN) - childCpuBefore;
    const int curlFiles = int(QDir(curlDir).entryList(QDir::Files).size());

    std::printf("preview  %.2f s (%d thumbnails)\n", previewSeconds, albums);
    std::printf("curl     %.2f s (%d files, --parallel-max %d)\n", curlSeconds, curlFiles, threads);
    // Where the network is fast the preview is held by its processor time;
    // at 20 ms the latency dominates both sides.
    std::printf("ratio    %.3f (goal <= %.2f)\n", previewSeconds / curlSeconds, latency >= 20 ? 1.05 : 1.25);
    std::printf("cpu      preview %.0f ms (%.0f us a cover, %.0f ms on the UI thread), curl %.0f ms (%.0f us a "
                "cover)\n",
                previewCpuMs, previewCpuMs * 1000 / albums, previewUiCpuMs, curlCpuMs, curlCpuMs * 1000 / albums);
    std::printf("bound    %.2f s (albums x latency / threads)\n", double(albums) * latency / threads / 1000.0);
    std::printf("longest UI-thread gap %lld ms, ending %.2f s after the click (timer every 5 ms; goal: stall <= 50 "
                "ms)\n",
                static_cast<long long>(previewGap), previewGapAt / 1000.0);
    std::printf(
        "longest single event on the UI thread %.1f ms wall (event type %d), longest %.1f ms of its own CPU time\n",
        app.longestMs(), app.longestType(), app.longestCpuMs());
    std::printf("paints   %d of the grid in %.0f ms\n", app.paints(), app.paintMs());
    std::printf("the click itself %lld ms, the events right after it %lld ms\n", static_cast<long long>(clickMs),
                static_cast<long long>(firstEventsMs));
    std::printf("memory   %.1f MiB before the preview, %.1f MiB peak during it (goal <= 150 MiB); thumbnails "
                "%.1f MiB compact, %.1f MiB decoded in the cache\n",
                rssBefore / 1024.0, peak / 1024.0, compactMiB, cachedMiB);
    std::printf("scroll   %d pages in %.2f s: longest UI-thread gap %lld ms (goal <= 50 ms); memory %.1f MiB "
                "before, %.1f MiB peak\n",
                pages, scrollSeconds, static_cast<long long>(scrollGap), rssBeforeScroll / 1024.0, scrollPeak / 1024.0);
    return 0;
}
