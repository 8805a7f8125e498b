/*
 * Works out how long to pause before a request is made again. JudgeBusyAnswer takes the wait that
 * RetryAfter finds in the headers, falls back on BusyBackoff when there is none, and holds either
 * against the caller's limit. PassingBackoff is separate and knows no limit. The current time and
 * the spread are passed in, so no state is kept between calls.
 */
#include "net/retryrules.h"

#include <curl/curl.h>

#include <QStringList>

#include <algorithm>

namespace corvina::net {

namespace {

// Delay seconds: every character a digit. Leading zeros are skipped, and a
// number with more digits than kLongestNamedWait is that ceiling, so the
// value is read without overflow whatever its length.
std::chrono::seconds ClampedDelaySeconds(QStringView digits)
{
    qsizetype first = 0;
    // Stops before the last digit, so "000" still leaves "0" to read, and "0007" becomes "7".
    while (first < digits.size() - 1 && digits[first] == u'0')
        ++first;
    digits = digits.mid(first);
    constexpr qsizetype kCeilingDigits = 9; // 999'999'999
    if (digits.size() > kCeilingDigits)
        return kLongestNamedWait;
    std::int64_t value = 0;
    for (const QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return std::min(std::chrono::seconds(value), kLongestNamedWait);
}

// The seconds from now until at, 0 when at has passed, at most
// kLongestNamedWait; computed without overflow for any two values.
std::chrono::seconds ClampedSecondsUntil(std::int64_t at, std::int64_t now)
{
    if (at <= now)
        return std::chrono::seconds(0);
    std::int64_t difference = 0;
    // The subtraction can overflow when now is negative and at is very large; that counts as the
    // ceiling too.
    if (__builtin_sub_overflow(at, now, &difference) || difference > kLongestNamedWait.count())
        return kLongestNamedWait;
    return std::chrono::seconds(difference);
}

} // namespace

bool IsBusyStatus(int status)
{
    return status == 429 || status == 503;
}

bool IsPassingStatus(int status)
{
    return status == 500 || status == 502 || status == 504;
}

std::optional<std::chrono::seconds> RetryAfter(const QString& headers, std::int64_t nowSecsSinceEpoch)
{
    static const QLatin1StringView key("retry-after:");
    // The first Retry-After line decides: when its value is empty or cannot be read, later ones
    // are not tried. Trimming also drops the carriage return that the split leaves.
    for (QStringView line : QStringView(headers).split(u'\n')) {
        line = line.trimmed();
        if (!line.startsWith(key, Qt::CaseInsensitive))
            continue;
        const QStringView value = line.mid(key.size()).trimmed();
        if (value.isEmpty())
            return std::nullopt;
        if (std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return ClampedDelaySeconds(value);
        const QByteArray date = value.toLatin1();
        const time_t at = curl_getdate(date.constData(), nullptr);
        if (at == -1)
            return std::nullopt;
        return ClampedSecondsUntil(static_cast<std::int64_t>(at), nowSecsSinceEpoch);
    }
    return std::nullopt;
}

BusyWait JudgeBusyAnswer(const QString& headers, std::int64_t nowSecsSinceEpoch, int refusal,
                         std::chrono::seconds longestWait)
{
    // The limit comes from a setting: clamped in seconds like the asked wait.
    const std::chrono::seconds limit = std::clamp(longestWait, std::chrono::seconds(0), kLongestNamedWait);
    BusyWait verdict;
    if (const auto asked = RetryAfter(headers, nowSecsSinceEpoch)) {
        verdict.asked = *asked;
        verdict.beyondLimit = *asked > limit;
        // With a limit of 300, a named wait of 400 gives beyondLimit, asked 400 and wait 0, while
        // exactly 300 is still waited.
        verdict.wait = verdict.beyondLimit ? std::chrono::milliseconds(0) : std::chrono::milliseconds(*asked);
        return verdict;
    }
    const std::chrono::milliseconds backoff = BusyBackoff(refusal);
    verdict.asked = std::chrono::ceil<std::chrono::seconds>(backoff);
    verdict.beyondLimit = backoff > limit;
    verdict.wait = verdict.beyondLimit ? std::chrono::milliseconds(0) : backoff;
    return verdict;
}

std::chrono::milliseconds BusyBackoff(int refusal)
{
    // The clamp keeps the shift within range for any count. Refusal 6 gives 32 s; from 7 on it is
    // 64 s, cut to 60. Zero or less counts as the first.
    const int doublings = std::clamp(refusal - 1, 0, 6);
    return std::min<std::chrono::milliseconds>(std::chrono::seconds(1) * (1 << doublings), kLongestBusyBackoff);
}

std::chrono::milliseconds PassingBackoff(int failure, double spread)
{
    const int doublings = std::clamp(failure - 1, 0, 6);
    const std::chrono::milliseconds base = std::chrono::seconds(1) * (1 << doublings);
    // Comparisons with NaN are false, so it falls to 0 like any value out of range.
    const double share = spread >= 0.0 && spread <= 1.0 ? spread : 0.0; // NaN too
    // Failure 3 with spread 0.5 gives 4000 + 4000 * 0.5 / 4 = 4500 ms. The longest possible pause
    // is 64 s plus a quarter, 80 s.
    return base + std::chrono::milliseconds(static_cast<long long>(static_cast<double>(base.count()) * share / 4));
}

} // namespace corvina::net
