// The waits a busy answer names: whatever its Retry-After header holds
// (delay seconds of any length, an HTTP date in any year) and whatever the
// clock and the longest-wait setting say, the wait is read within
// [0, kLongestNamedWait] seconds, a plain number is read as that number,
// and the wait the client would make never exceeds the limit nor overflows
// when it is added to the steady clock.
//
// Input: 8 bytes of the current time (seconds since the epoch), 8 bytes of
// the longest-wait setting (seconds), 1 byte of the refusal number, then
// the header block as Latin-1 text.

#include "fuzzsupport.h"
#include "net/retryrules.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

std::int64_t TakeInt64(const std::uint8_t*& data, std::size_t& size)
{
    std::int64_t value = 0;
    const std::size_t n = std::min(size, sizeof value);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

// The value of the first Retry-After line when it is all digits, read as
// decimal (held once it is past 10^12); -1 otherwise.
std::int64_t PlainNumber(const QString& headers)
{
    static const QLatin1StringView key("retry-after:");
    for (QStringView line : QStringView(headers).split(u'\n')) {
        line = line.trimmed();
        if (!line.startsWith(key, Qt::CaseInsensitive))
            continue;
        const QStringView value = line.mid(key.size()).trimmed();
        if (value.isEmpty())
            return -1;
        std::int64_t n = 0;
        for (const QChar c : value) {
            if (c < u'0' || c > u'9')
                return -1;
            // Past 10^12 the number is far over the ceiling: it stops growing.
            if (n < 1'000'000'000'000)
                n = n * 10 + (c.unicode() - u'0');
        }
        return n;
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    fuzz::Quiet();
    const std::int64_t now = TakeInt64(data, size);
    const std::int64_t longest = TakeInt64(data, size);
    int refusal = 1;
    if (size > 0) {
        refusal = *data;
        ++data;
        --size;
    }
    const QString headers = QString::fromLatin1(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const auto asked = net::RetryAfter(headers, now);
    if (asked) {
        FUZZ_CHECK(*asked >= seconds(0));
        FUZZ_CHECK(*asked <= net::kLongestNamedWait);
        if (const std::int64_t plain = PlainNumber(headers); plain >= 0)
            FUZZ_CHECK(*asked == std::min(seconds(plain), net::kLongestNamedWait));
    }

    const seconds limit = std::clamp(seconds(longest), seconds(0), net::kLongestNamedWait);
    const net::BusyWait verdict = net::JudgeBusyAnswer(headers, now, refusal, seconds(longest));
    FUZZ_CHECK(verdict.asked >= seconds(0));
    FUZZ_CHECK(verdict.asked <= net::kLongestNamedWait);
    FUZZ_CHECK(verdict.wait >= milliseconds(0));
    FUZZ_CHECK(verdict.beyondLimit == (verdict.asked > limit)); // a backoff is whole seconds too
    if (verdict.beyondLimit) {
        FUZZ_CHECK(verdict.wait == milliseconds(0));
    } else {
        FUZZ_CHECK(verdict.wait <= limit);
        if (asked)
            FUZZ_CHECK(verdict.wait == *asked);
        // Added to the steady clock as the client does, without overflow.
        const auto at = std::chrono::steady_clock::now() + verdict.wait;
        FUZZ_CHECK(at >= std::chrono::steady_clock::now() - seconds(1));
    }
    return 0;
}
