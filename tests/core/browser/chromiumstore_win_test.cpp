// A Chromium-family store as Windows keeps it: the key in "Local State",
// sealed by DPAPI for this user, the values "v10" in AES-256-GCM; made here
// with the same system functions the browser uses, then read back through
// the import. App-bound values ("v20") and a Local State without a key are
// said, not guessed at.

#include "browser/cookiestores.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <windows.h>

#include <bcrypt.h>
#include <sqlite3.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

namespace corvina {
namespace {

const QByteArray kKey = QByteArray("0123456789abcdef0123456789ABCDEF");

QByteArray Sealed(const QByteArray& key)
{
    DATA_BLOB in{DWORD(key.size()), (BYTE*)key.constData()};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out))
        return {};
    QByteArray sealed(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
    LocalFree(out.pbData);
    return QByteArrayLiteral("DPAPI") + sealed;
}

// "v10", the nonce, the cipher text, the tag.
QByteArray V10(const QByteArray& plain)
{
    const QByteArray nonce("nonce-12byte");
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;
    BCryptOpenAlgorithmProvider(&alg, BCRYPT_AES_ALGORITHM, nullptr, 0);
    BCryptSetProperty(alg, BCRYPT_CHAINING_MODE, (PUCHAR)BCRYPT_CHAIN_MODE_GCM, sizeof(BCRYPT_CHAIN_MODE_GCM), 0);
    BCryptGenerateSymmetricKey(alg, &key, nullptr, 0, (PUCHAR)kKey.constData(), ULONG(kKey.size()), 0);
    QByteArray tag(16, '\0');
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = (PUCHAR)nonce.constData();
    info.cbNonce = ULONG(nonce.size());
    info.pbTag = (PUCHAR)tag.data();
    info.cbTag = ULONG(tag.size());
    QByteArray out(plain.size(), '\0');
    ULONG n = 0;
    const NTSTATUS rc = BCryptEncrypt(key, (PUCHAR)plain.constData(), ULONG(plain.size()), &info, nullptr, 0,
                                      (PUCHAR)out.data(), ULONG(out.size()), &n, 0);
    BCryptDestroyKey(key);
    BCryptCloseAlgorithmProvider(alg, 0);
    if (rc != 0)
        return {};
    return QByteArrayLiteral("v10") + nonce + out.left(n) + tag;
}

void WriteLocalState(const QString& dir, const QByteArray& encryptedKey)
{
    QJsonObject crypt;
    if (!encryptedKey.isEmpty())
        crypt.insert(QStringLiteral("encrypted_key"), QString::fromLatin1(encryptedKey.toBase64()));
    QFile f(dir + QStringLiteral("Local State"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{QStringLiteral("os_crypt"), crypt}}).toJson());
}

void WriteCookies(const QString& file, const QList<QPair<QString, QByteArray>>& rows)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    sqlite3_exec(db,
                 "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);"
                 "INSERT INTO meta VALUES('version','24');"
                 "CREATE TABLE cookies(host_key TEXT, path TEXT, name TEXT, value TEXT, encrypted_value BLOB,"
                 " expires_utc INTEGER, is_secure INTEGER, is_httponly INTEGER, has_expires INTEGER);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO cookies VALUES(?, '/', 'NTES_SESS', '', ?, 0, 0, 1, 0)", -1, &st, nullptr);
    for (const auto& row : rows) {
        const QByteArray host = row.first.toUtf8();
        sqlite3_bind_text(st, 1, host.constData(), int(host.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(st, 2, row.second.constData(), int(row.second.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

ServiceHosts Hosts()
{
    ServiceHosts h;
    h.mainHost = QStringLiteral("photo.163.com");
    return h;
}

TEST(ChromiumStoreWindows, V10ValuesAreOpenedWithTheDpapiKeyAndV20IsSaid)
{
    test::Sandbox data;
    ASSERT_TRUE(QDir().mkpath(data.path() + QStringLiteral("Default/Network")));
    const QByteArray sealed = Sealed(kKey);
    ASSERT_FALSE(sealed.isEmpty());
    WriteLocalState(data.path(), sealed);
    // Stores of version 24 put 32 bytes (a hash of the host) before the value.
    const QByteArray value = V10(QByteArray(32, 'h') + "secret-7f3a");
    ASSERT_FALSE(value.isEmpty());
    WriteCookies(data.path() + QStringLiteral("Default/Network/Cookies"),
                 {{QStringLiteral(".163.com"), value},
                  {QStringLiteral("mail.example.com"), value},
                  {QStringLiteral("photo.163.com"), QByteArrayLiteral("v20") + QByteArray(40, 'x')}});

    StoreProfile profile;
    profile.store = BrowserStore::Edge;
    profile.browserName = QStringLiteral("Microsoft Edge");
    profile.userDataDir = data.path();
    profile.profileDir = data.path() + QStringLiteral("Default");
    const StoreReading reading = ReadChromiumStore(profile, Hosts());
    ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    ASSERT_EQ(reading.cookies.size(), 1);
    EXPECT_EQ(reading.cookies[0].domain, QStringLiteral(".163.com"));
    EXPECT_EQ(reading.cookies[0].value, QStringLiteral("secret-7f3a"));
    EXPECT_EQ(reading.appBound, 1);
    EXPECT_TRUE(StoreReadingText(reading, 1).contains(QStringLiteral("v20")));

    // The same store with a Local State that holds no key.
    WriteLocalState(data.path(), {});
    const StoreReading keyless = ReadChromiumStore(profile, Hosts());
    EXPECT_TRUE(keyless.cookies.isEmpty());
    ASSERT_FALSE(keyless.notes.isEmpty());
    EXPECT_TRUE(keyless.notes.join(u'\n').contains(QStringLiteral("没有 Cookie 的密钥")))
        << keyless.notes.join(u'\n').toStdString();
}

} // namespace
} // namespace corvina
