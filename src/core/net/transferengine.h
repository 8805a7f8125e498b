#pragma once

// Drives every transfer of a network on one thread of its own, inside one
// curl multi handle, as curl's own tool does: all exchanges to a host share
// its connections, so a server that speaks HTTP/2 carries every request over
// one connection (one TLS handshake, one TLS context) as streams side by
// side, and a server that speaks HTTP/1.1 gets at most kMaxHostConnections
// connections, kept between exchanges.
//
// The thread calling run() waits while the engine thread runs the transfer:
// the easy handle's callbacks (header lines, body bytes, the certificate
// hook) and the watch run on the engine thread, one transfer's at a time,
// and whatever they touch is handed over whole when run() returns (the
// engine's mutex orders both ends). Nothing else of the caller may be
// touched by them while run() waits.
//
// A part of the program's Network (net/network.h), or of one exchange that
// has no network. The thread starts with the first transfer and is joined
// when the engine goes; every run() has returned before then.

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace corvina::net {

class TransferEngine final {
public:
    using Clock = std::chrono::steady_clock;
    // Asked on the engine thread after every round of the transfer's
    // progress (and at the latest when the wait it asked for is over):
    // false ends the transfer now. It sets the longest wait before it is
    // asked again; the engine never waits longer than a second.
    using Watch = std::function<bool(Clock::time_point now, std::chrono::milliseconds& nextLook)>;

    // Connections kept to each host, and in all.
    static constexpr long kMaxHostConnections = 15;
    static constexpr long kMaxConnections = 32;

    TransferEngine();
    ~TransferEngine();
    TransferEngine(const TransferEngine&) = delete;
    TransferEngine& operator=(const TransferEngine&) = delete;

    // Runs easy until it is done (libcurl's result) or watch ends it
    // (nothing). Blocks the calling thread; any thread may call it, many
    // at once. Nothing as well when the engine cannot take the handle.
    std::optional<CURLcode> run(CURL* easy, const Watch& watch);

private:
    struct Job;
    using JobRef = std::shared_ptr<Job>;
    void loop();
    // Engine thread: the transfer is out of the multi handle; its caller
    // is told.
    void finish(const JobRef& job, std::optional<CURLcode> result);

    CURLM* m_multi = nullptr;     // driven by the engine thread only
    std::vector<JobRef> m_active; // engine thread only: inside m_multi
    std::mutex m_mutex;           // guards everything below
    std::vector<JobRef> m_incoming;
    bool m_stopping = false;
    std::thread m_thread; // started by the first run()
};

} // namespace corvina::net
