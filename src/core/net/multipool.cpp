#include "net/multipool.h"

#include "net/curlsupport.h"

namespace corvina::net {

namespace {

// More idle handles than this are closed with their connections; the
// download pool runs at most 15 exchanges at a time.
constexpr std::size_t kMaxIdle = 24;
// Connections each multi handle keeps open for reuse.
constexpr long kConnectionsPerHandle = 4;

} // namespace

MultiPool::~MultiPool()
{
    for (CURLM* multi : m_idle)
        curl_multi_cleanup(multi);
}

CURLM* MultiPool::take()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            CURLM* multi = m_idle.back();
            m_idle.pop_back();
            return multi;
        }
    }
    ensureCurlGlobalInit();
    CURLM* multi = curl_multi_init();
    if (multi)
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kConnectionsPerHandle);
    return multi;
}

void MultiPool::give(CURLM* multi)
{
    if (!multi)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_idle.size() < kMaxIdle) {
            m_idle.push_back(multi);
            return;
        }
    }
    curl_multi_cleanup(multi);
}

MultiPool::Lease::Lease(MultiPool& pool) : m_pool(pool), m_multi(pool.take()) {}

MultiPool::Lease::~Lease()
{
    m_pool.give(m_multi);
}

} // namespace corvina::net
