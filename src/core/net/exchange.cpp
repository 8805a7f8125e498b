#include "net/exchange.h"

#include "net/boundedgrowth.h"
#include "net/cookiejar.h"
#include "net/curlsupport.h"
#include "net/network.h"
#include "net/partfile.h"
#include "net/retryrules.h"
#include "net/tlstrust.h"
#include "net/transferengine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>

namespace corvina::net {
Q_LOGGING_CATEGORY(lcHttp, "corvina.net.http", QtWarningMsg)
} // namespace corvina::net

namespace corvina {

namespace {

using net::ExchangeEnd;
using net::lcHttp;
using net::RetryAllowance;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr long kMaxRedirects = 20;
constexpr long kReceiveBufferBytes = 102400;
constexpr int kMaxPollMs = 1000;
// The longest wait between two looks at the abandon flag of a request that
// has one: an abandoned exchange ends well within a second.
constexpr int kAbandonPollMs = 200;
// The most of a refusal's body read (and dropped) before the connection is
// given up instead.
constexpr qint64 kMaxRefusalBodyBytes = 1024 * 1024;
// Through a proxy, the longest wait for the proxy's first answer: a proxy
// that takes the connection and says nothing is named well within 10 s.
constexpr milliseconds kProxyAnswerLimit{8000};

// The state of one exchange. The calling thread sets it up and judges it;
// while a secure transfer runs, only the network's engine thread touches it
// (libcurl's header and write callbacks, the watch of runTransfer), and
// the calling thread waits: the engine's hand-over orders both. A plain
// transfer runs on the calling thread.
struct Exchange {
    Exchange(const HttpRequest& req, HttpResponse& resp, QByteArray* copy, RetryAllowance allow)
        : request(req), response(resp), bodyCopy(copy), allowance(allow),
          minBytes(static_cast<qint64>(req.minSizeK) * 1024), maxBytes(static_cast<qint64>(req.maxSizeK) * 1024)
    {
        if (!req.savePath.isEmpty())
            file.emplace(req.savePath, req.printBody);
    }

    bool aboveMax(qint64 bytes) const { return maxBytes > 0 && bytes > maxBytes; }
    bool outsideWindow(qint64 bytes) const { return bytes < minBytes || aboveMax(bytes); }

