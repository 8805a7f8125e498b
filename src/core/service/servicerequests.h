#pragma once

// What the album list and photo list parsers send to the photo service: the
// shape of every page request, and the data calls the service answers with
// a photo list name. The data calls are the literal queries the service
// expects; only the one value is inserted.

#include <QString>

namespace corvina {

struct HttpRequest;

// A page request: 20 s connect and read time-outs, gzip and deflate
// accepted, no address yet (each fetch sets strUrl).
HttpRequest MakePageRequest();

// The album data call for one album id of a member (the album list run;
// the id typed as a number).
QString AlbumDataCallAddress(const QString& mainRoot, const QString& member, const QString& albumId);
// Data call A (after a login; the value typed as a number, "fromblog") and
// data call B (refresh of an outdated list name; the value typed as a
// string), both of the photo list run.
QString PhotoDataCallA(const QString& mainRoot, const QString& member, const QString& value);
QString PhotoDataCallB(const QString& mainRoot, const QString& member, const QString& value);

} // namespace corvina
