#include "net/cookiejar.h"

#include "net/curlsupport.h"
#include "net/partfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvina {

namespace {

Q_LOGGING_CATEGORY(lcCookies, "corvina.net.cookies", QtWarningMsg)

constexpr char kHttpOnlyPrefix[] = "#HttpOnly_";

// A field libcurl keeps byte for byte: no control character (a NUL would
// end the line early, tabs and line breaks would split it).
bool cleanField(const QByteArray& field)
{
    return std::none_of(field.begin(), field.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

// The flag fields, read as libcurl reads them (TRUE in any case is true) but
// only TRUE or FALSE: anything else would be read as false silently.
std::optional<bool> readFlag(const QByteArray& field)
{
    if (field.compare("TRUE", Qt::CaseInsensitive) == 0)
        return true;
    if (field.compare("FALSE", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Host names, IPv4 and bracketed IPv6 addresses.
bool plainDomain(const QByteArray& domain)
{
    return !domain.isEmpty() && domain.front() != '.' && domain.front() != '#' &&
           std::all_of(domain.begin(), domain.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '-' || c == '_' || c == ':' || c == '[' || c == ']';
           });
}

// Seconds since 1970 as a whole number libcurl can hold (a signed 64-bit
// count). Exports write integers or, from some browsers, fractions; a
// value out of range (1e300, 2e19, inf, nan) or below 0 is no expiry.
std::optional<qint64> readExpiry(const QByteArray& field)
{
    bool ok = false;
    const qint64 whole = field.toLongLong(&ok);
    if (ok)
        return whole >= 0 ? std::optional<qint64>(whole) : std::nullopt;
    const double value = field.toDouble(&ok);
    // 2^63 is exact as a double; every double below it converts.
    if (!ok || !std::isfinite(value) || value < 0 || value >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(value);
}

// Whether the file at path is a plain file that holds exactly text, readable
// by its owner only: saving it again would change nothing but its time (and
// cost a wait for the disk at the end of every run).
bool AlreadySaved(const QString& path, const QByteArray& text)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0777) != 0600 ||
        st.st_size != text.size())
        return false;
#else
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink() || info.size() != text.size())
        return false;
#endif
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == text;
}

} // namespace

QByteArray NormalisedCookieLine(QByteArray line, qint64 now)
{
    if (line.endsWith('\r'))
        line.chop(1);
    QByteArray prefix;
    if (line.startsWith(kHttpOnlyPrefix)) {
        prefix = kHttpOnlyPrefix;
        line.remove(0, static_cast<qsizetype>(sizeof kHttpOnlyPrefix - 1));
    }
    if (line.startsWith('#'))
        return {};
    QList<QByteArray> fields = line.split('\t');
    if (fields.size() == 6)
        fields.append(QByteArray());
    if (fields.size() != 7 || !std::all_of(fields.cbegin(), fields.cend(), cleanField))
        return {};

    // libcurl drops one leading dot and writes one back exactly when the
    // sub-domain flag is set, so the dot follows the flag.
    QByteArray domain = fields[0].trimmed();
    if (domain.startsWith('.'))
        domain.remove(0, 1);
    const std::optional<bool> subDomains = readFlag(fields[1]);
    const QByteArray& path = fields[2];
    const std::optional<bool> secure = readFlag(fields[3]);
    const std::optional<qint64> expires = readExpiry(fields[4].trimmed());
    const QByteArray& name = fields[5];
    const QByteArray& value = fields[6];
    if (!plainDomain(domain) || !subDomains || !path.startsWith('/') || !secure || !expires || name.isEmpty() ||
        name.contains('=') || name.contains(';') || value.contains(';'))
        return {};
    if (*expires > 0 && *expires <= now)
        return {};
    // The name prefixes libcurl enforces: such a cookie would be dropped.
    const QByteArray lowerName = name.toLower();
    if (lowerName.startsWith("__secure-") && !*secure)
        return {};
    if (lowerName.startsWith("__host-") && (!*secure || path != "/" || *subDomains))
        return {};

    return prefix + (*subDomains ? "." : "") + domain + '\t' + (*subDomains ? "TRUE" : "FALSE") + '\t' + path + '\t' +
           (*secure ? "TRUE" : "FALSE") + '\t' + QByteArray::number(*expires) + '\t' + name + '\t' + value;
}

struct CookieJar::Impl {
    CURLSH* share = nullptr;
    // One lock per kind of shared data, as libcurl requires.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
    mutable std::mutex pathMutex;
    QString path;

