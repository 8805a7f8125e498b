#pragma once

// Keeps connections alive between exchanges. Each exchange runs its own easy
// handle inside a curl multi handle borrowed from this pool; the multi handle
// holds the connection cache, so the next exchange that borrows it reuses the
// connections to the same hosts. A multi handle is used by one thread at a
// time, which keeps every connection cache single-threaded (libcurl's
// connection cache shared through a share handle is not safe across threads).

#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace corvina::net {

class MultiPool final {
public:
    // The process-wide pool. Every thread that uses it is joined before
    // main returns; it is still never destroyed, so that no order of static
    // destruction at exit can take its handles from a late user.
    static MultiPool& instance();

    // A borrowed multi handle, given back when the lease ends.
    class Lease final {
    public:
        explicit Lease(MultiPool& pool);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        CURLM* get() const { return m_multi; }

    private:
        MultiPool& m_pool;
        CURLM* m_multi;
    };

    MultiPool(const MultiPool&) = delete;
    MultiPool& operator=(const MultiPool&) = delete;

private:
    MultiPool() = default;
    CURLM* take();
    void give(CURLM* multi);

    std::mutex m_mutex;
    std::vector<CURLM*> m_idle; // most recently used last
};

} // namespace corvina::net
