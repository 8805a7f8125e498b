#include "browser/browserprofiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace corvina {

namespace {

#ifndef Q_OS_WIN
QString Home()
{
    return QDir::homePath();
}
#endif

bool IsFirefoxProfile(const QString& dir)
{
    return QFileInfo(dir + QStringLiteral("/cookies.sqlite")).isFile() ||
           QFileInfo(dir + QStringLiteral("/prefs.js")).isFile() ||
           QFileInfo(dir + QStringLiteral("/times.json")).isFile();
}

bool IsChromiumProfile(const QString& dir)
{
    return QFileInfo(dir + QStringLiteral("/Network/Cookies")).isFile() ||
           QFileInfo(dir + QStringLiteral("/Cookies")).isFile() ||
           QFileInfo(dir + QStringLiteral("/Preferences")).isFile();
}

// profiles.ini: [InstallXXXX] Default=... wins, then a [ProfileN] with
// Default=1, then the first profile; a name picks that profile.
QString FirefoxProfileDir(const QString& ini, const QString& wantedName, QString* error)
{
    QFile f(ini);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("没有找到 Firefox 的配置文件列表：%1").arg(QDir::toNativeSeparators(ini));
        return {};
    }
    struct Section {
        QString name, kind, profileName, path, installDefault;
        bool relative = true, isDefault = false;
    };
    QList<Section> sections;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.append(Section{});
            sections.back().name = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || sections.isEmpty())
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        Section& s = sections.back();
        if (key == QLatin1String("Name"))
            s.profileName = value;
        else if (key == QLatin1String("Path"))
            s.path = value;
        else if (key == QLatin1String("IsRelative"))
            s.relative = value != QLatin1String("0");
        else if (key == QLatin1String("Default")) {
            if (s.name.startsWith(QLatin1String("Install")))
                s.installDefault = value;
            else
                s.isDefault = value == QLatin1String("1");
        }
    }
    const QString base = QFileInfo(ini).absolutePath() + u'/';
    auto dirOf = [&base](const Section& s) { return s.relative ? base + s.path : s.path; };
    QString chosen;
    if (!wantedName.isEmpty()) {
        for (const Section& s : sections) {
            if (s.name.startsWith(QLatin1String("Profile")) && s.profileName == wantedName)
                return dirOf(s);
        }
        *error = QStringLiteral("Firefox 没有名为“%1”的配置文件").arg(wantedName);
        return {};
    }
    for (const Section& s : sections) {
        if (s.name.startsWith(QLatin1String("Install")) && !s.installDefault.isEmpty())
            return QDir::isAbsolutePath(s.installDefault) ? s.installDefault : base + s.installDefault;
    }
    for (const Section& s : sections) {
        if (s.name.startsWith(QLatin1String("Profile")) && s.isDefault)
            return dirOf(s);
    }
    for (const Section& s : sections) {
        if (s.name.startsWith(QLatin1String("Profile")) && !s.path.isEmpty())
            return dirOf(s);
    }
    *error = QStringLiteral("Firefox 的配置文件列表中没有配置文件：%1").arg(QDir::toNativeSeparators(ini));
    return {};
}

QJsonObject LocalState(const QString& userDataDir)
{
    QFile f(userDataDir + QStringLiteral("/Local State"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// A profile of a user-data folder by its shown name or folder name; empty
// wanted: the last used, else "Default".
QString ChromiumProfileDir(const QString& userDataDir, const QString& wanted, QString* error)
{
    const QJsonObject profile = LocalState(userDataDir).value(QStringLiteral("profile")).toObject();
    if (wanted.isEmpty()) {
        const QString last = profile.value(QStringLiteral("last_used")).toString();
        if (!last.isEmpty() && !last.contains(u'/') && !last.contains(u'\\') && last != QLatin1String("..") &&
            IsChromiumProfile(userDataDir + u'/' + last))
            return userDataDir + u'/' + last;
        return userDataDir + QStringLiteral("/Default");
    }
    const QJsonObject cache = profile.value(QStringLiteral("info_cache")).toObject();
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it.value().toObject().value(QStringLiteral("name")).toString() == wanted || it.key() == wanted) {
            if (!it.key().contains(u'/') && !it.key().contains(u'\\') && it.key() != QLatin1String(".."))
                return userDataDir + u'/' + it.key();
        }
    }
    *error = QStringLiteral("没有名为“%1”的浏览器配置文件").arg(wanted);
    return {};
}

} // namespace

