#include "net/systemproxy.h"

#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>

#ifdef Q_OS_LINUX
#include <atomic>

#include <dlfcn.h>
#include <link.h>
#endif

namespace corvina::net {

namespace {

#ifdef Q_OS_LINUX
// libproxy loads its modules when first asked: for a PAC script the webkit
// runner and JavaScriptCore, which leaves a thread-specific destructor in
// Qt's libproxy thread. When Qt frees libproxy's factory at exit, libproxy
// unloads the modules, and that thread's end then calls into unmapped code
// (the process ended with SIGSEGV after its work, with Debian's libproxy
// 0.4.18). Whatever was loaded by the time the platform answered stays
// loaded to the end, so the destructor still has its code.
void KeepLoadedLibraries()
{
    static std::atomic<int> pinned{0};
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info*, size_t, void* n) {
            ++*static_cast<int*>(n);
            return 0;
        },
        &count);
    if (pinned.exchange(count) == count)
        return;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE); // the reference is never dropped
            return 0;
        },
        nullptr);
}
#endif

} // namespace

QString SystemProxyFor(const QUrl& url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
#ifdef Q_OS_LINUX
    KeepLoadedLibraries();
#endif
    for (const QNetworkProxy& proxy : proxies) {
        QString scheme;
        switch (proxy.type()) {
        case QNetworkProxy::NoProxy:
            return {};
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::HttpCachingProxy:
            scheme = QStringLiteral("http");
            break;
        case QNetworkProxy::Socks5Proxy:
            // Names are resolved by the proxy, as a desktop's SOCKS setting means.
            scheme = QStringLiteral("socks5h");
            break;
        default:
            continue; // a kind libcurl cannot use: the next one
        }
        if (proxy.hostName().isEmpty())
            continue;
        QUrl out;
        out.setScheme(scheme);
        out.setHost(proxy.hostName());
        out.setPort(proxy.port() > 0 ? proxy.port() : (scheme == u"http" ? 8080 : 1080));
        if (!proxy.user().isEmpty()) {
            out.setUserName(proxy.user());
            out.setPassword(proxy.password());
        }
        return out.toString(QUrl::FullyEncoded);
    }
    return {};
}

} // namespace corvina::net
