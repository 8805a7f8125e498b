#pragma once

// When an exchange is tried again. A service that answers 429 (too many
// requests) or 503 (unavailable) is busy: the request is made again after
// the wait its Retry-After header names, or after 1, 2, 4, ... seconds (at
// most 60), up to busyRetries times; a wait longer than longestWait is not
// waited. A passing failure (connection refused or reset, no answer before
// the connect time-out, the answers 500, 502 and 504) is tried again after
// 1, 2 and 4 seconds with a little random spread, up to passingRetries
// times. Everything else is final.
//
// A wait named by the service is read in whole seconds and clamped to
// kLongestNamedWait before it is compared, converted or added to a clock,
// so no answer can overflow the arithmetic or slip past longestWait.

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace corvina {

struct RetryRules {
    int busyRetries = 5;
    std::chrono::seconds longestWait{300};
    int passingRetries = 3;
};

// The retries one request has made so far, by kind.
struct RetryCounts {
    int busy = 0;
    int passing = 0;
    int total() const { return busy + passing; }
};

namespace net {

inline constexpr std::chrono::seconds kLongestBusyBackoff{60};
// The most a wait named by the service is read as: about 31 years, far
// above any longestWait a setting allows, and small enough that its
// milliseconds and any steady-clock time plus them fit in 64 bits.
inline constexpr std::chrono::seconds kLongestNamedWait{999'999'999};

bool IsBusyStatus(int status);
bool IsPassingStatus(int status);

// The wait a Retry-After header of the raw header block asks for: delay
// seconds (leading zeros allowed), or an HTTP date (then the time from
// nowSecsSinceEpoch to it, 0 when it has passed), at most
// kLongestNamedWait. Nothing when there is no such header or its value is
// neither.
std::optional<std::chrono::seconds> RetryAfter(const QString& headers, std::int64_t nowSecsSinceEpoch);

// What a client does after busy answer number refusal (1 for the first)
// whose header block is headers: wait `wait` and ask again, or, when the
// wait the service named is longer than longestWait, give up at once
// (beyondLimit; asked then holds the named seconds, at most
// kLongestNamedWait). wait never exceeds longestWait, whatever the input.
struct BusyWait {
    bool beyondLimit = false;
    std::chrono::seconds asked{0};
    std::chrono::milliseconds wait{0};
};
BusyWait JudgeBusyAnswer(const QString& headers, std::int64_t nowSecsSinceEpoch, int refusal,
                         std::chrono::seconds longestWait);

// The wait before the request is made again after its refusal number
// refusal (1 for the first) when the service named none: 1, 2, 4, ... s, at
// most kLongestBusyBackoff.
std::chrono::milliseconds BusyBackoff(int refusal);
// The pause after passing failure number failure (1 for the first): 1, 2,
// 4, ... s, lengthened by spread (0 to 1) times a quarter.
std::chrono::milliseconds PassingBackoff(int failure, double spread);

} // namespace net
} // namespace corvina
