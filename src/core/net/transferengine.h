#pragma once

// Drives the transfers of a network. Secure transfers go on one thread of
// the engine's own, inside one curl multi handle, as curl's own tool does:
// all of them to a host share its connections, so a server that speaks
// HTTP/2 carries every request over one connection (one TLS handshake, one
// TLS context) as streams side by side, and a server that speaks HTTP/1.1
// gets at most kMaxHostConnections connections, kept between exchanges.
// Plain transfers have no handshake to share and no HTTP/2 (it is offered
// over TLS only): each runs on its calling thread inside a multi handle
// borrowed from the engine's idle ones, whose connections it keeps. Going
// over to the engine thread and back would cost two thread switches per
// exchange, more than a small plain transfer costs in all.
//
// On the engine thread the caller waits while the transfer runs: the easy
// handle's callbacks (header lines, body bytes, the certificate hook) and
// the watch run on the engine thread, one transfer's at a time, and
// whatever they touch is handed over whole when run() returns (the job's
// end is released by the engine and acquired by the caller). Nothing else
// of the caller may be touched by them while run() waits.
//
// A part of the program's Network (net/network.h), or of one exchange that
// has no network. The thread starts with the first secure transfer and is
// joined when the engine goes; every run() has returned before then.

#include <curl/curl.h>

#include <chrono>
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
    // Asked on the thread that drives the transfer after every round of its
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

    // How a transfer is driven: on the engine thread with every other
    // shared one (secure transfers), or on the calling thread.
    enum class Drive { Shared, Here };

    // Runs easy until it is done (libcurl's result) or watch ends it
    // (nothing). Blocks the calling thread; any thread may call it, many
    // at once. Nothing as well when the engine cannot take the handle.
    std::optional<CURLcode> run(CURL* easy, Drive drive, const Watch& watch);

private:
    struct Job;
    using JobRef = std::shared_ptr<Job>;
    void loop();
    std::optional<CURLcode> runShared(CURL* easy, const Watch& watch);
    std::optional<CURLcode> runHere(CURL* easy, const Watch& watch);
    // Engine thread: the transfer is out of the multi handle; its caller
    // is told.
    void finish(const JobRef& job, std::optional<CURLcode> result);

    CURLM* m_multi = nullptr;     // driven by the engine thread only
    std::vector<JobRef> m_active; // engine thread only: inside m_multi
    std::mutex m_mutex;           // guards everything below
    std::vector<JobRef> m_incoming;
    // The engine thread waits in curl_multi_poll (or is about to): a new
    // transfer must wake it. Otherwise it takes the new ones before it
    // waits again, and the wake-up (a system call each) is spared.
    bool m_sleeping = false;
    bool m_stopping = false;
    std::thread m_thread; // started by the first shared run()

    std::mutex m_idleMutex;     // guards m_idle
    std::vector<CURLM*> m_idle; // for Drive::Here, most recently used last
};

} // namespace corvina::net
