/*
 * Keeps named secrets in the desktop's store when that one takes them and otherwise in one
 * line-based file. A lookup asks the desktop first and falls back to the file, while a save or
 * forget also removes a copy from the file so that no stale one stays behind. The desktop calls
 * run before m_mutex is taken; the file helpers expect the caller to hold it. The proxy login
 * functions sit on top and pack user and password into one value.
 */
#include "settings/secretstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace corvina {

namespace {

constexpr char16_t kFileName[] = u"secrets";

// One line a secret: the name percent-encoded, a tab, the sealed value in
// base64.
QByteArray EncodedName(const QString& name)
{
    // Tabs and line breaks in a name become %09 and %0A, so a name cannot break the line format:
    // "proxy host:8080" is kept as "proxy%20host%3A8080".
    return QUrl::toPercentEncoding(name);
}

QString ProxyKey(const QString& proxyName)
{
    return QStringLiteral("proxy ") + proxyName;
}

} // namespace

SecretStore::SecretStore(QString folder, Desktop desktop)
    : m_folder(folder.isEmpty() ? DefaultFolder() : std::move(folder)), m_desktop(desktop)
{
}

QString SecretStore::filePath() const
{
    return QDir(m_folder).filePath(QString::fromUtf16(kFileName));
}

QString SecretStore::lastPlace() const
{
    std::lock_guard lock(m_mutex);
    return m_lastPlace;
}

std::optional<QString> SecretStore::lookup(const QString& name) const
{
    // A miss in the desktop's store is not final: the secret may have been saved to the file while
    // that store was unavailable.
    if (m_desktop == Desktop::Try && desktopAvailable())
        if (auto value = desktopLookup(name))
            return value;
    std::lock_guard lock(m_mutex);
    return fileLookup(name);
}

bool SecretStore::save(const QString& name, const QString& value, const QString& label)
{
    if (m_desktop == Desktop::Try && desktopAvailable() && desktopSave(name, value, label)) {
        std::lock_guard lock(m_mutex);
        fileSave(name, std::nullopt); // an older copy in the file goes
        m_lastPlace = QStringLiteral("desktop");
        return true;
    }
    std::lock_guard lock(m_mutex);
    if (!fileSave(name, value))
        return false;
    // Set only after the file took the value, so a failed save leaves the previous place standing.
    m_lastPlace = filePath();
    return true;
}

void SecretStore::forget(const QString& name)
{
    if (m_desktop == Desktop::Try && desktopAvailable())
        desktopForget(name);
    std::lock_guard lock(m_mutex);
    fileSave(name, std::nullopt);
}

std::optional<QString> SecretStore::fileLookup(const QString& name) const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The tab belongs to the key, so looking for "a" does not match the line of "ab".
    const QByteArray key = EncodedName(name) + '\t';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith(key))
            continue;
        if (const auto plain = unseal(QByteArray::fromBase64(line.mid(key.size()).trimmed())))
            return QString::fromUtf8(*plain);
        return std::nullopt; // sealed for another user, or damaged
    }
    return std::nullopt;
}

// Rewrites the file without the line of name, then appends the new value if there is one; nullopt
// means remove. The caller holds m_mutex, since two overlapping rewrites would lose one of the
// changes.
bool SecretStore::fileSave(const QString& name, const std::optional<QString>& value) const
{
    const QString path = filePath();
    const QByteArray key = EncodedName(name) + '\t';
    QByteArray kept;
    // Removing a name that has no line leaves this false, and the file is then neither created nor
    // rewritten.
    bool changed = value.has_value();
    {
        QFile old(path);
        if (old.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : old.readAll().split('\n')) {
                if (line.isEmpty())
                    continue;
                if (line.startsWith(key)) {
                    changed = true;
                    continue;
                }
                kept += line + '\n';
            }
        }
    }
    if (!changed)
        return true;
    if (value) {
        const QByteArray sealed = seal(value->toUtf8());
        // An empty result is how seal() reports failure, but an empty value may rightly seal to
        // nothing.
        if (sealed.isEmpty() && !value->isEmpty())
            return false;
        kept += key + sealed.toBase64() + '\n';
    }
    // The folder and the file are the user's alone before a byte is in it.
    // Only a folder made here is closed: one that was there (the user's,
    // or shared with other state) keeps its permissions, and the file's own
    // keep the secret the user's.
    const bool made = !QFileInfo::exists(m_folder);
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        return false;
    if (made)
        QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return false;
    }
    // The result needs no check: QSaveFile remembers a failed write, and commit() then returns
    // false and leaves the old file in place.
    file.write(kept);
    return file.commit();
}

std::optional<SavedProxyLogin> LookupProxyLogin(const SecretStore& store, const QString& proxyName)
{
    const std::optional<QString> value = store.lookup(ProxyKey(proxyName));
    if (!value)
        return std::nullopt;
    // Both halves were percent-encoded on saving, so the first colon is the separator: user "a:b"
    // with password "c:d" is stored as "a%3Ab:c%3Ad". No colon, or nothing before it, counts as no
    // login.
    const qsizetype colon = value->indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    return SavedProxyLogin{QUrl::fromPercentEncoding(value->left(colon).toUtf8()),
                           QUrl::fromPercentEncoding(value->mid(colon + 1).toUtf8())};
}

bool SaveProxyLogin(SecretStore& store, const QString& proxyName, const SavedProxyLogin& login)
{
    const QString value =
        QString::fromLatin1(QUrl::toPercentEncoding(login.user) + ':' + QUrl::toPercentEncoding(login.password));
    return store.save(ProxyKey(proxyName), value, QStringLiteral("Corvina：代理服务器 %1 的登录").arg(proxyName));
}

} // namespace corvina