    const HttpRequest& request;
    HttpResponse& response;
    QByteArray* bodyCopy;                 // Fetch's acceptance test needs file bodies too
    net::Route route;                     // the proxy and the certificates of the exchange
    QString host;                         // of the address, for messages
    char curlError[CURL_ERROR_SIZE] = {}; // libcurl's own words, for telling causes apart
    const RetryAllowance allowance;
    std::optional<net::PartFile> file;
    const qint64 minBytes;
    const qint64 maxBytes;  // 0: no upper limit
    QByteArray headerBlock; // of the response being received
    bool headersDone = false;
    bool cutWhileReading = false;
    bool failed = false; // size window or file error
    bool endMarkerReached = false;
    bool responseStarted = false; // a header byte has arrived
    bool abandoned = false;
    int status = 0;          // of the final response, from its status line
    bool refused = false;    // a refusal whose body is dropped (allowance)
    qint64 droppedBytes = 0; // of the refusal's body
    QString error;           // why the exchange failed, when a callback or a wait ended it
    const Clock::time_point started = Clock::now();
    Clock::time_point lastActivity = started;
    // The speed floor's current stretch: where it began and the bytes
    // received (headers and body) until then.
    Clock::time_point windowStart = started;
    qint64 windowBytes = 0;
    qint64 receivedBytes = 0;
};

const QString kErrorTooSlow = QStringLiteral("传输过慢");
const QString kErrorNoProgress = QStringLiteral("等待超时");
const QString kErrorConnectTimeout = QStringLiteral("连接超时");
const QString kErrorDeadline = QStringLiteral("页面读取超时");
const QString kErrorTooLarge = QStringLiteral("页面过大");
const QString kErrorSizeWindow = QStringLiteral("大小不在设定范围内");
const QString kErrorBadAddress = QStringLiteral("网址无效");
const QString kErrorStopped = QStringLiteral("已停止");

QString proxyUnreachableText(const QString& proxyName)
{
    return QStringLiteral("无法连接代理服务器 ") + proxyName;
}

// Why a server's certificate was refused, from OpenSSL's verify result
// (the numbers are X509_V_ERR_*; libcurl checks the name itself and leaves
// the result at 0 then). Schannel reports no such number.
QString certificateReason(long verifyResult, const char* curlError)
{
    // libcurl's own check of the name leaves the result as the chain's.
    if (std::strstr(curlError, "subject name") || std::strstr(curlError, "does not match"))
        return QStringLiteral("证书上的名称与主机不符");
    switch (verifyResult) {
    case 0:  // X509_V_OK: the chain was good, the name was not
    case 62: // X509_V_ERR_HOSTNAME_MISMATCH
        return QStringLiteral("证书上的名称与主机不符");
    case 10: // X509_V_ERR_CERT_HAS_EXPIRED
        return QStringLiteral("证书已过期");
    case 9: // X509_V_ERR_CERT_NOT_YET_VALID
        return QStringLiteral("证书尚未生效");
    case 2:  // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT
    case 18: // X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT
    case 19: // X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN
    case 20: // X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY
    case 21: // X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE
        return QStringLiteral("签发者不受信任");
    case 23: // X509_V_ERR_CERT_REVOKED
        return QStringLiteral("证书已被吊销");
    default:
        return QStringLiteral("证书无效（错误 %1）").arg(verifyResult);
    }
}

// Why a refused answer failed the exchange.
QString refusalText(int status)
{
    return net::IsBusyStatus(status) ? QStringLiteral("服务器繁忙（HTTP %1）").arg(status)
                                     : QStringLiteral("服务器错误（HTTP %1）").arg(status);
}

// The status code of a header block's status line ("HTTP/1.1 429 ..."), 0
// when there is none.
int statusOfBlock(const QByteArray& block)
{
    const qsizetype lineEnd = block.indexOf('\n');
    const QByteArray line = block.left(lineEnd < 0 ? block.size() : lineEnd);
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2 || !parts.at(0).startsWith("HTTP/"))
        return 0;
    bool ok = false;
    const int status = parts.at(1).toInt(&ok);
    return ok ? status : 0;
}

// A short text for the user on why libcurl ended a transfer.
QString curlErrorText(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("无法解析主机名");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("无法连接服务器");
    case CURLE_OPERATION_TIMEDOUT:
        return kErrorConnectTimeout;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("连接中断");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("重定向过多");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return kErrorBadAddress;
    default:
        return QString::fromUtf8(curl_easy_strerror(code));
    }
}

// The decimal number after "Content-Length:" (blanks skipped), or nothing when
// the header block does not announce a length.
std::optional<qint64> announcedLength(const QByteArray& headers)
{
    // HTTP/2 gives header names in lower case.
    static const QByteArray key = QByteArrayLiteral("content-length:");
    qsizetype pos = headers.toLower().indexOf(key);
    if (pos < 0)
        return std::nullopt;
    pos += key.size();
    while (pos < headers.size() && (headers[pos] == ' ' || headers[pos] == '\t'))
        ++pos;
    qint64 value = 0;
    for (; pos < headers.size() && headers[pos] >= '0' && headers[pos] <= '9'; ++pos) {
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return std::numeric_limits<qint64>::max();
        value = value * 10 + (headers[pos] - '0');
    }
    return value;
}

// Called once the final response's header block is complete (at its first
// body byte, or after the transfer when the body is empty). False when the
// announced length lies outside the size window.
bool finishHeaders(Exchange& x)
{
    if (x.headersDone)
        return !x.failed;
    x.headersDone = true;
    if (!x.headerBlock.isEmpty())
        x.response.headers = QString::fromLatin1(x.headerBlock);
    x.response.compressed = x.headerBlock.contains("gzip");
    x.status = statusOfBlock(x.headerBlock);
    if ((x.allowance.busy && net::IsBusyStatus(x.status)) || (x.allowance.passing && net::IsPassingStatus(x.status))) {
        // A retry follows: the size window and the markers do not judge a
        // refusal, and its body goes nowhere.
        x.refused = true;
        return true;
    }
    x.cutWhileReading = !x.response.compressed && !x.file;
    if (const auto length = announcedLength(x.headerBlock); length && x.outsideWindow(*length)) {
        qCDebug(lcHttp) << "announced length" << *length << "outside the size window";
        x.failed = true;
        x.error = kErrorSizeWindow;
    }
    return !x.failed;
}

