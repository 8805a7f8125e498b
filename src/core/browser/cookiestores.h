#pragma once

// The login a person already has in a browser: the service's cookies read
// from the browser's own cookie store, always from a copy (storecopy.h).
// Firefox: cookies.sqlite (with its -wal) and, for session cookies, the
// session store (sessionstore-backups/recovery.jsonlz4, else
// sessionstore.jsonlz4). Chromium, Chrome, Edge: the profile's Cookies
// database, its values decrypted (chromiumcrypt.h).

#include "browser/browserprofiles.h"
#include "net/cookiejar.h"
#include "settings/extensionsettings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace corvina {

struct StoreReading {
    QList<Cookie> cookies; // the service's cookies found (none when error is set)
    QString browserName;
    QString profileDir;
    QStringList notes; // what could not be read but did not stop the reading (Chinese)
    int appBound = 0;  // service cookies Chrome sealed for itself (v20): unreadable
    QString error;     // why nothing could be read (Chinese)
};

// from: as FindStoreProfile takes it ("firefox", "chrome:Profile 1", a folder).
StoreReading ReadBrowserStore(const QString& from, const ServiceHosts& hosts);

// The two readers, for a profile already found.
StoreReading ReadFirefoxStore(const QString& profileDir, const ServiceHosts& hosts);
StoreReading ReadChromiumStore(const StoreProfile& profile, const ServiceHosts& hosts);

// The result told in one text (Chinese), for the window and the command line.
QString StoreReadingText(const StoreReading& reading, int stored);

} // namespace corvina
