// Inflating and the text layer: a body of any bytes, compressed or not,
// with or without the cut markers, in every encoding. Inflated output never
// passes its bound, and a page over the page bound has no text.

#include "fuzzsupport.h"
#include "net/httpclient.h"
#include "net/inflatebody.h"
#include "text/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    // A small bound, so that the fuzzer meets it often.
    constexpr std::size_t kBound = 1 << 16;
    QByteArray out;
    const InflateResult result = InflateBounded(body.constData(), static_cast<std::size_t>(body.size()), out, kBound);
    FUZZ_CHECK(static_cast<std::size_t>(out.size()) <= kBound);
    if (result == InflateResult::TooLarge)
        FUZZ_CHECK(static_cast<std::size_t>(out.size()) == kBound);

    HttpResponse response;
    response.headers = (mode & 1) ? QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=GBK\r\n\r\n")
                                     : QStringLiteral("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n");
    response.compressed = mode & 2;
    if (mode & 4) {
        response.startMarker = "window.picList";
        response.endMarker = "photoidsList";
    }
    response.body = body;
    const int flags = (mode >> 3) & 0x1f; // the inflate bit and the encoding bits
    const std::optional<QString> text = TryGetText(response, flags);
    FUZZ_CHECK(text.has_value() || ((flags & kTextInflate) && response.compressed));
    (void)GetText(response, flags);
    (void)IsUtf8(body);
    return 0;
}