    // A scratch easy handle attached to the share: the way to reach the
    // shared cookies from outside a transfer.
    net::EasyHandle scratch() const
    {
        net::EasyHandle easy(curl_easy_init());
        if (easy)
            curl_easy_setopt(easy.get(), CURLOPT_SHARE, share);
        return easy;
    }

    // Hands one Netscape or "Set-Cookie:" line to the shared store.
    bool addLine(const QByteArray& line) const
    {
        const net::EasyHandle easy = scratch();
        return easy && curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, line.constData()) == CURLE_OK;
    }

    // Every cookie as a Netscape line. A removed cookie stays in libcurl's
    // list, expired, until the next addition; it is left out here (libcurl
    // never sends it either).
    QList<QByteArray> lines() const
    {
        QList<QByteArray> result;
        const net::EasyHandle easy = scratch();
        curl_slist* list = nullptr;
        if (!easy || curl_easy_getinfo(easy.get(), CURLINFO_COOKIELIST, &list) != CURLE_OK)
            return result;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (const curl_slist* item = list; item; item = item->next) {
            if (!NormalisedCookieLine(QByteArray(item->data), now).isEmpty())
                result.append(QByteArray(item->data));
        }
        curl_slist_free_all(list);
        return result;
    }
};

namespace {

using ShareLocks = std::array<std::mutex, CURL_LOCK_DATA_LAST>;

void lockShared(CURL*, curl_lock_data data, curl_lock_access, void* user)
{
    (*static_cast<ShareLocks*>(user))[static_cast<std::size_t>(data)].lock();
}

void unlockShared(CURL*, curl_lock_data data, void* user)
{
    (*static_cast<ShareLocks*>(user))[static_cast<std::size_t>(data)].unlock();
}

} // namespace

