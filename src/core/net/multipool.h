#pragma once

// Keeps connections alive between exchanges. Each exchange runs its own easy
// handle inside a curl multi handle borrowed from this pool; the multi handle
// holds the connection cache, so the next exchange that borrows it reuses the
// connections to the same hosts. A multi handle is used by one thread at a
// time, which keeps every connection cache single-threaded (libcurl's
// connection cache shared through a share handle is not safe across threads).
// A part of the program's Network (net/network.h); every exchange that
// borrows from it has ended before it goes.

#include <curl/curl.h>

#include <mutex>
#include <vector>

namespace corvina::net {

class MultiPool final {
public:
    MultiPool() = default;
    // Closes the idle handles and their connections.
    ~MultiPool();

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
    CURLM* take();
    void give(CURLM* multi);

    std::mutex m_mutex;
    std::vector<CURLM*> m_idle; // most recently used last
};

} // namespace corvina::net
