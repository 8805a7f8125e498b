#include "browser/chromiumcrypt.h"

#include <openssl/evp.h>

#ifdef CORVINA_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

#include <optional>

namespace corvina {

namespace {

QByteArray DeriveKey(const QByteArray& password)
{
    QByteArray key(16, '\0');
    static const char kSalt[] = "saltysalt";
    if (PKCS5_PBKDF2_HMAC_SHA1(password.constData(), int(password.size()),
                               reinterpret_cast<const unsigned char*>(kSalt), int(sizeof kSalt - 1), 1, int(key.size()),
                               reinterpret_cast<unsigned char*>(key.data())) != 1)
        return {};
    return key;
}

std::optional<QByteArray> AesCbc(const QByteArray& key, const QByteArray& data)
{
    if (key.size() != 16 || data.isEmpty() || data.size() % 16 != 0)
        return std::nullopt;
    const QByteArray iv(16, ' ');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return std::nullopt;
    QByteArray out(data.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    const bool ok =
        EVP_DecryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(iv.constData())) == 1 &&
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &n1,
                          reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) == 1 &&
        EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    out.truncate(n1 + n2);
    return out;
}

#ifdef CORVINA_HAVE_LIBSECRET
// The password the browser keeps in the desktop's secret store, under the
// application name it writes ("chromium", "chrome").
QByteArray SecretStorePassword(BrowserStore store)
{
    const SecretSchema schema = {
        "chrome_libsecret_os_crypt_password_v2",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    const char* application = store == BrowserStore::Chrome ? "chrome"
                              : store == BrowserStore::Edge ? "microsoft-edge"
                                                            : "chromium";
    GError* error = nullptr;
    gchar* password = secret_password_lookup_sync(&schema, nullptr, &error, "application", application, nullptr);
    if (error)
        g_error_free(error);
    if (!password)
        return {};
    QByteArray result(password);
    secret_password_free(password);
    return result;
}
#endif

} // namespace

struct ChromiumDecryptor::Impl {
    BrowserStore store;
    QByteArray v10Key;
    std::optional<QByteArray> v11Key; // looked up at the first v11 value
};

ChromiumDecryptor::ChromiumDecryptor(BrowserStore store, const QString& /*userDataDir*/) : d(std::make_unique<Impl>())
{
    d->store = store;
    d->v10Key = DeriveKey(QByteArrayLiteral("peanuts"));
}

ChromiumDecryptor::~ChromiumDecryptor() = default;

QString ChromiumDecryptor::keyError() const
{
    return {};
}

Decrypted ChromiumDecryptor::decrypt(const QByteArray& encrypted, int metaVersion, QByteArray* plain)
{
    QByteArray key;
    if (encrypted.startsWith("v10")) {
        key = d->v10Key;
    } else if (encrypted.startsWith("v11")) {
        if (!d->v11Key) {
#ifdef CORVINA_HAVE_LIBSECRET
            const QByteArray password = SecretStorePassword(d->store);
            d->v11Key = password.isEmpty() ? QByteArray() : DeriveKey(password);
#else
            d->v11Key = QByteArray();
#endif
        }
        key = *d->v11Key;
        if (key.isEmpty())
            return Decrypted::NoKey;
    } else {
        return Decrypted::Unreadable;
    }
    std::optional<QByteArray> out = AesCbc(key, encrypted.mid(3));
    if (!out)
        return Decrypted::Unreadable;
    if (metaVersion >= 24) {
        if (out->size() < 32)
            return Decrypted::Unreadable;
        out->remove(0, 32);
    }
    *plain = *out;
    return Decrypted::Ok;
}

} // namespace corvina
