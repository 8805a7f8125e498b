#include "browser/browsersession.h"

#include "browser/browserchoice.h"
#include "browser/devtoolspipe.h"
#include "browser/devtoolssocket.h"
#include "browser/servicecookies.h"
#include "net/cookiejar.h"
#include "net/network.h"
#include "settings/networksettings.h"
#include "settings/programsettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QThread>
#include <QUrl>

#include <cmath>

namespace corvina {

namespace {

constexpr int kReadSliceMs = 200;
// After Browser.close the browser writes its profile and ends.
constexpr int kCloseWaitMs = 10000;

QByteArray Command(int id, const char* method, const QJsonObject& params = {})
{
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("method"), QLatin1String(method)}};
    if (!params.isEmpty())
        o.insert(QStringLiteral("params"), params);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

Cookie FromDevTools(const QJsonObject& c)
{
    Cookie cookie;
    cookie.domain = c.value(QStringLiteral("domain")).toString();
    cookie.path = c.value(QStringLiteral("path")).toString(QStringLiteral("/"));
    if (cookie.path.isEmpty())
        cookie.path = QStringLiteral("/");
    cookie.name = c.value(QStringLiteral("name")).toString();
    cookie.value = c.value(QStringLiteral("value")).toString();
    cookie.secure = c.value(QStringLiteral("secure")).toBool();
    cookie.httpOnly = c.value(QStringLiteral("httpOnly")).toBool();
    const bool session = c.value(QStringLiteral("session")).toBool();
    const double expires = c.value(QStringLiteral("expires")).toDouble(-1);
    // Seconds since 1970 as a double; clamped before it becomes a count.
    if (!session && std::isfinite(expires) && expires > 0)
        cookie.expiresUnix = static_cast<qint64>(std::min(expires, 253402300799.0));
    return cookie;
}

bool MakeProfileFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // The browser keeps the login there: the user's alone.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

} // namespace

BrowserLoginRequest MakeBrowserLoginRequest(const QString& appFolder, const ServiceHosts& hosts,
                                            const QString& startUrl, const QString& browser)
{
    return MakeBrowserLoginRequest(appFolder, ProgramSettings::load(appFolder), hosts, startUrl, browser);
}

BrowserLoginRequest MakeBrowserLoginRequest(const QString& appFolder, const ProgramSettings& settings,
                                            const ServiceHosts& hosts, const QString& startUrl, const QString& browser)
{
    BrowserLoginRequest request;
    request.browser = browser.isEmpty() ? settings.loginBrowser() : browser;
    request.profileFolder = appFolder + QString::fromUtf16(kBrowserProfileFolder);
    request.startUrl = startUrl;
    request.hosts = hosts;
    const NetworkSettings network = settings.network();
    if (network.mode == ProxyMode::None) {
        request.direct = true;
    } else if (network.mode == ProxyMode::Manual) {
        // Without its credentials: the browser asks for a proxy login itself.
        const QUrl proxy(network.proxyUrl);
        const QString scheme = proxy.scheme() == QLatin1String("socks5h") ? QStringLiteral("socks5") : proxy.scheme();
        request.proxy = scheme + QStringLiteral("://") + net::ProxyShownName(network.proxyUrl);
        request.proxyBypass = NoProxyList(network.bypass).replace(u',', u';');
    }
    request.extraArguments = ExtraBrowserArguments();
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("CORVINA_BROWSER_ANSWER_SECONDS", &ok);
    if (ok && seconds >= 1 && seconds <= 600)
        request.answerTimeoutMs = seconds * 1000;
    return request;
}

BrowserLoginSession::BrowserLoginSession(CookieJar& jar, std::function<bool()> stopRequested)
    : m_jar(jar), m_stop(std::move(stopRequested))
{
}

QStringList BrowserLoginSession::Arguments(const BrowserLoginRequest& request)
{
    QStringList args{QStringLiteral("--user-data-dir=") + QDir::toNativeSeparators(request.profileFolder),
                     QStringLiteral("--no-first-run"), QStringLiteral("--no-default-browser-check")};
    if (request.direct) {
        args << QStringLiteral("--no-proxy-server");
    } else if (!request.proxy.isEmpty()) {
        args << QStringLiteral("--proxy-server=") + request.proxy;
        if (!request.proxyBypass.isEmpty())
            args << QStringLiteral("--proxy-bypass-list=") + request.proxyBypass;
    }
    args << request.extraArguments;
    // The page last, after every option; "--" keeps an odd address from
    // being read as one.
    args << QStringLiteral("--") << request.startUrl;
    return args;
}

