#pragma once

// One exchange of an HttpRequest: a single transfer on a libcurl easy handle,
// its options, the header and body callbacks that cut, bound and store the
// body, and the judging of how it ended. It neither waits for the service nor
// tries again: the waits and the retries are politefetch.cpp's, which calls
// this once per attempt.

#include "net/httpclient.h"
#include "net/retrypolicy.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>

namespace corvina::net {

Q_DECLARE_LOGGING_CATEGORY(lcHttp)

// How one exchange ended.
enum class ExchangeEnd {
    Done,    // an answer, accepted by the size window (any status but a refusal)
    Failed,  // final
    Busy,    // refused as busy; response.headers hold the refusal's headers
    Passing, // a passing failure: refused or reset connection, no answer in time, 500, 502, 504
    Stopped, // abandoned
};

// Clears what a previous exchange left in response.
void ResetResponse(const HttpRequest& request, HttpResponse& response);

// One exchange of request. Refusals the allowance admits fail as Busy or
// Passing with their body dropped; bodyCopy, when given, receives a copy of
// a body written to savePath (the acceptance test reads it).
ExchangeEnd RunExchange(const HttpRequest& request, HttpResponse& response, QByteArray* bodyCopy,
                        RetryAllowance allowance = {});

// response.error of an exchange or a wait that a stop ended.
QString StoppedText();

} // namespace corvina::net
