// Throughput of the text helpers on album lists of the size the parsers meet
// (up to 100,000 albums, tens of MB), and the cost of opening an ICU
// converter per call against the per-thread converters the text layer keeps.
//
// Bytes processed are the bytes of the UTF-16 text scanned (two per unit), or
// of the encoded page for the conversions.

#include "text/encoding.h"
#include "text/textops.h"

#include <benchmark/benchmark.h>

#include <unicode/ucnv.h>

#include <QString>

namespace {

using namespace corvina;
using namespace Qt::StringLiterals;

// An album list shaped like the service's data-call answer.
QString AlbumList(int entries)
{
    QString list;
    list.reserve(qsizetype(entries) * 110);
    for (int i = 0; i < entries; ++i) {
        if (i > 0)
            list += u',';
        list += u"{id:"_s + QString::number(100000 + i) + u",name:'旅行 2013',desc:'',au:0,count:"_s +
                QString::number(i % 500) + u",curl:'12/photo/abc.jpg',purl:'photo.localhost/x/y.js'}"_s;
    }
    return list;
}

void BM_SplitAlbumListViews(benchmark::State& state)
{
    const QString list = AlbumList(static_cast<int>(state.range(0)));
    QList<QStringView> pieces;
    for (auto _ : state) {
        const int count = SplitText(list, u"{id:", pieces);
        benchmark::DoNotOptimize(count);
    }
    if (pieces.size() != state.range(0) + 1)
        state.SkipWithError("wrong piece count");
    state.SetBytesProcessed(state.iterations() * list.size() * 2);
}
BENCHMARK(BM_SplitAlbumListViews)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SplitAlbumListStrings(benchmark::State& state)
{
    const QString list = AlbumList(static_cast<int>(state.range(0)));
    QStringList pieces;
    for (auto _ : state) {
        const int count = SplitText(list, u"{id:", pieces);
        benchmark::DoNotOptimize(count);
    }
    if (pieces.size() != state.range(0) + 1)
        state.SkipWithError("wrong piece count");
    state.SetBytesProcessed(state.iterations() * list.size() * 2);
}
BENCHMARK(BM_SplitAlbumListStrings)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The parsers' walk: consume up to each "{id:" and read the fields after it.
void BM_WalkAlbumList(benchmark::State& state)
{
    const QString list = AlbumList(static_cast<int>(state.range(0)));
    qsizetype albums = 0;
    for (auto _ : state) {
        QStringView rest(list);
        albums = 0;
        for (;;) {
            const qsizetype before = rest.size();
            QString id = ExtractBetween(rest, u"{id:", u",", kExtractConsume);
            if (rest.size() == before)
                break;
            QString name = ExtractBetween(rest, u"name:'", u"'", kExtractConsume);
            QString count = ExtractBetween(rest, u"count:", u",", kExtractConsume);
            QString cover = ExtractBetween(rest, u"curl:'", u"'", kExtractConsume);
            benchmark::DoNotOptimize(id);
            benchmark::DoNotOptimize(name);
            benchmark::DoNotOptimize(count);
            benchmark::DoNotOptimize(cover);
            ++albums;
        }
    }
    if (albums != state.range(0))
        state.SkipWithError("wrong album count");
    state.SetBytesProcessed(state.iterations() * list.size() * 2);
}
BENCHMARK(BM_WalkAlbumList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DecodeAlbumList(benchmark::State& state, int codePage)
{
    const QString list = AlbumList(static_cast<int>(state.range(0)));
    const QByteArray bytes = codePage == kCodePageUtf8 ? list.toUtf8() : WideToGbk(list);
    for (auto _ : state) {
        QString text = CodePageToWide(bytes, codePage);
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK_CAPTURE(BM_DecodeAlbumList, gbk, kCodePageGbk)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAlbumList, utf8, kCodePageUtf8)->Arg(100000)->Unit(benchmark::kMillisecond);

const QByteArray kShortGbk("\xD0\xC2\xBD\xA8\xCF\xE0\xB2\xE1 2013"); // a short album title

// Short texts through the layer's per-thread converter.
void BM_ShortTextKeptConverter(benchmark::State& state)
{
    for (auto _ : state) {
        QString text = CodePageToWide(kShortGbk, kCodePageGbk);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ShortTextKeptConverter);

// The same conversion with a converter opened and closed for each call.
void BM_ShortTextConverterPerCall(benchmark::State& state)
{
    UChar buffer[64];
    for (auto _ : state) {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open("windows-936-2000", &status);
        const int32_t length = ucnv_toUChars(converter, buffer, 64, kShortGbk.constData(),
                                             static_cast<int32_t>(kShortGbk.size()), &status);
        QString text(reinterpret_cast<const QChar*>(buffer), length);
        ucnv_close(converter);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ShortTextConverterPerCall);

} // namespace

BENCHMARK_MAIN();