// Cuts a plain in-memory body after new bytes were appended at appendedAt:
// drops everything through each start marker, then everything from the end
// marker. True when the end marker has arrived. Before the append the body
// held no start marker (earlier calls removed them), so the search for the
// first one may begin just before the new bytes.
bool cutPlainBody(QByteArray& body, const QByteArray& start, const QByteArray& end, qsizetype appendedAt)
{
    bool cut = false;
    if (!start.isEmpty()) {
        qsizetype from = std::max<qsizetype>(0, appendedAt - start.size() + 1);
        for (qsizetype pos; (pos = body.indexOf(start, from)) >= 0; from = 0) {
            body.remove(0, pos + start.size());
            cut = true;
        }
    }
    if (!end.isEmpty()) {
        const qsizetype from = cut ? 0 : std::max<qsizetype>(0, appendedAt - end.size() + 1);
        const qsizetype pos = body.indexOf(end, from);
        if (pos >= 0) {
            body.truncate(pos);
            return true;
        }
    }
    return false;
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* user)
{
    auto& x = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    x.lastActivity = Clock::now();
    if (!x.responseStarted) {
        x.responseStarted = true;
        x.windowStart = x.lastActivity;
        x.windowBytes = 0;
    }
    x.receivedBytes += static_cast<qint64>(length);
    const QByteArrayView line(data, static_cast<qsizetype>(length));
    // Each status line starts a new response (interim 1xx, redirects): keep
    // only the block of the last one.
    if (line.startsWith("HTTP/")) {
        x.headerBlock.clear();
        x.headersDone = false;
    }
    x.headerBlock.append(line);
    return length;
}

// Returning anything but the length aborts the transfer.
size_t onBodyBytes(char* data, size_t size, size_t count, void* user)
{
    auto& x = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    x.lastActivity = Clock::now();
    x.receivedBytes += static_cast<qint64>(length);
    if (!finishHeaders(x))
        return 0;
    if (x.refused) {
        x.droppedBytes += static_cast<qint64>(length);
        return x.droppedBytes > kMaxRefusalBodyBytes ? 0 : length;
    }
    HttpResponse& r = x.response;
    if (x.file) {
        if (x.bodyCopy)
            x.bodyCopy->append(data, static_cast<qsizetype>(length));
        if (!x.file->write(data, static_cast<qint64>(length))) {
            qCWarning(lcHttp) << "写入文件失败" << x.request.savePath;
            x.failed = true;
            x.error = net::WriteFailureText(x.file->fault());
            return 0;
        }
        r.bodyBytes += static_cast<qint64>(length);
    } else {
        const qsizetype before = r.body.size();
        if (static_cast<std::size_t>(before) + length > kMaxPageTextBytes) {
            qCDebug(lcHttp) << "page body over the limit:" << x.request.url;
            x.failed = true;
            x.error = kErrorTooLarge;
            return 0;
        }
        net::ReserveWithin(r.body, static_cast<qsizetype>(length), static_cast<qsizetype>(kMaxPageTextBytes));
        r.body.append(data, static_cast<qsizetype>(length));
        if (x.cutWhileReading && cutPlainBody(r.body, x.request.startMarker, x.request.endMarker, before)) {
            r.bodyBytes = r.body.size();
            x.endMarkerReached = true;
            return 0; // the rest of the response is not wanted
        }
        r.bodyBytes = r.body.size();
    }
    if (x.aboveMax(r.bodyBytes)) {
        x.failed = true;
        x.error = kErrorSizeWindow;
        return 0;
    }
    return length;
}