QString FirefoxProfilesIni()
{
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")) +
           QStringLiteral("/Mozilla/Firefox/profiles.ini");
#else
    return Home() + QStringLiteral("/.mozilla/firefox/profiles.ini");
#endif
}

QString ChromiumUserDataDir(BrowserStore store)
{
#ifdef Q_OS_WIN
    const QString local = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    switch (store) {
    case BrowserStore::Chrome:
        return local + QStringLiteral("/Google/Chrome/User Data");
    case BrowserStore::Edge:
        return local + QStringLiteral("/Microsoft/Edge/User Data");
    default:
        return local + QStringLiteral("/Chromium/User Data");
    }
#else
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    switch (store) {
    case BrowserStore::Chrome:
        return config + QStringLiteral("/google-chrome");
    case BrowserStore::Edge:
        return config + QStringLiteral("/microsoft-edge");
    default:
        return config + QStringLiteral("/chromium");
    }
#endif
}

StoreProfile FindStoreProfile(const QString& from)
{
    StoreProfile result;
    const qsizetype colon = from.indexOf(u':');
    // "chromium:C:/Users/..." keeps its drive letter in the profile part.
    const QString browser = (colon < 0 ? from : from.left(colon)).trimmed().toLower();
    const QString profile = colon < 0 ? QString() : from.mid(colon + 1).trimmed();
    if (browser == QLatin1String("firefox")) {
        result.store = BrowserStore::Firefox;
        result.browserName = QStringLiteral("Firefox");
    } else if (browser == QLatin1String("chromium")) {
        result.store = BrowserStore::Chromium;
        result.browserName = QStringLiteral("Chromium");
    } else if (browser == QLatin1String("chrome")) {
        result.store = BrowserStore::Chrome;
        result.browserName = QStringLiteral("Google Chrome");
    } else if (browser == QLatin1String("edge")) {
        result.store = BrowserStore::Edge;
        result.browserName = QStringLiteral("Microsoft Edge");
    } else {
        result.error = QStringLiteral("不认识的浏览器“%1”：请写 firefox、chromium、chrome 或 edge").arg(browser);
        return result;
    }

    const bool isFolder = !profile.isEmpty() && QFileInfo(profile).isDir();
    if (result.store == BrowserStore::Firefox) {
        if (isFolder) {
            result.profileDir = QFileInfo(profile).absoluteFilePath();
            if (!IsFirefoxProfile(result.profileDir))
                result.error = QStringLiteral("这个文件夹不是 Firefox 的配置文件：%1")
                                   .arg(QDir::toNativeSeparators(result.profileDir));
            return result;
        }
        result.profileDir = FirefoxProfileDir(FirefoxProfilesIni(), profile, &result.error);
        return result;
    }
    if (isFolder) {
        const QString dir = QFileInfo(profile).absoluteFilePath();
        if (QFileInfo(dir + QStringLiteral("/Local State")).isFile()) {
            result.userDataDir = dir;
            result.profileDir = ChromiumProfileDir(dir, {}, &result.error);
        } else if (IsChromiumProfile(dir)) {
            result.profileDir = dir;
            result.userDataDir = QFileInfo(dir).absolutePath();
        } else {
            result.error =
                QStringLiteral("这个文件夹不是浏览器的用户数据或配置文件文件夹：%1").arg(QDir::toNativeSeparators(dir));
        }
        return result;
    }
    result.userDataDir = ChromiumUserDataDir(result.store);
    if (!QFileInfo(result.userDataDir).isDir()) {
        result.error = QStringLiteral("没有找到 %1 的用户数据文件夹：%2")
                           .arg(result.browserName, QDir::toNativeSeparators(result.userDataDir));
        return result;
    }
    result.profileDir = ChromiumProfileDir(result.userDataDir, profile, &result.error);
    return result;
}

} // namespace corvina
