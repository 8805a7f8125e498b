// Fetch: the request made politely. Before each exchange it waits for the
// host's hold and pace (HostGate) and for its own pause after a busy answer
// or a passing failure, on the network's clock; it makes the exchange again
// by the request's retry rules, and tests what came back (minLength, the
// retry marker) across the request's attempts.

#include "net/exchange.h"
#include "net/hostgate.h"
#include "net/httpclient.h"
#include "net/network.h"
#include "net/retryrules.h"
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
using net::RetryAllowance;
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

// One attempt of Fetch: the exchange, made again by the request's retry
// rules while the service is busy or the failure passes. True when the last
// exchange brought an answer.
bool fetchPolitely(const HttpRequest& request, net::HostGate& gate, net::WaitClock& clock, HttpResponse& response,
                   QByteArray* bodyCopy)
{
    const QString host = net::GateKey(request.url);
    const std::optional<RetryRules>& rules = request.retry;
    RetryCounts& retried = response.retried;
    retried = request.earlierRetries;
    int pauses = 0; // after passing failures in this call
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
        RetryAllowance allowance;
        if (rules) {
            allowance.busy = retried.busy < rules->busyRetries;
            allowance.passing = retried.passing < rules->passingRetries;
            allowance.freshConnection = retried.passing > 0;
        }
        const ExchangeEnd end = net::RunExchange(request, response, bodyCopy, allowance);
        if (end == ExchangeEnd::Done && !net::IsBusyStatus(response.status))
            gate.answered(host);
        const auto now = clock.now();
        if (end == ExchangeEnd::Busy) {
            const net::BusyWait verdict = net::JudgeBusyAnswer(response.headers, QDateTime::currentSecsSinceEpoch(),
                                                               retried.busy + 1, rules->longestWait);
            if (verdict.beyondLimit) {
                // Not waited: other requests to the host are not held for it either.
                response.error = QStringLiteral("服务器要求等待%1秒，超过上限").arg(verdict.asked.count());
                return false;
            }
            ++retried.busy;
            retryAt = now + verdict.wait;
            busyWait = true;
            gate.refused(host, retryAt, response.status == 429);
            qCDebug(lcHttp) << "busy, waiting" << verdict.wait.count() << "ms:" << request.url;
            continue;
        }
        if (end == ExchangeEnd::Passing) {
            ++retried.passing;
            retryAt = now + net::PassingBackoff(++pauses, QRandomGenerator::global()->generateDouble());
            busyWait = false;
            qCDebug(lcHttp) << response.error << "- trying again:" << request.url;
            continue;
        }
        return end == ExchangeEnd::Done;
    }
}

// Fetch's acceptance test: the body (inflated when asked) must be longer than
// minLength and must not contain the retry marker.
bool accepted(const HttpRequest& request, const HttpResponse& response, const QByteArray& raw, int flags)
{
    QByteArray inflated;
    const QByteArray* body = &raw;
    if ((flags & kFetchCacheWrite) && response.compressed) {
        InflateBody(raw.constData(), static_cast<std::size_t>(raw.size()), inflated);
        body = &inflated;
    }
    return body->size() > static_cast<qint64>(request.minLength) &&
           (request.retryMarker.isEmpty() || !body->contains(request.retryMarker));
}

} // namespace

bool Fetch(const HttpRequest& request, HttpResponse& response, int flags)
{
    const bool testsBody = request.minLength != 0 || !request.retryMarker.isEmpty();
    const bool toFile = !request.savePath.isEmpty();
    // Without a network: a clock and a gate of this call's own.
    std::optional<net::SteadyWaitClock> ownClock;
    std::optional<net::HostGate> ownGate;
    net::WaitClock& clock = request.network ? request.network->clock() : ownClock.emplace();
    net::HostGate& gate = request.network ? request.network->gates() : ownGate.emplace(clock);
    for (int attempt = 0; attempt < request.retryCount; ++attempt) {
        if (request.abandon && request.abandon->load())
            return false;
        QByteArray fileBody;
        if (fetchPolitely(request, gate, clock, response, testsBody && toFile ? &fileBody : nullptr)) {
            if (!testsBody || accepted(request, response, toFile ? fileBody : response.body, flags))
                return true;
            response.error = QStringLiteral("内容不完整");
        }
        if (response.stopped || response.blocked || (request.abandon && request.abandon->load()))
            return false;
        // A full disk or a refused name stays so: no pause, no other try.
        if (response.writeFault != net::WriteFault::None && !net::RetryCanHelp(response.writeFault))
            return false;
        clock.sleepFor(request.retryDelay);
    }
    return false;
}

} // namespace corvina