// Percent-encodes blanks, control characters and non-ASCII bytes after the
// host (pages carry such addresses); what is already encoded stays as it is.
// A blank inside the host is left for the parser to reject.
QByteArray escapedAddress(const QByteArray& utf8)
{
    const qsizetype scheme = utf8.indexOf("://");
    qsizetype from = utf8.size();
    if (scheme >= 0) {
        for (qsizetype i = scheme + 3; i < utf8.size(); ++i) {
            if (utf8[i] == '/' || utf8[i] == '?' || utf8[i] == '#') {
                from = i;
                break;
            }
        }
    }
    QByteArray out = utf8.left(from);
    static const char hex[] = "0123456789ABCDEF";
    for (qsizetype i = from; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The address as libcurl will request it, or nothing when it cannot be parsed
// or is not http(s): such addresses fail before any network access.
std::optional<QByteArray> checkedAddress(const QString& address)
{
    const QByteArray utf8 = escapedAddress(address.toUtf8());
    if (utf8.isEmpty())
        return std::nullopt;
    net::UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, utf8.constData(), 0) != CURLUE_OK)
        return std::nullopt;
    char* part = nullptr;
    if (curl_url_get(url.get(), CURLUPART_SCHEME, &part, 0) != CURLUE_OK)
        return std::nullopt;
    const QByteArray scheme(part);
    curl_free(part);
    if (scheme != "http" && scheme != "https")
        return std::nullopt;
    if (curl_url_get(url.get(), CURLUPART_HOST, &part, 0) != CURLUE_OK)
        return std::nullopt;
    const bool hasHost = part[0] != '\0';
    curl_free(part);
    if (!hasHost || curl_url_get(url.get(), CURLUPART_URL, &part, 0) != CURLUE_OK)
        return std::nullopt;
    QByteArray result(part);
    curl_free(part);
    return result;
}

// The caller's header lines, CRLF-separated (a bare LF also ends a line),
// each sent as it stands; a line holding a stray CR is dropped rather than
// sent as two headers. For request bodies libcurl's own Content-Type and
// Expect headers are removed unless the caller set them: the body goes out
// as given, at once.
bool buildHeaderList(const HttpRequest& request, bool withBody, net::Slist& list)
{
    bool hasContentType = false;
    bool hasExpect = false;
    const QByteArray raw = request.headers.toUtf8();
    for (QByteArray line : raw.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.contains('\r'))
            continue;
        const QByteArray lower = line.toLower();
        hasContentType |= lower.startsWith("content-type:");
        hasExpect |= lower.startsWith("expect:");
        if (!net::slistAppend(list, line.constData()))
            return false;
    }
    if (withBody && !hasContentType && !net::slistAppend(list, "Content-Type:"))
        return false;
    if (withBody && !hasExpect && !net::slistAppend(list, "Expect:"))
        return false;
    return true;
}

// The longest wait before the first answer: through a proxy at most
// kProxyAnswerLimit, so that a silent proxy is named quickly.
milliseconds connectLimit(const Exchange& x)
{
    const milliseconds limit = x.request.connectTimeout;
    return x.route.proxy.isEmpty() ? limit : std::min(limit, kProxyAnswerLimit);
}

// Whether the exchange must end now though libcurl is still busy, and why:
// no progress for too long (connectTimeout before the first response byte,
// readTimeout after it), a stretch of readTimeout that brought less than
// kMinBytesPerSecond on average, or a page past its deadline. Empty: go on.
QString waitExceeded(Exchange& x, Clock::time_point now, milliseconds limit)
{
    const HttpRequest& request = x.request;
    const auto idle = std::chrono::duration_cast<milliseconds>(now - x.lastActivity);
    if (idle >= limit) {
        qCDebug(lcHttp) << "no progress for" << idle.count() << "ms:" << request.url;
        if (x.responseStarted)
            return kErrorNoProgress;
        return x.route.proxy.isEmpty() ? kErrorConnectTimeout : proxyUnreachableText(x.route.proxyName);
    }
    if (x.responseStarted && request.readTimeout.count() > 0) {
        const milliseconds window = request.readTimeout;
        if (now - x.windowStart >= window) {
            const qint64 wanted = static_cast<qint64>(kMinBytesPerSecond) * request.readTimeout.count() / 1000;
            if (x.receivedBytes - x.windowBytes < wanted) {
                qCDebug(lcHttp) << "slower than" << kMinBytesPerSecond << "bytes/s:" << request.url;
                return kErrorTooSlow;
            }
            x.windowStart = now;
            x.windowBytes = x.receivedBytes;
        }
    }
    if (!x.file && request.pageDeadlineMs > 0 && now - x.started >= milliseconds(request.pageDeadlineMs)) {
        qCDebug(lcHttp) << "page deadline passed:" << request.url;
        return kErrorDeadline;
    }
    return {};
}

