#pragma once

// A login that lapsed: an album whose photo list was read before (the
// ledger has it) now needs the login, or the service's stored cookie has
// expired and an album needs the login. Said, never passed over: the
// command line ends download and watch run with status 5, the window says it
// in the status line and offers "<登录>".

#include "ledger/ownerledger.h"
#include "net/cookiejar.h"
#include "settings/extensionsettings.h"

#include <QList>
#include <QString>

namespace corvina {

struct DownloadTally;

// "登录已失效" with what to do.
QString LoginLapsedText();

// The service's cookies of a Netscape cookie file that expired before now
// (seconds since 1970). The jar leaves expired cookies out when it loads the
// file, so this reads the file itself.
QList<Cookie> ExpiredServiceCookies(const QString& cookieFile, const ServiceHosts& hosts, qint64 now);

// Whether the albums of a download that needed the login ("需要登录") tell
// that the login lapsed: one the ledger has, or any once loginExpired.
// albums: the download's list (ListedAlbumsOf), by album index.
bool DownloadLoginLapsed(const OwnerLedger& known, const std::vector<ListedAlbum>& albums, const DownloadTally& tally,
                         bool loginExpired);

} // namespace corvina
