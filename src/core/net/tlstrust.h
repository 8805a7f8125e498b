#pragma once

// The certificates every secure exchange trusts: the system's store plus
// the user's CAFile, loaded once and shared by every connection of the
// process, whatever thread makes it. Loading the system's bundle costs
// milliseconds of processor time; doing it for every exchange, many
// threads at once, made a secure download cost many times what the
// transfer itself does. Certificates are always verified; nothing here can
// turn verification off.
//
// On Linux (OpenSSL) the store is OpenSSL's default one (its bundle, or
// SSL_CERT_FILE and SSL_CERT_DIR when set) with the CAFile's certificates
// added, handed to each connection through libcurl's SSL context hook. On
// Windows (Schannel) the system's store is Windows' own, kept by the
// system; a CAFile is given to libcurl as its CA file, which Schannel then
// verifies against instead of Windows' store.

#include <curl/curl.h>

#include <QString>

#include <memory>
#include <mutex>

#ifndef Q_OS_WIN
struct x509_store_st; // OpenSSL's X509_STORE
#endif

namespace corvina::net {

class TlsTrust final {
public:
    // caFile: the extra PEM file; empty for none.
    explicit TlsTrust(QString caFile);
    ~TlsTrust();
    TlsTrust(const TlsTrust&) = delete;
    TlsTrust& operator=(const TlsTrust&) = delete;

    const QString& caFile() const { return m_caFile; }
    // Sets the easy handle's certificate options for this trust. Loads the
    // store at the first call for a secure address (any thread), else at
    // the first secure connection the exchange makes. Empty, or why a
    // secure exchange cannot be made ("无法读取证书文件：…"): the exchange
    // then fails with it.
    QString apply(CURL* easy, bool secure);

private:
    struct Store;
#ifndef Q_OS_WIN
    // The shared store, loaded at the first call (any thread); null when it
    // cannot be used, and m_store->problem says why.
    ::x509_store_st* load();
    static CURLcode useSharedStore(CURL* easy, void* sslContext, void* trust);
#endif
    const QString m_caFile;
    std::once_flag m_loaded;
    std::unique_ptr<Store> m_store;
};

} // namespace corvina::net
