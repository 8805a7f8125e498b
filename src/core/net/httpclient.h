#pragma once

// The one HTTP client every web access goes through: pages, data calls,
// picture downloads and the start-up configuration request. Each exchange
// is a blocking call on a libcurl easy handle whose waits are all bounded;
// any thread may call it. Cookies live in the CookieJar the request carries.
//
// Where it lives: one exchange (the transfer, its callbacks, its judging) in
// exchange.cpp; the polite waits and the retries around it (Fetch) in
// politefetch.cpp; the body as page text (GetText) in pagetext.cpp.

#include "net/contentprint.h"
#include "net/retrypolicy.h"
#include "net/writefault.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace corvina {

class CookieJar;
namespace net {
class Network;
}

inline constexpr char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 5.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/44.0.12.87 Safari/537.36";

// Flags of Fetch.
enum FetchFlags : int {
    // The acceptance test (minLength, retryMarker) reads a compressed body
    // inflated; without it, the bytes as they came.
    kFetchTestInflatedBody = 1,
};

// What becomes of a body that was written whole (HttpRequest::beforeSave).
enum class SaveChoice {
    Keep, // renamed over savePath as usual
    Drop, // removed: the caller has seen to the target itself
};

// Flags of GetText: 1 inflates first; the TextEncoding bits choose the encoding.
enum GetTextFlags : int { kTextInflate = 1 };

// The largest page text, inflated, and the largest page or data-call body kept
// in memory: far above any real page or data call.
inline constexpr std::size_t kMaxPageTextBytes = 64u * 1024u * 1024u;
// The slowest transfer accepted: once the answer has begun, every stretch of
// readTimeout must bring at least this many bytes per second on average,
// so a server that trickles a byte now and then cannot hold a run forever.
inline constexpr std::uint32_t kMinBytesPerSecond = 1024;
// The longest a page or data call (an exchange kept in memory) may take in
// all. Pictures have no such deadline: a large one may take long as long as
// it keeps coming at the rate above.
inline constexpr std::uint32_t kPageDeadlineMs = 5u * 60u * 1000u;

struct HttpRequest {
    HttpRequest(QString address = {}, QString saveTo = {},
                std::chrono::milliseconds timeout = std::chrono::milliseconds(20000))
        : url(std::move(address)), savePath(std::move(saveTo)), readTimeout(timeout), connectTimeout(timeout)
    {
    }

    QString url;
    QString verb = QStringLiteral("GET");
    QString headers;                                // extra request header lines, CRLF-separated, sent unchanged
    QByteArray startMarker;                         // text cut: drop everything through this marker
    QByteArray endMarker;                           // text cut: drop everything from this marker; reading stops there
    QByteArray retryMarker;                         // a body containing it is a failed attempt
    QString savePath;                               // when set, the body is written to this file
    std::optional<QByteArray> body;                 // request body (up to its first zero byte)
    std::chrono::milliseconds readTimeout;          // without a byte before the exchange fails
    std::chrono::milliseconds connectTimeout;       // for connecting and sending
    std::uint32_t minSizeK = 0;                     // smallest body, KiB
    std::uint32_t maxSizeK = 0;                     // largest body, KiB; 0 = no limit
    std::uint32_t minLength = 0;                    // the decoded body must be longer than this
    std::uint32_t pageDeadlineMs = kPageDeadlineMs; // in-memory exchanges only; 0 = none
    // The jar whose cookies the exchange sends and into which it keeps the
    // cookies it is given (shared with every exchange of that jar, any
    // thread). None: only the cookies of this exchange's own redirects.
    // Must outlive the call.
    CookieJar* cookies = nullptr;
    // The program's network (Services): the way out (proxy and trusted
    // certificates), the host gates the exchange waits for and keeps, the
    // connections it borrows, the clock of its waits. Must outlive the call.
    // None: direct, whatever the environment says, with the system's
    // certificates, and a network of the call's own (no connection kept
    // after it, no host held by another exchange).
    net::Network* network = nullptr;
    // When set and it turns true, the exchange is given up within about a
    // second and not retried (shutdown). Must outlive the call.
    const std::atomic<bool>* abandon = nullptr;
    // Busy answers, passing failures and bodies the acceptance test refuses
    // (retrypolicy.h): without rules the request is one exchange, whatever
    // it brings. Whether or not rules are given, no request starts while
    // its host is held by a wait the service asked for.
    net::RetryPolicy retry;
    // Retries of the same request that earlier calls already made (a
    // picture's first pass, before its last): they count against the retry
    // rules as if made in this call, so the rules bound the whole request.
    RetryCounts earlierRetries;
    // Asked while a wait for the service runs: true ends the wait at once
    // and the exchange fails as stopped. May be empty.
    std::function<bool()> stopWaiting;
    // Told on the calling thread while a wait for the service runs: the
    // seconds left, each time they change, then 0 when the wait is over.
    // May be empty.
    std::function<void(int secondsLeft)> onWait;
    // savePath exchanges: the body's print is worked out while it is written
    // (HttpResponse::print), without reading the file again.
    bool printBody = false;
    // savePath exchanges with printBody: asked on the calling thread once a
    // body has come whole and passed every test, before it is renamed over
    // savePath, with its print and the temporary file holding it. Drop
    // leaves savePath as it was, removes the temporary file, and the
    // exchange still succeeds. May be empty (Keep).
    std::function<SaveChoice(const ContentPrint& print, const QString& temporaryPath)> beforeSave;
};

