#include "browser/cookiestores.h"

#include "browser/chromiumcrypt.h"
#include "browser/mozlz4.h"
#include "browser/servicecookies.h"
#include "browser/storecopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

namespace corvina {

namespace {

// Larger stores than this are not a cookie store.
constexpr qint64 kMaxSessionFileBytes = 64 * 1024 * 1024;
// Seconds between 1601 (Chromium's epoch) and 1970.
constexpr qint64 kWindowsEpochOffset = 11644473600;
// The latest expiry kept (the year 9999).
constexpr qint64 kLatestExpiry = 253402300799;

QString Text(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

QByteArray Bytes(sqlite3_stmt* st, int column)
{
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(st, column)), sqlite3_column_bytes(st, column));
}

qint64 ClampedExpiry(qint64 seconds)
{
    return seconds <= 0 ? 0 : qMin(seconds, kLatestExpiry);
}

// Firefox 153 writes moz_cookies.expiry in milliseconds; earlier ones in
// seconds. A count beyond the year 5138 in seconds is taken as milliseconds.
qint64 FirefoxExpiry(qint64 value)
{
    if (value > 100000000000)
        value /= 1000;
    return ClampedExpiry(value);
}

void AddUnique(QList<Cookie>& list, const Cookie& c)
{
    for (const Cookie& have : list) {
        if (have.domain == c.domain && have.path == c.path && have.name == c.name)
            return;
    }
    list.append(c);
}

// Session cookies from Firefox's session store, appended to reading.
void ReadFirefoxSession(const QString& profileDir, const ServiceHosts& hosts, StoreReading& reading)
{
    QString path = profileDir + QStringLiteral("/sessionstore-backups/recovery.jsonlz4");
    if (!QFileInfo(path).isFile())
        path = profileDir + QStringLiteral("/sessionstore.jsonlz4");
    if (!QFileInfo(path).isFile())
        return;
    if (!CanDecodeMozLz4()) {
        reading.notes << QStringLiteral("此版本不能读取 Firefox 的会话 Cookie（没有 LZ4）");
        return;
    }
    QFile f(path);
    if (QFileInfo(path).size() > kMaxSessionFileBytes || !f.open(QIODevice::ReadOnly)) {
        reading.notes << QStringLiteral("无法读取 Firefox 的会话文件：%1").arg(QDir::toNativeSeparators(path));
        return;
    }
    QString error;
    const QByteArray json = DecodeMozLz4(f.readAll(), &error);
    if (json.isEmpty()) {
        reading.notes << error + QStringLiteral("：") + QDir::toNativeSeparators(path);
        return;
    }
    const QJsonArray cookies = QJsonDocument::fromJson(json).object().value(QStringLiteral("cookies")).toArray();
    for (const QJsonValue& v : cookies) {
        const QJsonObject o = v.toObject();
        Cookie c;
        c.domain = o.value(QStringLiteral("host")).toString();
        c.name = o.value(QStringLiteral("name")).toString();
        c.value = o.value(QStringLiteral("value")).toString();
        c.path = o.value(QStringLiteral("path")).toString(QStringLiteral("/"));
        c.secure = o.value(QStringLiteral("secure")).toBool();
        c.httpOnly = o.value(QStringLiteral("httponly")).toBool();
        if (c.path.isEmpty())
            c.path = QStringLiteral("/");
        if (IsServiceCookie(c.domain, hosts))
            AddUnique(reading.cookies, c);
    }
}

} // namespace

StoreReading ReadFirefoxStore(const QString& profileDir, const ServiceHosts& hosts)
{
    StoreReading reading;
    reading.browserName = QStringLiteral("Firefox");
    reading.profileDir = profileDir;
    const QString db = profileDir + QStringLiteral("/cookies.sqlite");
    if (QFileInfo(db).isFile()) {
        StoreCopy copy(db);
        if (!copy.ok()) {
            reading.error = copy.error();
            return reading;
        }
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(copy.db(),
                               "SELECT host, path, name, value, expiry, isSecure, isHttpOnly FROM moz_cookies", -1, &st,
                               nullptr) != SQLITE_OK) {
            reading.error = QStringLiteral("Firefox 的 Cookie 数据库无法读取（不是 Cookie 数据库，或已损坏）：%1")
                                .arg(QDir::toNativeSeparators(db));
            sqlite3_finalize(st);
            return reading;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Cookie c;
            c.domain = Text(st, 0);
            c.path = Text(st, 1);
            c.name = Text(st, 2);
            c.value = Text(st, 3);
            c.expiresUnix = FirefoxExpiry(sqlite3_column_int64(st, 4));
            c.secure = sqlite3_column_int(st, 5) != 0;
            c.httpOnly = sqlite3_column_int(st, 6) != 0;
            if (c.path.isEmpty())
                c.path = QStringLiteral("/");
            if (IsServiceCookie(c.domain, hosts))
                AddUnique(reading.cookies, c);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            reading.cookies.clear();
            reading.error = QStringLiteral("Firefox 的 Cookie 数据库已损坏：%1").arg(QDir::toNativeSeparators(db));
            return reading;
        }
    } else {
        reading.notes << QStringLiteral("没有找到 cookies.sqlite");
    }
    ReadFirefoxSession(profileDir, hosts, reading);
    return reading;
}

