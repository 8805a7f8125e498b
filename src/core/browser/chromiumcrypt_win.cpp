#include "browser/chromiumcrypt.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <windows.h>

#include <bcrypt.h>
#include <wincrypt.h>

namespace corvina {

namespace {

// os_crypt.encrypted_key of "Local State": base64 of "DPAPI" and a blob
// that CryptUnprotectData opens for the Windows user who made it.
QByteArray MasterKey(const QString& userDataDir, QString* error)
{
    QFile f(userDataDir + QStringLiteral("/Local State"));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("没有找到浏览器的 Local State 文件");
        return {};
    }
    const QJsonObject crypt =
        QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("os_crypt")).toObject();
    const QByteArray sealed =
        QByteArray::fromBase64(crypt.value(QStringLiteral("encrypted_key")).toString().toLatin1());
    if (!sealed.startsWith("DPAPI") || sealed.size() <= 5) {
        *error = QStringLiteral("浏览器的 Local State 中没有 Cookie 的密钥");
        return {};
    }
    DATA_BLOB in{DWORD(sealed.size() - 5), reinterpret_cast<BYTE*>(const_cast<char*>(sealed.constData() + 5))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) {
        *error = QStringLiteral("无法解开浏览器的 Cookie 密钥（不是同一个 Windows 用户？）");
        return {};
    }
    QByteArray key(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
    LocalFree(out.pbData);
    if (key.size() != 32) {
        *error = QStringLiteral("浏览器的 Cookie 密钥长度不对");
        return {};
    }
    return key;
}

bool AesGcm(const QByteArray& key, const QByteArray& nonce, const QByteArray& data, const QByteArray& tag,
            QByteArray* plain)
{
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_KEY_HANDLE handle = nullptr;
    bool ok = false;
    if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_AES_ALGORITHM, nullptr, 0) == 0 &&
        BCryptSetProperty(alg, BCRYPT_CHAINING_MODE, (PUCHAR)BCRYPT_CHAIN_MODE_GCM, sizeof(BCRYPT_CHAIN_MODE_GCM), 0) ==
            0 &&
        BCryptGenerateSymmetricKey(alg, &handle, nullptr, 0, (PUCHAR)key.constData(), ULONG(key.size()), 0) == 0) {
        BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
        BCRYPT_INIT_AUTH_MODE_INFO(info);
        info.pbNonce = (PUCHAR)nonce.constData();
        info.cbNonce = ULONG(nonce.size());
        info.pbTag = (PUCHAR)tag.constData();
        info.cbTag = ULONG(tag.size());
        QByteArray out(data.size(), '\0');
        ULONG n = 0;
        if (BCryptDecrypt(handle, (PUCHAR)data.constData(), ULONG(data.size()), &info, nullptr, 0, (PUCHAR)out.data(),
                          ULONG(out.size()), &n, 0) == 0) {
            out.truncate(qsizetype(n));
            *plain = out;
            ok = true;
        }
    }
    if (handle)
        BCryptDestroyKey(handle);
    if (alg)
        BCryptCloseAlgorithmProvider(alg, 0);
    return ok;
}

} // namespace

struct ChromiumDecryptor::Impl {
    QByteArray key;
    QString keyError;
};

ChromiumDecryptor::ChromiumDecryptor(BrowserStore /*store*/, const QString& userDataDir) : d(std::make_unique<Impl>())
{
    d->key = MasterKey(userDataDir, &d->keyError);
}

ChromiumDecryptor::~ChromiumDecryptor() = default;

QString ChromiumDecryptor::keyError() const
{
    return d->keyError;
}

Decrypted ChromiumDecryptor::decrypt(const QByteArray& encrypted, int metaVersion, QByteArray* plain)
{
    if (encrypted.startsWith("v20"))
        return Decrypted::AppBound;
    if (!encrypted.startsWith("v10") && !encrypted.startsWith("v11"))
        return Decrypted::Unreadable;
    if (d->key.isEmpty())
        return Decrypted::NoKey;
    if (encrypted.size() < 3 + 12 + 16)
        return Decrypted::Unreadable;
    QByteArray out;
    if (!AesGcm(d->key, encrypted.mid(3, 12), encrypted.mid(15, encrypted.size() - 15 - 16), encrypted.right(16), &out))
        return Decrypted::Unreadable;
    if (metaVersion >= 24) {
        if (out.size() < 32)
            return Decrypted::Unreadable;
        out.remove(0, 32);
    }
    *plain = out;
    return Decrypted::Ok;
}

} // namespace corvina