CookieJar::CookieJar() : d(new Impl)
{
    net::ensureCurlGlobalInit();
    d->share = curl_share_init();
    if (!d->share) {
        qCWarning(lcCookies) << "cannot create the shared cookie store";
        return;
    }
    curl_share_setopt(d->share, CURLSHOPT_LOCKFUNC, lockShared);
    curl_share_setopt(d->share, CURLSHOPT_UNLOCKFUNC, unlockShared);
    curl_share_setopt(d->share, CURLSHOPT_USERDATA, &d->locks);
    curl_share_setopt(d->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(d->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(d->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

CookieJar::~CookieJar()
{
    if (d->share)
        curl_share_cleanup(d->share);
    delete d;
}

void* CookieJar::shareHandle() const
{
    return d->share;
}

bool CookieJar::open(const QString& path)
{
    {
        std::lock_guard lock(d->pathMutex);
        d->path = path;
    }
    if (!QFileInfo::exists(path))
        return true;
    return importNetscapeFile(path) >= 0;
}

bool CookieJar::save() const
{
    QString path;
    {
        std::lock_guard lock(d->pathMutex);
        path = d->path;
    }
    if (path.isEmpty())
        return false;

    QByteArray text = "# Netscape HTTP Cookie File\n";
    for (const QByteArray& line : d->lines())
        text += line + '\n';
    if (AlreadySaved(path, text))
        return true;

    // Written beside the target and renamed over it, so a crash never leaves
    // half a file; QTemporaryFile creates it readable by the owner only.
    QString written;
    bool ok = false;
    {
        QTemporaryFile file(QFileInfo(path).absolutePath() + QStringLiteral("/.cookies-XXXXXX"));
        if (!file.open()) {
            qCWarning(lcCookies) << "cannot write the cookie file beside" << path;
            return false;
        }
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ok = file.write(text) == text.size() && file.flush();
#ifdef Q_OS_UNIX
        ok = ok && ::fsync(file.handle()) == 0;
#endif
        // QTemporaryFile::close() only rewinds: the handle stays open until
        // the object goes, and Windows renames no file that is still open.
        file.setAutoRemove(false);
        written = file.fileName();
    }
    if (!ok || !net::replaceFile(written, path)) {
        QFile::remove(written);
        qCWarning(lcCookies) << "cannot save the cookie file" << path;
        return false;
    }
    return true;
}

bool CookieJar::addCookie(const QString& domain, const QString& path, const QString& name, const QString& value,
                          bool secure, qint64 expiresUnix, bool httpOnly)
{
    const QByteArray d8 = domain.trimmed().toUtf8();
    const QByteArray p8 = path.isEmpty() ? QByteArray("/") : path.toUtf8();
    if (expiresUnix < 0)
        return false;
    QByteArray line = httpOnly ? QByteArray(kHttpOnlyPrefix) : QByteArray();
    line += d8 + '\t' + (d8.startsWith('.') ? "TRUE" : "FALSE") + '\t' + p8 + '\t' + (secure ? "TRUE" : "FALSE") +
            '\t' + QByteArray::number(expiresUnix) + '\t' + name.toUtf8() + '\t' + value.toUtf8();
    // The same checks as an imported line; a field holding a tab splits the
    // line into too many fields and fails them.
    line = NormalisedCookieLine(line, 0);
    return !line.isEmpty() && d->addLine(line);
}

bool CookieJar::addCookie(const Cookie& cookie)
{
    return addCookie(cookie.domain, cookie.path, cookie.name, cookie.value, cookie.secure, cookie.expiresUnix,
                     cookie.httpOnly);
}

bool CookieJar::removeCookie(const QString& domain, const QString& path, const QString& name)
{
    // libcurl has no call that removes one cookie: the same cookie with an
    // expiry in the past replaces it, and libcurl drops it at its next
    // addition.
    return addCookie(domain, path, name, QString(), false, 1, false);
}

QList<Cookie> CookieJar::cookies() const
{
    QList<Cookie> result;
    for (QByteArray line : d->lines()) {
        Cookie cookie;
        if (line.startsWith(kHttpOnlyPrefix)) {
            cookie.httpOnly = true;
            line.remove(0, static_cast<qsizetype>(sizeof kHttpOnlyPrefix - 1));
        }
        QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 6)
            fields.append(QByteArray());
        if (fields.size() != 7)
            continue;
        cookie.domain = QString::fromUtf8(fields[0]);
        if (fields[1] == "TRUE" && !cookie.domain.startsWith(u'.'))
            cookie.domain.prepend(u'.');
        cookie.path = QString::fromUtf8(fields[2]);
        cookie.secure = fields[3] == "TRUE";
        cookie.expiresUnix = fields[4].toLongLong();
        cookie.name = QString::fromUtf8(fields[5]);
        cookie.value = QString::fromUtf8(fields[6]);
        result.append(cookie);
    }
    return result;
}

int CookieJar::importNetscapeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcCookies) << "cannot read" << path;
        return -1;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int added = 0;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = NormalisedCookieLine(raw, now);
        if (!line.isEmpty() && d->addLine(line))
            ++added;
    }
    return added;
}

void CookieJar::clear()
{
    const net::EasyHandle easy = d->scratch();
    if (easy)
        curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
}

int CookieJar::count() const
{
    return static_cast<int>(d->lines().size());
}

QList<QByteArray> CookieJar::lines() const
{
    return d->lines();
}

} // namespace corvina