// Runs the easy handle on the network's transfer engine until it is done or
// waitExceeded ends it (then x.error says why). A secure exchange is driven
// on the engine's thread with the others (the callbacks into x and the
// watch below run there while this one waits), a plain one on this thread.
std::optional<CURLcode> runTransfer(CURL* easy, bool secure, Exchange& x)
{
    std::optional<net::TransferEngine> ownEngine; // an exchange without a network
    net::TransferEngine& engine = x.request.network ? x.request.network->transfers() : ownEngine.emplace();
    curl_off_t uploaded = 0;
    const auto drive = secure ? net::TransferEngine::Drive::Shared : net::TransferEngine::Drive::Here;
    return engine.run(easy, drive, [&x, easy, &uploaded](Clock::time_point now, milliseconds& nextLook) {
        if (x.request.abandon && x.request.abandon->load()) {
            qCDebug(lcHttp) << "abandoned:" << x.request.url;
            x.abandoned = true;
            x.error = kErrorStopped;
            return false;
        }
        curl_off_t up = 0;
        if (curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up) == CURLE_OK && up != uploaded) {
            uploaded = up;
            x.lastActivity = now;
        }
        const milliseconds limit = x.responseStarted ? x.request.readTimeout : connectLimit(x);
        if (QString why = waitExceeded(x, now, limit); !why.isEmpty()) {
            x.error = why;
            return false;
        }
        const auto idle = std::chrono::duration_cast<milliseconds>(now - x.lastActivity);
        nextLook = std::min(limit - idle, milliseconds(x.request.abandon ? kAbandonPollMs : kMaxPollMs));
        return true;
    });
}

// The request body as sent: the caller's bytes up to the first zero byte.
QByteArray requestBody(const HttpRequest& request)
{
    QByteArray body;
    if (request.body) {
        body = *request.body;
        if (const qsizetype zero = body.indexOf('\0'); zero >= 0)
            body.truncate(zero);
    }
    return body;
}

// HTTP/2 over TLS when this libcurl has it (the Windows build's may not).
long httpVersion()
{
    static const long version = (curl_version_info(CURLVERSION_NOW)->features & CURL_VERSION_HTTP2)
                                    ? long{CURL_HTTP_VERSION_2TLS}
                                    : long{CURL_HTTP_VERSION_1_1};
    return version;
}

// The proxy of the route, or none at all: an empty proxy also keeps
// libcurl from taking one from the environment.
void setRouteOptions(CURL* easy, const net::Route& route)
{
    curl_easy_setopt(easy, CURLOPT_PROXY, route.proxy.constData());
    if (!route.proxy.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPPROXYTUNNEL, 0L); // CONNECT for https only, as browsers do
    }
}

// Address, limits, cookies and the callbacks into x.
void setTransferOptions(CURL* easy, const QByteArray& address, curl_slist* headers, Exchange& x)
{
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // HTTP/2 where a secure server offers it (ALPN), else HTTP/1.1. A
    // secure exchange to a host whose first connection is still being made
    // waits for its handshake, which tells whether it can go over that one
    // as a stream, instead of opening a connection of its own. Plain HTTP
    // learns that only from a first answer, which may be long in coming:
    // there every exchange goes at once.
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(httpVersion()));
    curl_easy_setopt(easy, CURLOPT_PIPEWAIT, address.startsWith("https:") ? 1L : 0L);
    // Hand compressed bodies over as they arrive; GetText inflates them.
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<std::int64_t>(1, connectLimit(x).count())));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    if (x.request.cookies)
        curl_easy_setopt(easy, CURLOPT_SHARE, x.request.cookies->shareHandle());
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, ""); // cookie engine on, no file
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBodyBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &x);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, x.curlError);
}

// The method and, for methods that send one, the body (which must outlive
// the transfer).
void setVerbOptions(CURL* easy, const QByteArray& verb, const QByteArray& body, bool sendsBody)
{
    if (verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (sendsBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.constData());
        if (verb != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.constData());
    } else if (verb != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.constData());
    }
}