struct HttpResponse {
    QString headers;        // raw header block of the final response, CRLF-separated
    QByteArray body;        // as received (still compressed when compressed); stays empty
                            // when the body went to savePath
    QByteArray startMarker; // copies of the request's markers for GetText
    QByteArray endMarker;
    bool compressed = false; // "gzip" occurs in the header block
    // Body bytes received: body's size for in-memory exchanges, the bytes
    // streamed to the file for savePath exchanges. 0 means an empty body.
    qint64 bodyBytes = 0;
    int status = 0;        // HTTP status of the final response; 0 when none arrived
    bool filtered = false; // the body was refused for lying outside the size window
    // Why the last exchange failed, as a short text for the user ("无法解析主机名",
    // "连接超时", "服务器繁忙（HTTP 429）" ...); empty after a success.
    QString error;
    // A stop (stopWaiting) or the abandon flag ended the exchange or its wait.
    bool stopped = false;
    // The way out failed, not the service: the proxy cannot be reached, did
    // not answer or wants a login, or the server's certificate cannot be
    // verified. error names the proxy or the host; no retry can help, and a
    // run stops instead of failing every picture alike.
    bool blocked = false;
    // The proxy answered 407 (blocked is set too).
    bool proxyLoginWanted = false;
    // Why the body could not be written to savePath (None otherwise): error
    // then says it in words ("写入文件失败：磁盘已满"), and Fetch tries no
    // more when another try cannot help (net::RetryCanHelp).
    net::WriteFault writeFault = net::WriteFault::None;
    // With printBody: the print of the body written (to savePath, or dropped
    // by beforeSave); invalid otherwise.
    ContentPrint print;
    // Times the request was made again after a busy answer, a passing
    // failure or a refused body (the retry policy), the request's
    // earlierRetries included.
    RetryCounts retried;
};

// The request made politely: it waits for its host (HostGate) and, by the
// request's retry policy, makes the exchange again after a busy answer, a
// passing failure or a body the acceptance test refuses (minLength,
// retryMarker): such a setback is not a result while retries are left (its
// body is dropped, never written to savePath); the last answer counts as it
// is, and a refused body fails the request ("内容不完整"). Nothing is waited
// for after the last exchange.
bool Fetch(const HttpRequest& request, HttpResponse& response, int flags = 0);
// One complete exchange: no waits, no retries, no acceptance test. The HTTP
// status is not examined. With savePath the body is streamed to a temporary
// file beside the target and renamed over it only on success; a file that
// cannot be written fails the exchange.
bool FetchOnce(const HttpRequest& request, HttpResponse& response);
// The body as display text: inflated (flag 1), cut by the markers when it
// was compressed, decoded by the charset rule, HTML entities decoded.
// Empty when TryGetText has no value.
QString GetText(const HttpResponse& response, int flags);
// The same, with no value when the body inflates to more than
// kMaxPageTextBytes: such a page fails like a failed request. A body that
// breaks off still gives the text inflated until then.
std::optional<QString> TryGetText(const HttpResponse& response, int flags);
// Inflates a zlib- or gzip-wrapped stream, appending to out. Output is
// bounded (kMaxInflatedBytes); more fails like a corrupt stream.
bool InflateBody(const char* data, std::size_t length, QByteArray& out);

inline constexpr std::size_t kMaxInflatedBytes = 256u * 1024u * 1024u;

} // namespace corvina
