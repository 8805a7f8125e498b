/*
 * Runs zlib over a body held in memory, one 64 KiB buffer at a time, and appends each piece to the
 * caller's array. InflateBody reduces the result to yes or no under a fixed limit, so its caller
 * cannot tell a damaged body from one that is too large.
 */
#include "net/inflatebody.h"

#include "net/boundedgrowth.h"
#include "net/httpclient.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>

namespace corvina {

// The output is bounded so that a small hostile body cannot make the
// process allocate without limit.
InflateResult InflateBounded(const char* data, std::size_t length, QByteArray& out, std::size_t limit)
{
    z_stream stream{};
    if (inflateInit2(&stream, 47) != Z_OK)
        return InflateResult::Damaged;

    const auto* next = reinterpret_cast<const Bytef*>(data);
    std::size_t remaining = length;
    std::size_t produced = 0;
    // out never grows past what it held plus the limit.
    const auto ceiling = static_cast<qsizetype>(std::min<std::size_t>(
        static_cast<std::size_t>(out.size()) + limit, static_cast<std::size_t>(std::numeric_limits<qsizetype>::max())));
    std::array<char, 65536> buffer;
    int result = Z_OK;
    while (result == Z_OK) {
        if (stream.avail_in == 0 && remaining > 0) {
            // avail_in is a uInt, which can be narrower than size_t, so a longer body is handed
            // over in portions, each once the one before is used up.
            const auto portion = static_cast<uInt>(std::min<std::size_t>(remaining, std::numeric_limits<uInt>::max()));
            stream.next_in = const_cast<Bytef*>(next);
            stream.avail_in = portion;
            next += portion;
            remaining -= portion;
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        // With the input used up before the stream's end, inflate makes no progress and returns
        // Z_BUF_ERROR. That ends the loop, so a cut or empty body comes out as Damaged.
        result = inflate(&stream, Z_NO_FLUSH);
        const std::size_t n = buffer.size() - stream.avail_out;
        // produced never exceeds limit here, so the subtraction below cannot wrap. With limit 100,
        // produced 90 and n 20, the last 10 bytes that fit are appended.
        if (produced + n > limit) {
            out.append(buffer.data(), static_cast<qsizetype>(limit - produced));
            inflateEnd(&stream);
            return InflateResult::TooLarge;
        }
        net::ReserveWithin(out, static_cast<qsizetype>(n), ceiling);
        out.append(buffer.data(), static_cast<qsizetype>(n));
        produced += n;
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? InflateResult::Complete : InflateResult::Damaged;
}

bool InflateBody(const char* data, std::size_t length, QByteArray& out)
{
    return InflateBounded(data, length, out, kMaxInflatedBytes) == InflateResult::Complete;
}

} // namespace corvina
