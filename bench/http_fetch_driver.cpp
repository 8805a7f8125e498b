// Load driver for the HTTP client: fetches every address of a list with a
// number of threads at once, the way the download pool does, and prints the
// wall time, CPU time and failures. Used by scripts/bench-http.sh.
//
//   http_fetch_driver --urls FILE [--threads 15] [--out DIR] [--text FLAGS] [--ca FILE]
//
// With --out each body is written to DIR/<n>.bin; otherwise bodies stay in
// memory. With --text each body is also made the page text a run reads
// (TryGetText with those flags, 1 inflates), as for a page; a body whose
// text is over the page limit counts as failed. The peak memory of a run
// over one endless or huge page is what /usr/bin/time -v reports for it.
// Every exchange goes through one Network as a run's do: direct, the
// system's certificates trusted, and with --ca those of FILE besides.

#include "net/cookiejar.h"
#include "net/httpclient.h"
#include "net/network.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

double seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

int usage()
{
    std::fprintf(stderr, "usage: http_fetch_driver --urls FILE [--threads N] [--out DIR] [--text FLAGS] [--ca FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QString urlFile;
    QString outDir;
    int threads = 15;
    int textFlags = -1; // -1: no text
    QString caFile;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--urls") && hasValue)
            urlFile = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--threads") && hasValue)
            threads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--out") && hasValue)
            outDir = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--text") && hasValue)
            textFlags = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--ca") && hasValue)
            caFile = QString::fromLocal8Bit(argv[++i]);
        else
            return usage();
    }
    QFile file(urlFile);
    if (urlFile.isEmpty() || threads < 1 || !file.open(QIODevice::ReadOnly))
        return usage();
    QStringList urls;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            urls << QString::fromUtf8(line.trimmed());
    }

    // One jar and one network for every worker, as a download run's pool
    // shares the program's.
    corvina::CookieJar cookies;
    corvina::NetworkSettings way;
    way.mode = corvina::ProxyMode::None;
    way.caFile = caFile;
    corvina::net::Network network(way);
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    std::atomic<long long> bytes{0};
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i; (i = next++) < urls.size();) {
                corvina::HttpRequest request(urls[i],
                                             outDir.isEmpty() ? QString() : outDir + QStringLiteral("/%1.bin").arg(i),
                                             std::chrono::milliseconds(20000));
                request.cookies = &cookies;
                request.network = &network;
                corvina::HttpResponse response;
                if (!corvina::Fetch(request, response)) {
                    ++failed;
                    continue;
                }
                bytes += response.bodyBytes;
                if (textFlags >= 0) {
                    const std::optional<QString> text = corvina::TryGetText(response, textFlags);
                    response = {}; // as a run drops the response once it has the text
                    if (!text)
                        ++failed;
                }
            }
        });
    }
    for (std::thread& w : workers)
        w.join();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    std::printf("requests %lld failed %d bytes %lld wall %.3f cpu %.3f\n", static_cast<long long>(urls.size()),
                failed.load(), bytes.load(), wall, cpu);
    return failed.load() == 0 ? 0 : 1;
}
