#include "net/tlstrust.h"

#include <QFile>
#include <QLoggingCategory>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace corvina::net {

namespace {

Q_LOGGING_CATEGORY(lcTls, "corvina.net.tls", QtWarningMsg)

} // namespace

// libcurl calls it on the transferring thread with each new connection's
// context; the context takes a reference to the shared store, loaded here
// when no secure exchange asked for it before (a plain address that was
// sent on to a secure one).
CURLcode TlsTrust::useSharedStore(CURL*, void* sslContext, void* user)
{
    auto* trust = static_cast<TlsTrust*>(user);
    X509_STORE* store = trust ? trust->load() : nullptr;
    if (!store || !X509_STORE_up_ref(store))
        return CURLE_SSL_CERTPROBLEM;
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    return CURLE_OK;
}

struct TlsTrust::Store {
    X509_STORE* store = nullptr;
    QString problem;
    ~Store()
    {
        if (store)
            X509_STORE_free(store);
    }
};

TlsTrust::TlsTrust(QString caFile) : m_caFile(std::move(caFile)) {}

TlsTrust::~TlsTrust() = default;

X509_STORE* TlsTrust::load()
{
    std::call_once(m_loaded, [this] {
        m_store = std::make_unique<Store>();
        X509_STORE* store = X509_STORE_new();
        if (!store) {
            m_store->problem = QStringLiteral("无法建立证书库");
            return;
        }
        m_store->store = store;
        // The system's certificates: OpenSSL's default bundle and folder
        // (or SSL_CERT_FILE, SSL_CERT_DIR); the folder is read lazily, a
        // certificate at a time as a chain asks for it.
        if (!X509_STORE_set_default_paths(store))
            qCWarning(lcTls) << "the system's certificate store could not be read";
        ERR_clear_error();
        if (!m_caFile.isEmpty()) {
            const QByteArray path = QFile::encodeName(m_caFile);
            if (!QFile::exists(m_caFile) || X509_STORE_load_file(store, path.constData()) != 1) {
                m_store->problem = QStringLiteral("无法读取证书文件：") + m_caFile;
                ERR_clear_error();
            }
        }
        // As libcurl sets up a store of its own: a trusted certificate
        // ends the chain even when it is not self-signed.
        X509_STORE_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN);
    });
    return m_store->problem.isEmpty() ? m_store->store : nullptr;
}

QString TlsTrust::apply(CURL* easy, bool secure)
{
    // Reading the system's bundle costs milliseconds: a plain exchange
    // leaves it to the first secure connection, if any.
    if (secure && !load())
        return m_store->problem;
    // No file or folder of libcurl's own (its built-in bundle would be
    // loaded again for each connection); the shared store comes through
    // the context hook.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
#if LIBCURL_VERSION_NUM >= 0x075700
    // libcurl's own cache would keep, per multi handle, the store of the
    // first connection, whatever trust a later exchange names.
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
#endif
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, useSharedStore);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
    return {};
}

} // namespace corvina::net
