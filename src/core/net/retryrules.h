#pragma once

// When an exchange is tried again. A service that answers 429 (too many
// requests) or 503 (unavailable) is busy: the request is made again after
// the wait its Retry-After header names, or after 1, 2, 4, ... seconds (at
// most 60), up to busyRetries times; a wait longer than longestWait is not
// waited. A passing failure (connection refused or reset, no answer before
// the connect time-out, the answers 500, 502 and 504) is tried again after
// 1, 2 and 4 seconds with a little random spread. Everything else is final.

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

namespace net {

inline constexpr std::chrono::seconds kLongestBusyBackoff{60};

bool IsBusyStatus(int status);
bool IsPassingStatus(int status);

// The wait a Retry-After header of the raw header block asks for: delay
// seconds, or an HTTP date (then the time from nowSecsSinceEpoch to it, 0
// when it has passed). Nothing when there is no such header or its value
// is neither.
std::optional<std::chrono::seconds> RetryAfter(const QString& headers, std::int64_t nowSecsSinceEpoch);

// The wait before the request is made again after its refusal number
// refusal (1 for the first) when the service named none: 1, 2, 4, ... s, at
// most kLongestBusyBackoff.
std::chrono::milliseconds BusyBackoff(int refusal);
// The pause after passing failure number failure (1 for the first): 1, 2,
// 4, ... s, lengthened by spread (0 to 1) times a quarter.
std::chrono::milliseconds PassingBackoff(int failure, double spread);

} // namespace net
} // namespace corvina