// Whether libcurl's result is a passing failure of the connection: refused,
// reset or closed early, or no answer before the connect time-out.
bool passingTransportFailure(CURLcode code, const Exchange& x)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return !x.failed;
    case CURLE_OPERATION_TIMEDOUT:
        return !x.responseStarted;
    default:
        return false;
    }
}

// A proxy that wants a login (407, to the request or to its CONNECT):
// response.error says whether one was sent. True when it was so.
bool proxyRefused(CURL* easy, CURLcode result, Exchange& x)
{
    if (x.route.proxy.isEmpty())
        return false;
    long connectCode = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (connectCode != 407 && !(result == CURLE_OK && x.response.status == 407))
        return false;
    x.response.blocked = true;
    x.response.proxyLoginWanted = true;
    x.response.error = x.route.hasLogin ? QStringLiteral("代理服务器拒绝了登录") : QStringLiteral("代理服务器需要登录");
    return true;
}

// A failure of the way out rather than of the service: the proxy cannot be
// reached or found, or the server's certificate cannot be verified. Sets
// response.error (naming the proxy or the host) and blocked; true when it
// was so.
bool wayOutFailed(CURL* easy, CURLcode result, Exchange& x)
{
    HttpResponse& response = x.response;
    const bool proxied = !x.route.proxy.isEmpty();
    long connectCode = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    switch (result) {
    case CURLE_COULDNT_RESOLVE_PROXY:
        response.error = proxyUnreachableText(x.route.proxyName) + QStringLiteral("（找不到该主机）");
        break;
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        // Through a proxy libcurl connects to the proxy only; a CONNECT
        // the proxy answered is about the server behind it.
        if (!proxied || connectCode != 0 || x.responseStarted)
            return false;
        response.error = proxyUnreachableText(x.route.proxyName);
        break;
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verify = 0;
        curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
#ifdef Q_OS_WIN
        const QString reason = QStringLiteral("证书无法验证");
#else
        const QString reason = certificateReason(verify, x.curlError);
#endif
        response.error = QStringLiteral("无法验证 %1 的证书：%2").arg(x.host, reason);
        break;
    }
    case CURLE_SSL_CACERT_BADFILE:
        response.error = QStringLiteral("无法读取证书文件");
        break;
    case CURLE_SSL_CONNECT_ERROR:
        response.error = QStringLiteral("无法与 %1 建立安全连接").arg(x.host);
        return false; // may pass (a reset during the handshake)
    default:
        return false;
    }
    response.blocked = true;
    return true;
}

// Judges a finished transfer: libcurl's result, a refusal, the size window,
// the file. On failure response.error says why.
ExchangeEnd judgeTransfer(CURL* easy, const std::optional<CURLcode>& result, Exchange& x)
{
    HttpResponse& response = x.response;
    const bool headersOk = finishHeaders(x);
    // A body that could not be written (told by the write callback).
    if (x.file)
        response.writeFault = x.file->fault();
    long status = 0;
    if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        response.status = static_cast<int>(status);
    if (!result) { // a wait ran out, or the exchange was abandoned
        response.error = x.error.isEmpty() ? kErrorNoProgress : x.error;
        if (x.abandoned)
            return ExchangeEnd::Stopped;
        if (!x.route.proxy.isEmpty() && !x.responseStarted) {
            response.blocked = true; // the proxy took the connection and said nothing
            return ExchangeEnd::Failed;
        }
        // Nothing at all came back within the connect time-out.
        return x.allowance.passing && !x.responseStarted ? ExchangeEnd::Passing : ExchangeEnd::Failed;
    }
    if (x.refused) {
        response.error = refusalText(x.status);
        return net::IsBusyStatus(x.status) ? ExchangeEnd::Busy : ExchangeEnd::Passing;
    }
    if (proxyRefused(easy, *result, x))
        return ExchangeEnd::Failed;
    if (*result != CURLE_OK && !(*result == CURLE_WRITE_ERROR && x.endMarkerReached)) {
        qCDebug(lcHttp) << curl_easy_strerror(*result) << x.request.url;
        if (wayOutFailed(easy, *result, x))
            return ExchangeEnd::Failed;
        response.error = x.error.isEmpty() ? curlErrorText(*result) : x.error;
        return x.allowance.passing && passingTransportFailure(*result, x) ? ExchangeEnd::Passing : ExchangeEnd::Failed;
    }
    if (!headersOk || x.failed || x.outsideWindow(response.bodyBytes)) {
        response.error = x.error.isEmpty() ? kErrorSizeWindow : x.error;
        return ExchangeEnd::Failed;
    }
    if (x.file && x.request.printBody) {
        response.print = x.file->print();
        if (x.request.beforeSave) {
            if (!x.file->settle()) {
                qCWarning(lcHttp) << "写入文件失败" << x.request.savePath;
                response.error = net::WriteFailureText(x.file->fault());
                response.writeFault = x.file->fault();
                return ExchangeEnd::Failed;
            }
            if (x.request.beforeSave(response.print, x.file->temporaryPath()) == SaveChoice::Drop)
                return ExchangeEnd::Done; // the part file goes with the exchange
        }
    }
    if (x.file && !x.file->commit()) {
        qCWarning(lcHttp) << "写入文件失败" << x.request.savePath;
        response.error = net::WriteFailureText(x.file->fault());
        response.writeFault = x.file->fault();
        return ExchangeEnd::Failed;
    }
    return ExchangeEnd::Done;
}

} // namespace

