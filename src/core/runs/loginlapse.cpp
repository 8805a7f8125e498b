#include "runs/loginlapse.h"

#include "browser/servicecookies.h"
#include "runs/downloadrun.h"

#include <QFile>

namespace corvina {

namespace {

// What the photo parsers give for an album that needs the login.
const QString kNeedsLogin = QStringLiteral("需要登录");
constexpr char kHttpOnlyPrefix[] = "#HttpOnly_";
// A cookie file larger than this is no cookie file of ours.
constexpr qint64 kMaxCookieFileBytes = 16 * 1024 * 1024;

} // namespace

QString LoginLapsedText()
{
    return QStringLiteral("登录已失效：需要登录的相册现在无法读取。请重新登录：在窗口中点菜单“<登录>”，"
                          "或运行 corvina-cli login（或用 corvina-cli login --from firefox|chrome|edge "
                          "导入浏览器中已有的登录），然后再下载。");
}

QList<Cookie> ExpiredServiceCookies(const QString& cookieFile, const ServiceHosts& hosts, qint64 now)
{
    QList<Cookie> expired;
    QFile f(cookieFile);
    if (f.size() > kMaxCookieFileBytes || !f.open(QIODevice::ReadOnly))
        return expired;
    for (QByteArray line : f.readAll().split('\n')) {
        line = line.trimmed();
        if (line.startsWith(kHttpOnlyPrefix))
            line.remove(0, qsizetype(sizeof kHttpOnlyPrefix - 1));
        else if (line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 6)
            continue;
        bool ok = false;
        const qint64 expiry = fields[4].toLongLong(&ok);
        if (!ok || expiry <= 0 || expiry >= now)
            continue;
        Cookie c;
        c.domain = QString::fromUtf8(fields[0]);
        c.path = QString::fromUtf8(fields[2]);
        c.name = QString::fromUtf8(fields[5]);
        c.expiresUnix = expiry;
        if (IsServiceCookie(c.domain, hosts))
            expired.append(c);
    }
    return expired;
}

bool DownloadLoginLapsed(const OwnerLedger& known, const std::vector<ListedAlbum>& albums, const DownloadTally& tally,
                         bool loginExpired)
{
    for (const DownloadTally::Unreadable& u : tally.unreadable) {
        if (u.reason != kNeedsLogin)
            continue;
        if (loginExpired)
            return true;
        if (u.albumIndex < albums.size() && !albums[u.albumIndex].album.isEmpty() &&
            known.knows(albums[u.albumIndex].album))
            return true;
    }
    return false;
}

} // namespace corvina
