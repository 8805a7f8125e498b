// Windows: the proxy of Internet Settings' own values, when WinHTTP's
// reading of the user's settings names none (Wine's WinHTTP never does for
// them): ProxyEnable, the forms of ProxyServer, ProxyOverride's wildcards
// and <local>. The user's values are put back afterwards.

#include "net/systemproxy.h"
#include "support/qstringprinter.h"

#include <QScopeGuard>
#include <QSettings>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace corvina {
namespace {

// Runs net::SystemProxyFor against Internet Settings values written to the current user's
// registry. The test saves the values, clears them and skips if a proxy is still named, then
// writes one combination per table row and compares the answer. Last, fifteen threads ask under
// one fixed setting, and they are joined before the saved values go back.
const QString kKey =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
// AutoConfigURL is saved and cleared with the others but set by no case, so the rows run without a
// script address.
const QStringList kValues{QStringLiteral("ProxyEnable"), QStringLiteral("ProxyServer"), QStringLiteral("ProxyOverride"),
                          QStringLiteral("AutoConfigURL")};

TEST(InternetSettingsProxy, TheValuesChooseTheProxyOfEachAddress)
{
    QSettings values(kKey, QSettings::NativeFormat);
    // A name absent here was absent from the registry; restore then removes it instead of writing
    // an empty value.
    QHash<QString, QVariant> kept;
    for (const QString& name : kValues)
        if (values.contains(name))
            kept.insert(name, values.value(name));
    // Runs on each way out, the return inside GTEST_SKIP included. Declared after values and kept,
    // it is destroyed before them and can still use both.
    const auto restore = qScopeGuard([&] {
        for (const QString& name : kValues) {
            if (kept.contains(name))
                values.setValue(name, kept.value(name));
            else
                values.remove(name);
        }
        values.sync();
    });
    for (const QString& name : kValues)
        values.remove(name);
    values.sync();
    if (!net::SystemProxyFor(QUrl(QStringLiteral("http://photo.example/"))).isEmpty())
        GTEST_SKIP() << "WinHTTP names a proxy from this user's own settings; the values would not be read";

    struct Case {
        const char* server;
        const char* override;
        int enable;
        const char* url;
        const char* proxy;
    };
    // An empty proxy means a direct connection. With "https=tls.lan:443;socks=socks.lan:1080" an
    // http address has no entry of its own and falls to the socks one; without the socks entry it
    // goes direct. Overrides may be parted by spaces: "*ph*.example" covers img1.ph.example, while
    // "photo.*.org" does not cover photo.example.
    const Case cases[] = {
        {"127.0.0.1:3128", "", 1, "http://photo.example/a", "http://127.0.0.1:3128"},
        {"127.0.0.1:3128", "", 1, "https://photo.example/a", "http://127.0.0.1:3128"},
        {"http://proxy.lan:8080", "", 1, "http://photo.example/", "http://proxy.lan:8080"},
        {"127.0.0.1:3128", "", 0, "http://photo.example/", ""},
        {"http=web.lan:80;https=tls.lan:443", "", 1, "http://photo.example/", "http://web.lan:80"},
        {"http=web.lan:80;https=tls.lan:443", "", 1, "https://photo.example/", "http://tls.lan:443"},
        {"https=tls.lan:443;socks=socks.lan:1080", "", 1, "http://photo.example/", "socks4a://socks.lan:1080"},
        {"https=tls.lan:443", "", 1, "http://photo.example/", ""},
        {"127.0.0.1:3128", "*.example;<local>", 1, "http://photo.example/", ""},
        {"127.0.0.1:3128", "*.example;<local>", 1, "http://photo.example.org/", "http://127.0.0.1:3128"},
        {"127.0.0.1:3128", "*.example;<local>", 1, "http://intranet/", ""},
        {"127.0.0.1:3128", "PHOTO.example", 1, "http://photo.example/", ""},
        {"127.0.0.1:3128", "other.lan  *ph*.example", 1, "http://img1.ph.example/", ""},
        {"127.0.0.1:3128", "photo.*.org;*.lan", 1, "http://photo.example/", "http://127.0.0.1:3128"},
        {"", "", 1, "http://photo.example/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.server) + " | " + c.override + " | " + c.url);
        values.setValue(QStringLiteral("ProxyEnable"), c.enable);
        values.setValue(QStringLiteral("ProxyServer"), QString::fromLatin1(c.server));
        values.setValue(QStringLiteral("ProxyOverride"), QString::fromLatin1(c.override));
        values.sync();
        EXPECT_EQ(net::SystemProxyFor(QUrl(QString::fromLatin1(c.url))), QString::fromLatin1(c.proxy));
    }

    // Asked on a thread of its own that then ends, as a download's workers
    // ask: the thread's end must not take the process with it.
    values.setValue(QStringLiteral("ProxyEnable"), 1);
    values.setValue(QStringLiteral("ProxyServer"), QStringLiteral("127.0.0.1:3128"));
    values.setValue(QStringLiteral("ProxyOverride"), QStringLiteral("*.lan;<local>"));
    values.sync();
    // Sized once and not resized while the threads run, so the references they capture stay valid;
    // each thread writes its own element and needs no lock.
    std::vector<QString> onWorkers(15);
    std::vector<std::thread> workers;
    for (QString& answer : onWorkers)
        workers.emplace_back([&answer] {
            // Only the last answer, for img19.ph.example, is kept. That host has dots and does not
            // end in .lan, so no override applies and the proxy is expected.
            for (int i = 0; i < 20; ++i)
                answer = net::SystemProxyFor(QUrl(QStringLiteral("http://img%1.ph.example/p.jpg").arg(i)));
        });
    for (std::thread& worker : workers)
        worker.join();
    for (const QString& answer : onWorkers)
        EXPECT_EQ(answer, QStringLiteral("http://127.0.0.1:3128"));
}

} // namespace
} // namespace corvina
