#pragma once

// Whether, when and how often a request is made again: decided here and
// nowhere else. The inputs are the retry rules of the program settings
// (RetryRules, retryrules.h: how often a busy service and a passing failure
// are asked again, the longest wait a service may ask for), the retries the
// request has made so far (RetryCounts, earlier calls included) and what its
// last exchange brought. The answers are which refusals the next exchange
// drops as setbacks, whether the request is made again and after which wait,
// and how a picture's retries are shared between the download pool's first
// pass and its last pass at the end of the album. Fetch (politefetch.cpp)
// asks it after every exchange and does the waiting, on the network's clock.
//
// A body the request's acceptance test refuses (minLength, retryMarker)
// counts as a passing failure: the service may give the whole answer when
// asked again a little later.

#include "net/retryrules.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace corvina::net {

// Which answers an exchange treats as a refusal because a retry will follow:
// the body is dropped (never written to a file) and the exchange fails.
struct RetryAllowance {
    bool busy = false;    // 429, 503
    bool passing = false; // 500, 502, 504, a refused or reset connection, no answer in time
    // The exchange follows a passing failure of the same request: it opens
    // a new connection. A connection the service reset is not used again,
    // and libcurl's own quiet second request on a reused connection that
    // breaks before any answer cannot add a request the retry count does
    // not see.
    bool freshConnection = false;
};

// What follows a setback (a busy answer, a passing failure, a body the
// acceptance test refused).
struct RetryStep {
    bool again = false;                // the request is made again once wait has passed
    std::chrono::milliseconds wait{0}; // from the setback
    // The wait is one the service asked for: the user is told the seconds
    // left, and the host is held for every request to it meanwhile.
    bool serviceWait = false;
    // Not made again because the service asked for a wait longer than the
    // longest wait: the request's error ("服务器要求等待600秒，超过上限").
    QString refusal;
};

class RetryPolicy {
public:
    // Without rules every exchange counts as it is: nothing is made again.
    RetryPolicy() = default;
    RetryPolicy(const RetryRules& rules) : m_rules(rules) {} // NOLINT: a request takes the settings' rules as they are
    RetryPolicy(const std::optional<RetryRules>& rules) : m_rules(rules) {} // NOLINT: as above

    const std::optional<RetryRules>& rules() const { return m_rules; }
    bool makesAgain() const { return m_rules.has_value(); }

    // The same with at most `most` passing retries: a call that holds up a
    // whole list settles soon.
    RetryPolicy withPassingRetriesAtMost(int most) const;

    // What the next exchange may refuse, after the retries made so far.
    RetryAllowance allowance(const RetryCounts& made) const;
    // After busy answer number made.busy + 1, whose header block is
    // headers (Retry-After), at nowSecsSinceEpoch.
    RetryStep afterBusy(const RetryCounts& made, const QString& headers, std::int64_t nowSecsSinceEpoch) const;
    // After a passing failure (or a refused body) that is pause number
    // pause (1 for the first) of this call; spread (0 to 1) lengthens it a
    // little so that pictures failing together do not come back together.
    RetryStep afterPassing(const RetryCounts& made, int pause, double spread) const;

    // A picture is asked for 1 + passingRetries times in all (busy retries
    // aside): its first pass keeps half of the passing retries, rounded
    // down; the last pass, when any are left, makes one of the rest at the
    // end of the album (a passing fault may have passed by then) and may use
    // the others. At the defaults (3) that is two requests in each pass.
    RetryPolicy firstPass() const;
    RetryPolicy lastPass() const { return *this; }
    // Whether a picture whose first pass failed after the retries made gets
    // a last pass: always without rules (one more request).
    bool leavesLastPass(const RetryCounts& firstPass) const;
    // The retries the last pass starts from: those of the first pass and,
    // under rules, the last pass's own request.
    RetryCounts lastPassStart(const RetryCounts& firstPass) const;

private:
    std::optional<RetryRules> m_rules;
};

} // namespace corvina::net
