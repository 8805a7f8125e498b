// Album discovery speed: the whole album list run for the stand-in's member
// "big" (10,000 albums), and the album list walk alone on that member's list
// text. Starts the stand-in service itself (python3 from PATH).
//
//   build/bin/bench_albums [--benchmark_repetitions=3]

#include "net/cookiejar.h"
#include "net/httpclient.h"
#include "runs/listrun.h"
#include "service/albumparsers.h"
#include "service/servicerequests.h"
#include "state/services.h"
#include "text/encoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace corvina;

// A UserInterface that ignores everything but message boxes.
class QuietUi final : public UserInterface {
public:
    Answer messageBox(const QString& text, const QString&, MsgButtons) override
    {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return Answer::Ok;
    }
    void requestLogin(const QString&) override {}
};

// The stand-in service and an app folder whose INI points at it.
struct Service {
    QProcess process;
    QTemporaryDir appFolder;
    int port = 0;

    Service()
    {
        const QString script = QStringLiteral(CORVINA_SOURCE_DIR "/tools/standin/standin.py");
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("python3"), {script, QStringLiteral("--port"), QStringLiteral("0")});
        QByteArray line;
        while (!line.contains('\n') && process.waitForReadyRead(15000))
            line += process.readLine();
        if (line.startsWith("PORT "))
            port = line.mid(5).trimmed().toInt();
        const QString p = QString::number(port);
        QFile ini(appFolder.filePath(QString::fromUtf16(kExtensionIniName)));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[网易相册]\n主站=photo.localhost:%1\n个人站后缀=.blog.localhost:%1\n"
                                     "图片站A=ph.localhost:%1\n图片站B=bimg.localhost:%1\n静态站=bst.localhost:%1\n")
                          .arg(p)
                          .toUtf8());
    }
    ~Service()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(3000);
    }
    QString url(const QString& path) const { return QStringLiteral("http://photo.localhost:%1%2").arg(port).arg(path); }
};

Service& service()
{
    static Service s;
    return s;
}

// The whole run as the button starts it: member page, album list, 10,000
// albums added (cleaned, made unique), history and settings save.
void BM_ListBigMemberEndToEnd(benchmark::State& st)
{
    Service& s = service();
    if (s.port == 0) {
        st.SkipWithError("stand-in did not start");
        return;
    }
    QuietUi ui;
    ListRunInput input;
    input.address = s.url(QStringLiteral("/big"));
    CookieJar cookies;
    Services services(s.appFolder.path(), cookies, &ui);
    services.settings().loadAndRewrite();
    services.setReady();
    int albums = 0;
    for (auto _ : st) {
        ListRunController controller(services);
        controller.onListButton(input);
        controller.wait();
        albums = controller.lastResult().albums->size();
    }
    if (albums != 10000)
        st.SkipWithError("expected 10,000 albums");
    st.counters["albums"] = albums;
    st.counters["albums_per_s"] =
        benchmark::Counter(double(albums) * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListBigMemberEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The list text of member "big" as the parser sees it (fetched once).
const QString& BigListText(QByteArray* body = nullptr)
{
    static QByteArray raw;
    static const QString text = [] {
        HttpRequest request = MakePageRequest();
        request.url = service().url(QStringLiteral("/photo/big/albums.js"));
        HttpResponse response;
        if (!Fetch(request, response))
            return QString();
        raw = response.body;
        return GetText(response, kTextInflate);
    }();
    if (body)
        *body = raw;
    return text;
}

// The walk alone: split at "{id:", every field of every entry, and the
// add operation (cleaning, unique titles). Bytes are those of the text's
// GBK form as the service sends it, before compression.
void BM_WalkBigAlbumList(benchmark::State& st)
{
    const QString& text = BigListText();
    if (text.isEmpty()) {
        st.SkipWithError("could not fetch the list");
        return;
    }
    QuietUi ui;
    CookieJar cookies;
    Services services(service().appFolder.path(), cookies, &ui);
    PageContext page;
    page.hosts = services.loadExtensionSettings().hosts;
    page.cookies = &cookies;
    page.network = &services.network();
    AlbumList albums;
    AlbumOwner owner;
    owner.memberName = QStringLiteral("big");
    AlbumListing listing{page, albums, owner, ui};
    HttpRequest request;
    for (auto _ : st) {
        st.PauseTiming();
        albums.clear();
        st.ResumeTiming();
        WalkMainHostAlbumList(listing, text, request);
    }
    if (albums.size() != 10000)
        st.SkipWithError("expected 10,000 albums");
    const qint64 gbkBytes = WideToGbk(text).size();
    st.SetBytesProcessed(st.iterations() * gbkBytes);
    st.counters["albums_per_s"] = benchmark::Counter(10000.0 * double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkBigAlbumList)->Unit(benchmark::kMillisecond);

// Turning the fetched body into text: inflate, GBK decoding, entities.
void BM_DecodeBigAlbumList(benchmark::State& st)
{
    QByteArray body;
    BigListText(&body);
    HttpResponse response;
    response.body = body;
    response.compressed = true;
    QByteArray plain;
    InflateBody(body.constData(), static_cast<std::size_t>(body.size()), plain);
    for (auto _ : st)
        benchmark::DoNotOptimize(GetText(response, kTextInflate));
    st.SetBytesProcessed(st.iterations() * plain.size());
}
BENCHMARK(BM_DecodeBigAlbumList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