BrowserLoginResult BrowserLoginSession::run(const BrowserLoginRequest& request)
{
    BrowserLoginResult result;
    const BrowserChoice choice = FindChromiumBrowser(request.browser);
    if (choice.path.isEmpty()) {
        result.outcome = BrowserLoginOutcome::NotInstalled;
        result.message = choice.error;
        return result;
    }
    result.browserName = choice.name;
    if (!MakeProfileFolder(request.profileFolder)) {
        result.outcome = BrowserLoginOutcome::StartFailed;
        result.message =
            QStringLiteral("无法建立浏览器的配置文件夹：%1").arg(QDir::toNativeSeparators(request.profileFolder));
        return result;
    }

    DevToolsPipe pipe; // the browser process, and the pipe when there is one
    DevToolsSocket socket;
    // Where a pipe cannot be had, a loopback port the browser picks at
    // random (CORVINA_BROWSER_NO_PIPE: tests of that way).
    bool overPort = qEnvironmentVariableIsSet("CORVINA_BROWSER_NO_PIPE");
    const QStringList portArguments{QStringLiteral("--remote-debugging-port=0"),
                                    QStringLiteral("--remote-debugging-address=127.0.0.1")};
    const QString activePort = request.profileFolder + QStringLiteral("/DevToolsActivePort");
    QFile::remove(activePort);
    QString error;
    bool started =
        pipe.start(choice.path, (overPort ? portArguments : QStringList()) + Arguments(request), &error, !overPort);
    if (!started && !overPort) {
        overPort = true;
        started = pipe.start(choice.path, portArguments + Arguments(request), &error, false);
    }
    if (!started) {
        result.outcome = BrowserLoginOutcome::StartFailed;
        result.message = error;
        return result;
    }
    auto send = [&](const QByteArray& message) { return overPort ? socket.send(message) : pipe.send(message); };
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (overPort) {
        for (;;) {
            if (pipe.waitForExit(0)) {
                result.outcome = BrowserLoginOutcome::StartFailed;
                result.message =
                    QStringLiteral("浏览器 %1 启动后立即结束了，没有打开登录页。Cookie 没有改变。").arg(choice.name);
                return result;
            }
            if (QFile::exists(activePort) && socket.connect(request.profileFolder, kReadSliceMs * 10, &error))
                break;
            if (sinceStart.elapsed() >= request.answerTimeoutMs || (m_stop && m_stop())) {
                pipe.kill();
                result.outcome = BrowserLoginOutcome::NoAnswer;
                result.message = QStringLiteral("浏览器 %1 没有应答（%2 秒内），已结束它。Cookie 没有改变。")
                                     .arg(choice.name)
                                     .arg(request.answerTimeoutMs / 1000);
                return result;
            }
            QThread::msleep(100);
        }
    }

    int nextId = 1;
    const int discoverId = nextId++;
    send(Command(discoverId, "Target.setDiscoverTargets", {{QStringLiteral("discover"), true}}));
    bool answered = false;
    QElapsedTimer sincePoll;
    sincePoll.start();

    QSet<QString> pages;    // page targets open now
    bool sawPage = false;   // a page was open once: its closing ends the login
    int cookieRequest = 0;  // id of the last Storage.getCookies asked for
    QList<Cookie> lastRead; // the service's cookies of the last reading
    bool closedByPerson = false;
    bool stopped = false;

    auto askCookies = [&] {
        cookieRequest = nextId++;
        send(Command(cookieRequest, "Storage.getCookies"));
        sincePoll.restart();
    };

    for (;;) {
        if (m_stop && m_stop()) {
            stopped = true;
            break;
        }
        QByteArray message;
        const DevToolsPipe::Read read =
            overPort ? socket.receive(message, kReadSliceMs) : pipe.receive(message, kReadSliceMs);
        if (read == DevToolsPipe::Read::Closed) {
            // The browser ended: its last window was closed (or it failed).
            closedByPerson = answered;
            break;
        }
        if (read == DevToolsPipe::Read::Timeout) {
            if (!answered) {
                if (sinceStart.elapsed() >= request.answerTimeoutMs) {
                    pipe.kill();
                    result.outcome = BrowserLoginOutcome::NoAnswer;
                    result.message = QStringLiteral("浏览器 %1 没有应答（%2 秒内），已结束它。Cookie 没有改变。")
                                         .arg(choice.name)
                                         .arg(request.answerTimeoutMs / 1000);
                    return result;
                }
                continue;
            }
            if (sincePoll.elapsed() >= request.pollIntervalMs)
                askCookies();
            continue;
        }
        const QJsonObject o = QJsonDocument::fromJson(message).object();
        if (o.contains(QStringLiteral("id"))) {
            const int id = o.value(QStringLiteral("id")).toInt();
            if (id == discoverId) {
                answered = true;
                askCookies();
            } else if (id == cookieRequest && (pages.size() > 0 || !sawPage)) {
                // A reading taken after the last window went is empty: the
                // one before it counts.
                QList<Cookie> all;
                const QJsonArray cookies =
                    o.value(QStringLiteral("result")).toObject().value(QStringLiteral("cookies")).toArray();
                for (const QJsonValue& c : cookies)
                    all.append(FromDevTools(c.toObject()));
                if (o.contains(QStringLiteral("result")))
                    lastRead = ServiceCookies(all, request.hosts);
            }
            continue;
        }
        const QString method = o.value(QStringLiteral("method")).toString();
        const QJsonObject params = o.value(QStringLiteral("params")).toObject();
        if (method == QLatin1String("Target.targetCreated") || method == QLatin1String("Target.targetInfoChanged")) {
            const QJsonObject info = params.value(QStringLiteral("targetInfo")).toObject();
            if (info.value(QStringLiteral("type")).toString() == QLatin1String("page")) {
                pages.insert(info.value(QStringLiteral("targetId")).toString());
                sawPage = true;
                // A page was loaded (or its address changed): read at once.
                askCookies();
            }
        } else if (method == QLatin1String("Target.targetDestroyed")) {
            if (pages.remove(params.value(QStringLiteral("targetId")).toString()) && pages.isEmpty()) {
                closedByPerson = true;
                break;
            }
        }
    }

    // The browser is asked to end as a browser ends (it writes its profile),
    // and made to when it does not.
    send(Command(nextId++, "Browser.close"));
    if (!pipe.waitForExit(kCloseWaitMs))
        pipe.kill();
    // The port went with the browser; its note goes too.
    QFile::remove(activePort);

    if (stopped) {
        result.outcome = BrowserLoginOutcome::Stopped;
        result.message = QStringLiteral("登录已中止，Cookie 没有改变。");
        return result;
    }
    if (!closedByPerson) {
        result.outcome = BrowserLoginOutcome::StartFailed;
        result.message =
            QStringLiteral("浏览器 %1 启动后立即结束了，没有打开登录页。Cookie 没有改变。").arg(choice.name);
        return result;
    }
    if (lastRead.isEmpty()) {
        result.outcome = BrowserLoginOutcome::NoServiceCookie;
        result.message = QStringLiteral("浏览器窗口已关闭，但没有取得网站的 Cookie（没有登录？）。Cookie 没有改变。");
        return result;
    }
    const int stored = StoreCookies(m_jar, lastRead);
    if (stored < 0) {
        result.outcome = BrowserLoginOutcome::JarNotSaved;
        result.stored = static_cast<int>(lastRead.size());
        result.message = QStringLiteral("已取得 %1 个 Cookie，但无法写入 Cookie 文件。").arg(lastRead.size());
        return result;
    }
    result.outcome = stored > 0 ? BrowserLoginOutcome::Stored : BrowserLoginOutcome::NoServiceCookie;
    result.stored = stored;
    result.message = stored > 0
                         ? QStringLiteral("已从浏览器 %1 取得 %2 个 Cookie，登录已保存。").arg(choice.name).arg(stored)
                         : QStringLiteral("浏览器中的 Cookie 无法使用。Cookie 没有改变。");
    return result;
}

} // namespace corvina
