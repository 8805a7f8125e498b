/*
 * Decides from the counts of retries already made whether a request goes again and after what
 * wait. Nothing here sleeps or counts, so the caller raises its counts after each granted retry. A
 * budget can be split over two passes, with the counts of the first carried into the last.
 */
#include "net/retrypolicy.h"

#include <algorithm>

namespace corvina::net {

RetryPolicy RetryPolicy::withPassingRetriesAtMost(int most) const
{
    RetryPolicy policy = *this;
    if (policy.m_rules)
        policy.m_rules->passingRetries = std::min(policy.m_rules->passingRetries, most);
    return policy;
}

RetryAllowance RetryPolicy::allowance(const RetryCounts& made) const
{
    RetryAllowance allowance;
    if (m_rules) {
        allowance.busy = made.busy < m_rules->busyRetries;
        allowance.passing = made.passing < m_rules->passingRetries;
        // Counts passing failures only: a busy answer alone does not ask for a new connection.
        allowance.freshConnection = made.passing > 0;
    }
    return allowance;
}

RetryStep RetryPolicy::afterBusy(const RetryCounts& made, const QString& headers, std::int64_t nowSecsSinceEpoch) const
{
    RetryStep step;
    if (!allowance(made).busy)
        return step;
    // The count holds earlier busy retries, so the one being judged is one more.
    const BusyWait verdict = JudgeBusyAnswer(headers, nowSecsSinceEpoch, made.busy + 1, m_rules->longestWait);
    if (verdict.beyondLimit) {
        // Not waited: other requests to the host are not held for it either.
        step.refusal = QStringLiteral("服务器要求等待%1秒，超过上限").arg(verdict.asked.count());
        return step;
    }
    step.again = true;
    step.wait = verdict.wait;
    step.serviceWait = true;
    return step;
}

RetryStep RetryPolicy::afterPassing(const RetryCounts& made, int pause, double spread) const
{
    RetryStep step;
    if (!allowance(made).passing)
        return step;
    step.again = true;
    step.wait = PassingBackoff(pause, spread);
    return step;
}

RetryPolicy RetryPolicy::firstPass() const
{
    RetryPolicy first = *this;
    // Halved rounding down: of 5 retries the first pass gets 2. lastPassStart() then counts 3,
    // leaving 2 more, so both passes together make 6 requests, as one undivided pass would.
    if (first.m_rules)
        first.m_rules->passingRetries = std::max(0, first.m_rules->passingRetries) / 2;
    return first;
}

bool RetryPolicy::leavesLastPass(const RetryCounts& firstPass) const
{
    return !m_rules || firstPass.passing < m_rules->passingRetries;
}

RetryCounts RetryPolicy::lastPassStart(const RetryCounts& firstPass) const
{
    RetryCounts start = firstPass;
    if (m_rules)
        ++start.passing; // the last pass's own request is one of the retries
    return start;
}

} // namespace corvina::net