namespace net {

// Clears what a previous exchange left in response.
void ResetResponse(const HttpRequest& request, HttpResponse& response)
{
    response.body.clear();
    response.bodyBytes = 0;
    response.startMarker = request.startMarker;
    response.endMarker = request.endMarker;
    response.compressed = false;
    response.status = 0;
    response.filtered = false;
    response.error.clear();
    response.stopped = false;
    response.blocked = false;
    response.proxyLoginWanted = false;
    response.print = {};
    response.writeFault = net::WriteFault::None;
}

ExchangeEnd RunExchange(const HttpRequest& request, HttpResponse& response, QByteArray* bodyCopy,
                        RetryAllowance allowance)
{
    ResetResponse(request, response);
    const auto address = checkedAddress(request.url);
    if (!address) {
        qCDebug(lcHttp) << "网址解析出错：" << request.url;
        response.error = kErrorBadAddress;
        return ExchangeEnd::Failed;
    }

    net::ensureCurlGlobalInit();
    net::EasyHandle handle(curl_easy_init());
    if (!handle)
        return ExchangeEnd::Failed;
    CURL* easy = handle.get();

    const QByteArray body = requestBody(request);
    const QByteArray verb = request.verb.toUtf8();
    const bool sendsBody = verb != "HEAD" && (!body.isEmpty() || verb == "POST");
    net::Slist headers;
    if (!buildHeaderList(request, sendsBody, headers))
        return ExchangeEnd::Failed;

    Exchange x(request, response, bodyCopy, allowance);
    if (request.network)
        x.route = request.network->route(QString::fromUtf8(*address));
    {
        net::UrlHandle url(curl_url());
        char* host = nullptr;
        if (url && curl_url_set(url.get(), CURLUPART_URL, address->constData(), 0) == CURLUE_OK &&
            curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            x.host = QString::fromUtf8(host);
            curl_free(host);
        }
    }
    if (x.route.trust) {
        const bool secure = address->startsWith("https:");
        if (const QString problem = x.route.trust->apply(easy, secure); !problem.isEmpty() && secure) {
            response.error = problem;
            response.blocked = true;
            return ExchangeEnd::Failed;
        }
    }
    setRouteOptions(easy, x.route);
    setTransferOptions(easy, *address, headers.get(), x);
    setVerbOptions(easy, verb, body, sendsBody);
    if (allowance.freshConnection)
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    const std::optional<CURLcode> result = runTransfer(easy, address->startsWith("https:"), x);
    const ExchangeEnd end = judgeTransfer(easy, result, x);
    response.filtered = end == ExchangeEnd::Failed && response.error == kErrorSizeWindow;
    response.stopped = end == ExchangeEnd::Stopped;
    return end;
}

QString StoppedText()
{
    return kErrorStopped;
}

} // namespace net

bool FetchOnce(const HttpRequest& request, HttpResponse& response)
{
    return net::RunExchange(request, response, nullptr) == net::ExchangeEnd::Done;
}

} // namespace corvina
