#include "logincommand.h"

#include "browser/browsersession.h"
#include "browser/cookiestores.h"
#include "browser/servicecookies.h"
#include "consoleoutput.h"
#include "net/cookiejar.h"
#include "net/network.h"
#include "runs/loginlapse.h"
#include "settings/extensionsettings.h"
#include "settings/programsettings.h"
#include "stopsignals.h"

#include <QDateTime>

#include <cstdio>

namespace corvina::cli {

namespace {

void PrintOut(const QString& text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

ServiceHosts Hosts(const QString& appFolder)
{
    ExtensionSettings ext;
    ServiceHosts hosts;
    LoadExtensionSettings(appFolder, ext, hosts);
    return hosts;
}

QString UtcText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

int LoginStatus(const CookieJar& jar, const QString& cookieFile, const ServiceHosts& hosts)
{
    const QList<Cookie> held = ServiceCookies(jar.cookies(), hosts);
    if (held.isEmpty()) {
        const QList<Cookie> expired = ExpiredServiceCookies(cookieFile, hosts, QDateTime::currentSecsSinceEpoch());
        if (!expired.isEmpty()) {
            for (const Cookie& c : expired)
                PrintOut(c.domain + QLatin1Char('\t') + c.path + QLatin1Char('\t') + c.name + QLatin1Char('\t') +
                         QStringLiteral("已于 %1 过期").arg(UtcText(c.expiresUnix)));
            PrintOut(QStringLiteral("登录已失效：用 corvina-cli login 重新登录。"));
            return kExitLoginLapsed;
        }
        PrintOut(QStringLiteral("没有保存网站的 Cookie：未登录。用 corvina-cli login 登录。"));
        return kExitMessageShown;
    }
    // Values are never printed: only which cookie and until when.
    for (const Cookie& c : held) {
        const QString until =
            c.expiresUnix > 0 ? UtcText(c.expiresUnix) : QStringLiteral("会话 Cookie（没有到期时间）");
        PrintOut(c.domain + QLatin1Char('\t') + c.path + QLatin1Char('\t') + c.name + QLatin1Char('\t') + until);
    }
    return kExitDone;
}

} // namespace

int RunLoginCommand(const CliContext& context, const CommandLine& line)
{
    const QString browser = line.value("browser");
    const QString from = line.value("from");
    const bool status = line.isSet("status");
    if (int(status) + int(line.isSet("from")) + int(line.isSet("browser")) > 1)
        return line.usageError(QStringLiteral("--browser, --from and --status go alone"));

    context.cookies.open(context.appFolder + QString::fromUtf16(kCookieFileName));
    const ServiceHosts hosts = Hosts(context.appFolder);
    if (status)
        return LoginStatus(context.cookies, context.appFolder + QString::fromUtf16(kCookieFileName), hosts);

    if (line.isSet("from")) {
        const StoreReading reading = ReadBrowserStore(from, hosts);
        int stored = 0;
        if (reading.error.isEmpty() && !reading.cookies.isEmpty()) {
            stored = StoreCookies(context.cookies, reading.cookies);
            if (stored < 0) {
                PrintError(QStringLiteral("corvina-cli: 无法写入 Cookie 文件"));
                return kExitMessageShown;
            }
        }
        const QString text = StoreReadingText(reading, stored);
        if (stored > 0) {
            PrintOut(text);
            return kExitDone;
        }
        PrintError(QStringLiteral("corvina-cli: ") + text);
        return kExitMessageShown;
    }

    BrowserLoginRequest request = MakeBrowserLoginRequest(context.appFolder, hosts, hosts.loginPage, browser);
    // --proxy of this run instead of the program settings' (which the
    // request was made from): none goes direct, a proxy named is passed on
    // without its credentials, the system's is the browser's own to find.
    if (context.proxy) {
        NetworkSettings network = ProgramSettings::load(context.appFolder).network();
        network.mode = context.proxy->mode;
        network.proxyUrl = context.proxy->proxyUrl;
        request.direct = network.mode == ProxyMode::None;
        request.proxy = network.mode == ProxyMode::Manual ? net::BrowserProxyFor(network, request.startUrl) : QString();
    }
    BrowserLoginSession session(context.cookies, [] { return StopSignal() != 0; });
    PrintOut(QStringLiteral("请在打开的浏览器窗口中登录，登录成功后关闭浏览器窗口。"));
    const BrowserLoginResult result = session.run(request);
    if (result.outcome == BrowserLoginOutcome::Stored) {
        PrintOut(result.message);
        return kExitDone;
    }
    PrintError(QStringLiteral("corvina-cli: ") + result.message);
    return kExitMessageShown;
}

} // namespace corvina::cli
