#pragma once

// The folder src/core/browser: logging in through a real browser (this
// session over the DevTools pipe, devtoolspipe_*.cpp), which browsers there
// are (browserchoice.h, browserprofiles.h), reading their own cookie stores
// from a copy (cookiestores.h, storecopy.h, chromiumcrypt_*.cpp, mozlz4.h)
// and which cookies are the service's (servicecookies.h).
//
// The login in a real browser: an installed Chromium-family browser starts
// with a profile folder of the program's own (kept between logins, so the
// person stays logged in there), on the service's login page, its DevTools
// protocol on a pipe. While it runs the session reads the browser's cookies
// (Storage.getCookies, session cookies included) at every page load and
// about once a second; when the person closes the browser window it keeps
// the service's cookies of the last reading in the program's jar (every
// other cookie is dropped) and says how many.
//
// GUI-free and blocking: the thread that calls run() waits until the
// browser window is closed (the command line's login, or a worker thread
// of the window's).

#include "settings/extensionsettings.h"
#include "settings/programsettings.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace corvina {

class CookieJar;

struct BrowserLoginRequest {
    QString browser;             // empty, "edge", "chrome", "chromium" or a program path (FindChromiumBrowser)
    QString profileFolder;       // the browser's --user-data-dir, made when missing (owner only)
    QString startUrl;            // the login page, or a private album's page
    ServiceHosts hosts;          // whose cookies are kept
    QString proxy;               // "scheme://host:port" for --proxy-server; empty: the browser's own choice
    QString proxyBypass;         // hosts that go around it (--proxy-bypass-list, ';'-separated)
    bool direct = false;         // the setting says no proxy: --no-proxy-server
    QStringList extraArguments;  // added to the browser's command line (CORVINA_BROWSER_ARGS)
    int answerTimeoutMs = 30000; // the browser's first answer must come within this
    int pollIntervalMs = 1000;
};

enum class BrowserLoginOutcome {
    Stored,          // the window was closed and service cookies were stored
    NoServiceCookie, // the window was closed without a cookie of the service (not logged in)
    NotInstalled,    // no browser, or the named one does not exist
    StartFailed,     // the program could not be started, or ended before it answered
    NoAnswer,        // it never answered on the pipe (ended by us)
    Stopped,         // stop was asked for (Ctrl-C, the program closing): nothing stored
    JarNotSaved,     // cookies were taken but the jar's file could not be written
};

struct BrowserLoginResult {
    BrowserLoginOutcome outcome = BrowserLoginOutcome::StartFailed;
    int stored = 0;      // cookies of the service put into the jar
    QString browserName; // the browser that was started
    QString message;     // what to tell the person (Chinese), every outcome
};

// The program's folder for the browser's profile (kept between logins).
inline constexpr char16_t kBrowserProfileFolder[] = u"browser-profile";

// The request every front end makes: the browser named, else the program
// settings' [login] Browser; the profile folder under appFolder
// (absolute, ending in '/'), the proxy of the program settings' [network]
// (a proxy named there, or none; with the system's the browser finds the
// system's itself), the arguments of CORVINA_BROWSER_ARGS, and the
// wait for the first answer from CORVINA_BROWSER_ANSWER_SECONDS (1 to 600,
// else 30).
BrowserLoginRequest MakeBrowserLoginRequest(const QString& appFolder, const ProgramSettings& settings,
                                            const ServiceHosts& hosts, const QString& startUrl, const QString& browser);
// The same with the program settings read from appFolder now (a front end
// without Services: one command of corvina-cli).
BrowserLoginRequest MakeBrowserLoginRequest(const QString& appFolder, const ServiceHosts& hosts,
                                            const QString& startUrl, const QString& browser);

class BrowserLoginSession final {
public:
    // jar: where the service's cookies go; stopRequested, when given, is
    // asked between readings (about every 200 ms).
    BrowserLoginSession(CookieJar& jar, std::function<bool()> stopRequested = {});

    BrowserLoginResult run(const BrowserLoginRequest& request);

    // The browser's command line after the pipe options (for tests).
    static QStringList Arguments(const BrowserLoginRequest& request);

private:
    CookieJar& m_jar;
    std::function<bool()> m_stop;
};

} // namespace corvina
