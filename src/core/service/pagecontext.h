#pragma once

// What a page fetch of a run needs besides the request, handed down by the
// run that owns it: the service's hosts, the retry rules, the cookie jar
// and the network (the program's, from Services),
// where a wait for a busy service is told, when to give up waiting, and
// where the first failure of the run goes. Every part belongs to the one
// run thread that fetches (the jar is the program's, shared safely with
// every thread); the run returns the failure as part of its result.

#include "net/retryrules.h"
#include "settings/extensionsettings.h"
#include "state/userinterface.h"

#include <QString>

#include <functional>

namespace corvina {

class CookieJar;
class SecretStore;
namespace net {
class Network;
}

// Why a page of a run could not be read: the first reason of the run, and
// the first error status (400 or above) a page was answered with (0: none).
struct PageFailure {
    QString reason;
    int errorStatus = 0;
    // The reason is the way out's (the proxy, a certificate), not the
    // page's: it is said as it is, and the run stops.
    bool blocked = false;

    // Keeps the first reason; an empty one stands for "未知错误".
    void record(const QString& why, bool wayOut = false)
    {
        if (reason.isEmpty()) {
            reason = why.isEmpty() ? QStringLiteral("未知错误") : why;
            blocked = wayOut;
        }
    }
    void recordStatus(int status)
    {
        if (errorStatus == 0 && status >= 400)
            errorStatus = status;
    }
    // What the runs show on the progress line and the command line prints;
    // empty when no page failed.
    QString text() const
    {
        if (reason.isEmpty() || blocked)
            return reason;
        return QStringLiteral("无法读取页面：") + reason;
    }
};

struct PageContext {
    ServiceHosts hosts;
    RetryRules retry;
    CookieJar* cookies = nullptr;        // the program's jar (Services); none: no cookies kept
    net::Network* network = nullptr;     // the program's (Services); none: direct, one per exchange
    SecretStore* secrets = nullptr;      // a proxy's saved login (Services); none: nothing saved
    UserInterface* ui = nullptr;         // told of waits; none: waits are silent
    std::function<bool()> stopRequested; // ends a wait for a busy service; none: never
    PageFailure failure;                 // of the whole run
    bool proxyLoginAsked = false;        // the person was asked for the proxy's login in this run
};

} // namespace corvina
