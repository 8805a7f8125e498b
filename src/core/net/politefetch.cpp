// Fetch: the request made politely. Before each exchange it waits for the
// host's hold and pace (HostGate) and for its own pause after a setback, on
// the network's clock; after each exchange it asks the request's retry
// policy (retrypolicy.h) whether and when to make it again, and tests the
// body that came back (minLength, the retry marker).

#include "net/exchange.h"
#include "net/hostgate.h"
#include "net/httpclient.h"
#include "net/network.h"
#include "net/retrypolicy.h"
#include "net/waitclock.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <optional>

namespace corvina {

namespace {

using net::ExchangeEnd;
using net::lcHttp;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait for the service looks at the stop signals.
constexpr milliseconds kWaitPollInterval{100};

bool stopAsked(const HttpRequest& request)
{
    return (request.abandon && request.abandon->load()) || (request.stopWaiting && request.stopWaiting());
}

// Waits until the host's hold and the request's own retry time have both
// passed, and then for the start the host's pace gives (HostGate). While the
// wait is one the service asked for (busyWait, or the host's hold), onWait
// is told the seconds left; the short pause after a passing failure and the
// paced start are not shown. False when a stop ended the wait.
bool waitForTurn(const HttpRequest& request, net::HostGate& gate, net::WaitClock& clock, const QString& host,
                 Clock::time_point retryAt, bool busyWait)
{
    int shown = 0;
    bool stopped = false;
    std::optional<Clock::time_point> slot; // the paced start, once reserved
    for (;;) {
        const auto held = gate.heldUntil(host);
        const auto now = clock.now();
        auto until = std::max(retryAt, held);
        const bool told = busyWait || held > now;
        if (until <= now) {
            if (!slot)
                slot = gate.reserveStart(host);
            // Against the clock read after the reservation: a host without a
            // pace is given its own "now", which is later than the one above
            // (comparing with that one slept a millisecond before every
            // request).
            if (*slot <= clock.now())
                break;
            until = *slot;
        } else {
            slot.reset(); // a new hold: the start comes after it
        }
        if (stopAsked(request)) {
            stopped = true;
            break;
        }
        const auto left = std::chrono::duration_cast<milliseconds>(until - now);
        const int seconds = static_cast<int>((left.count() + 999) / 1000);
        if (request.onWait && told && !slot && seconds != shown) {
            request.onWait(seconds);
            shown = seconds;
        }
        clock.sleepFor(std::clamp(left, milliseconds(1), kWaitPollInterval));
    }
    if (shown > 0 && request.onWait)
        request.onWait(0);
    return !stopped;
}

// Fetch's acceptance test: the body (inflated when asked) must be longer than
// minLength and must not contain the retry marker.
bool accepted(const HttpRequest& request, const HttpResponse& response, const QByteArray& raw, int flags)
{
    QByteArray inflated;
    const QByteArray* body = &raw;
    if ((flags & kFetchTestInflatedBody) && response.compressed) {
        InflateBody(raw.constData(), static_cast<std::size_t>(raw.size()), inflated);
        body = &inflated;
    }
    return body->size() > static_cast<qint64>(request.minLength) &&
           (request.retryMarker.isEmpty() || !body->contains(request.retryMarker));
}

} // namespace

bool Fetch(const HttpRequest& request, HttpResponse& response, int flags)
{
    if (request.abandon && request.abandon->load())
        return false;
    const bool testsBody = request.minLength != 0 || !request.retryMarker.isEmpty();
    const bool toFile = !request.savePath.isEmpty();
    // Without a network: a clock and a gate of this call's own.
    std::optional<net::SteadyWaitClock> ownClock;
    std::optional<net::HostGate> ownGate;
    net::WaitClock& clock = request.network ? request.network->clock() : ownClock.emplace();
    net::HostGate& gate = request.network ? request.network->gates() : ownGate.emplace(clock);

    const QString host = net::GateKey(request.url);
    const net::RetryPolicy& policy = request.retry;
    RetryCounts& retried = response.retried;
    retried = request.earlierRetries;
    QByteArray fileBody; // the acceptance test's copy of a body written to savePath
    QByteArray* bodyCopy = testsBody && toFile ? &fileBody : nullptr;
    int pauses = 0; // after passing failures and refused bodies in this call
    Clock::time_point retryAt{};
    bool busyWait = false;
    for (;;) {
        if (!waitForTurn(request, gate, clock, host, retryAt, busyWait)) {
            net::ResetResponse(request, response);
            response.error = net::StoppedText();
            response.stopped = true;
            return false;
        }
        if (bodyCopy)
            bodyCopy->clear();
        ExchangeEnd end = net::RunExchange(request, response, bodyCopy, policy.allowance(retried));
        if (end == ExchangeEnd::Done && !net::IsBusyStatus(response.status))
            gate.answered(host);
        if (end == ExchangeEnd::Done && testsBody &&
            !accepted(request, response, toFile ? fileBody : response.body, flags)) {
            response.error = QStringLiteral("内容不完整");
            end = ExchangeEnd::Passing;
        }
        const auto now = clock.now();
        if (end == ExchangeEnd::Busy) {
            const net::RetryStep step = policy.afterBusy(retried, response.headers, QDateTime::currentSecsSinceEpoch());
            if (!step.again) {
                response.error = step.refusal;
                return false;
            }
            ++retried.busy;
            retryAt = now + step.wait;
            busyWait = true;
            gate.refused(host, retryAt, response.status == 429);
            qCDebug(lcHttp) << "busy, waiting" << step.wait.count() << "ms:" << request.url;
            continue;
        }
        if (end == ExchangeEnd::Passing) {
            const net::RetryStep step =
                policy.afterPassing(retried, pauses + 1, QRandomGenerator::global()->generateDouble());
            if (!step.again)
                return false;
            ++pauses;
            ++retried.passing;
            retryAt = now + step.wait;
            busyWait = false;
            qCDebug(lcHttp) << response.error << "- trying again:" << request.url;
            continue;
        }
        return end == ExchangeEnd::Done;
    }
}

} // namespace corvina
