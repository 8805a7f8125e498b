#pragma once

// The folder src/core/service: the photo service as the runs see it: these
// requests, the page context a run hands down (pagecontext.h), the album
// and photo list parsers (albumparsers.h, photoparsers.h), picture
// addresses (imageaddress.h) and which site an address is (sitedetection.h).
//
// What the album list and photo list parsers send to the photo service: the
// shape of every page request, and the data calls the service answers with
// a photo list name. The data calls are the literal queries the service
// expects; only the one value is inserted.

#include "net/httpclient.h"
#include "service/pagecontext.h"

#include <QString>

#include <optional>

namespace corvina {

// A page request: 20 s connect and read time-outs, gzip and deflate
// accepted, no address yet (each fetch sets url).
HttpRequest MakePageRequest();

// The request with the retry rules of the program settings: a busy service
// is waited for (the time left shown on the progress line), a stop of the
// list or download run ends the wait.
HttpRequest PoliteRequest(const PageContext& context, HttpRequest request);

// Fetches the request's address and reads the answer as text (by default
// inflated, system code page). No value when the exchange failed, the
// answer's status is 400 or above, or it inflated beyond
// kMaxPageTextBytes; an empty text when it succeeded with an empty answer.
std::optional<QString> FetchPageText(const HttpRequest& request, int textFlags = kTextInflate);
// The same as a PoliteRequest, and when the page cannot be read the reason
// is recorded in the context (PageContext::failure) for the run to
// report: an answer of status 400 or above as "HTTP 403" (busy and server
// errors after the retries in their own words), before its body is read.
std::optional<QString> FetchPageText(PageContext& context, const HttpRequest& request, int textFlags = kTextInflate);
// The same, telling the caller how this one fetch ended (a run records
// only its first failure): why it failed, and the answer's HTTP status.
struct PageReply {
    QString failure; // empty when a text came back
    int status = 0;  // 0 when no answer came
};
// statusIsRunFailure false: a plain error status (a 404 of one album's
// photo list) is the caller's to report, not recorded as the run's failure.
std::optional<QString> FetchPageText(PageContext& context, const HttpRequest& request, int textFlags, PageReply& reply,
                                     bool statusIsRunFailure = true);

// The album data call for one album id of a member (the album list run;
// the id typed as a number).
QString AlbumDataCallAddress(const QString& mainRoot, const QString& member, const QString& albumId);
// Data call A (after a login; the value typed as a number, "fromblog") and
// data call B (refresh of an outdated list name; the value typed as a
// string), both of the photo list run.
QString PhotoDataCallA(const QString& mainRoot, const QString& member, const QString& value);
QString PhotoDataCallB(const QString& mainRoot, const QString& member, const QString& value);

} // namespace corvina
