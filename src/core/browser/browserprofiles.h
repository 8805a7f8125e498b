#pragma once

// Where the browsers a person uses keep their profiles, and which profile
// "--from BROWSER[:PROFILE]" means. Firefox lists its profiles in
// profiles.ini; the Chromium family (Chromium, Chrome, Edge) in the
// user-data folder's "Local State" (profile.info_cache, profile.last_used).

#include <QString>
#include <QStringList>

namespace corvina {

enum class BrowserStore { Firefox, Chromium, Chrome, Edge };

struct StoreProfile {
    BrowserStore store = BrowserStore::Firefox;
    QString browserName; // "Firefox", "Chromium", "Google Chrome", "Microsoft Edge"
    QString userDataDir; // Chromium family: the folder with "Local State"
    QString profileDir;  // the profile folder (cookies.sqlite / Cookies in it or in Network/)
    QString error;       // why none was found (Chinese)
};

// from: "firefox", "chromium", "chrome" or "edge" (any case), optionally
// followed by ":" and a profile's name or folder (a Firefox profile folder;
// a Chromium-family user-data folder, whose last used or "Default" profile
// is taken, or one of its profile folders). Without a profile: the default
// one (Firefox: the install's default, else the profile marked Default=1).
StoreProfile FindStoreProfile(const QString& from);

// The user-data folders of the Chromium family and Firefox's profiles.ini
// on this system (for tests and messages).
QString FirefoxProfilesIni();
QString ChromiumUserDataDir(BrowserStore store);

} // namespace corvina