StoreReading ReadChromiumStore(const StoreProfile& profile, const ServiceHosts& hosts)
{
    StoreReading reading;
    reading.browserName = profile.browserName;
    reading.profileDir = profile.profileDir;
    QString db = profile.profileDir + QStringLiteral("/Network/Cookies");
    if (!QFileInfo(db).isFile())
        db = profile.profileDir + QStringLiteral("/Cookies");
    StoreCopy copy(db);
    if (!copy.ok()) {
        reading.error = copy.error();
        return reading;
    }
    int metaVersion = 0;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(copy.db(), "SELECT value FROM meta WHERE key = 'version'", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        metaVersion = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    st = nullptr;
    if (sqlite3_prepare_v2(copy.db(),
                           "SELECT host_key, path, name, value, encrypted_value, expires_utc, is_secure, is_httponly, "
                           "has_expires FROM cookies",
                           -1, &st, nullptr) != SQLITE_OK) {
        reading.error = QStringLiteral("%1 的 Cookie 数据库无法读取（不是 Cookie 数据库，或已损坏）：%2")
                            .arg(profile.browserName, QDir::toNativeSeparators(db));
        sqlite3_finalize(st);
        return reading;
    }
    ChromiumDecryptor decryptor(profile.store, profile.userDataDir);
    int unreadable = 0, noKey = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Cookie c;
        c.domain = Text(st, 0);
        if (!IsServiceCookie(c.domain, hosts))
            continue;
        c.path = Text(st, 1);
        c.name = Text(st, 2);
        c.value = Text(st, 3);
        const QByteArray encrypted = Bytes(st, 4);
        if (c.value.isEmpty() && !encrypted.isEmpty()) {
            QByteArray plain;
            switch (decryptor.decrypt(encrypted, metaVersion, &plain)) {
            case Decrypted::Ok:
                c.value = QString::fromUtf8(plain);
                break;
            case Decrypted::AppBound:
                ++reading.appBound;
                continue;
            case Decrypted::NoKey:
                ++noKey;
                continue;
            case Decrypted::Unreadable:
                ++unreadable;
                continue;
            }
        }
        // Microseconds since 1601; 0 (or has_expires 0) for a session cookie.
        const qint64 micros = sqlite3_column_int64(st, 5);
        if (sqlite3_column_int(st, 8) != 0 && micros > 0)
            c.expiresUnix = ClampedExpiry(micros / 1000000 - kWindowsEpochOffset);
        c.secure = sqlite3_column_int(st, 6) != 0;
        c.httpOnly = sqlite3_column_int(st, 7) != 0;
        if (c.path.isEmpty())
            c.path = QStringLiteral("/");
        AddUnique(reading.cookies, c);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        reading.cookies.clear();
        reading.error =
            QStringLiteral("%1 的 Cookie 数据库已损坏：%2").arg(profile.browserName, QDir::toNativeSeparators(db));
        return reading;
    }
    if (noKey > 0)
        reading.notes << (decryptor.keyError().isEmpty()
                              ? QStringLiteral("%1 个 Cookie 的密钥在桌面的密码库中，无法取得").arg(noKey)
                              : QStringLiteral("%1 个 Cookie 无法解密：%2").arg(noKey).arg(decryptor.keyError()));
    if (unreadable > 0)
        reading.notes << QStringLiteral("%1 个 Cookie 无法解密").arg(unreadable);
    return reading;
}

StoreReading ReadBrowserStore(const QString& from, const ServiceHosts& hosts)
{
    const StoreProfile profile = FindStoreProfile(from);
    if (!profile.error.isEmpty()) {
        StoreReading reading;
        reading.browserName = profile.browserName;
        reading.error = profile.error;
        return reading;
    }
    if (profile.store == BrowserStore::Firefox)
        return ReadFirefoxStore(profile.profileDir, hosts);
    return ReadChromiumStore(profile, hosts);
}

QString StoreReadingText(const StoreReading& reading, int stored)
{
    QString text;
    if (!reading.error.isEmpty())
        text = reading.error + QStringLiteral("。Cookie 没有改变。");
    else if (stored > 0)
        text = QStringLiteral("已从 %1 导入 %2 个 Cookie，登录已保存。").arg(reading.browserName).arg(stored);
    else
        text = QStringLiteral("%1 中没有网站的 Cookie（没有在这个浏览器中登录？）。Cookie 没有改变。")
                   .arg(reading.browserName);
    if (reading.appBound > 0)
        text += QStringLiteral("\n%1 的 %2 个 Cookie 受应用绑定加密（v20）保护，别的程序无法读取："
                               "请改用“<登录>”在浏览器窗口中登录。")
                    .arg(reading.browserName)
                    .arg(reading.appBound);
    for (const QString& note : reading.notes)
        text += u'\n' + note;
    return text;
}

} // namespace corvina
