#pragma once

// The folder src/core/state: what the runs share with the front ends: these
// services (the one owner of every long-lived object), the UserInterface the
// front ends implement (userinterface.h), the album list and its rows
// (albumlist.h, albumrow.h, albumowner.h), the album list in the ledger's
// terms (albumledger.h, verifyfiles.h), the album list file (albumcsv.h)
// and the record of the cover files in "tmp/" (coverfiles.h).
//
// What lives as long as the program: the program folder, the settings
// store "soft.dat", the program settings, the extension INI's values, the
// album ledger, the network (host gates, kept connections, the clock of
// the waits), the record of the cover files, the cookie jar and the front
// end's UserInterface. The front
// end owns one Services and passes it by reference to the run controllers;
// every member is safe to use from any thread (the store, the ledger and
// the jar lock inside, the extension values are copied under a lock). What
// a run needs besides these, and what it produces, travels as values (see
// the runs).

#include "ledger/ledger.h"
#include "net/network.h"
#include "net/retryrules.h"
#include "settings/extensionsettings.h"
#include "settings/programsettings.h"
#include "settings/secretstore.h"
#include "settings/settingsstore.h"
#include "settings/siteoptions.h"
#include "state/userinterface.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace corvina {

class CookieJar;
class CoverFiles;

inline constexpr char16_t kSettingsFileName[] = u"soft.dat";

// The extension INI's values as one run read them.
struct ExtensionValues {
    ExtensionSettings settings;
    ServiceHosts hosts;
};

class Services final {
public:
    // folder: the program folder (settings, INI, thumbnails); a trailing
    // separator is added when missing. cookies: the front end's jar, which
    // it opens and saves; every exchange of the runs uses it. ui: the front
    // end, told of waits for the ledger's lock and used by the run
    // controllers. clock: what the network's waits read (tests: a simulated
    // one); none: the steady clock. All must outlive this object.
    Services(const QString& folder, CookieJar& cookies, UserInterface* ui = nullptr, net::WaitClock* clock = nullptr);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    UserInterface& ui() const { return *m_ui; }

    // The program folder; ends with a separator.
    const QString& appFolder() const { return m_appFolder; }
    // The settings "soft.dat" of the program folder; locks inside, any thread.
    SettingsStore& settings() { return m_settings; }
    const SettingsStore& settings() const { return m_settings; }
    // The program's own settings ("corvina.ini") as they stand: read at
    // construction, changed only through updateProgramSettings. Any thread;
    // a run takes them when it needs them, so a change reaches the next run.
    ProgramSettings programSettings() const;
    // Applies change to the settings read afresh from the file (values a
    // person edited there meanwhile stay), writes them and tells every
    // listener on this thread. False when the file could not be written:
    // the change still holds for this program.
    bool updateProgramSettings(const std::function<void(ProgramSettings&)>& change);
    // Told after every change, with the new settings; the id ends it.
    int addProgramSettingsListener(std::function<void(const ProgramSettings&)> listener);
    void removeProgramSettingsListener(int id);
    // The retry rules of pages, data calls and pictures, from those settings.
    RetryRules retryRules() const;

    // Re-reads the extension INI (start of every run, on the run's thread)
    // and returns what it holds now; hosts() and extension() give copies of
    // the last values read.
    ExtensionValues loadExtensionSettings();
    ServiceHosts hosts() const;
    ExtensionSettings extension() const;

    // The cookie jar of every exchange (pages, data calls, pictures, covers).
    CookieJar& cookies() const { return m_cookies; }
    // The network of every exchange: the way out (proxy and trusted
    // certificates, from the program settings' [network] until a front end
    // sets others), the host gates, the kept connections and the clock of
    // the waits.
    net::Network& network() const { return *m_network; }
    // The secrets kept for the user between runs (a proxy's login): the
    // desktop's store or the user's own file (settings/secretstore.h).
    SecretStore& secrets() const { return m_secrets; }

    // The site this program serves; its settings records are the ones used.
    int siteIndex() const { return kCurrentSite; }

    // The album ledger "ledger.sqlite" of the program folder. Front ends
    // open it at start-up (Ledger::open); until then it records nothing.
    Ledger& ledger() { return *m_ledger; }
    const Ledger& ledger() const { return *m_ledger; }

    // The record of the cover files this program wrote into the program
    // folder's "tmp/": the preview's fetchers claim names there and the
    // album list run removes them. Any thread.
    CoverFiles& coverFiles() const { return *m_coverFiles; }

    // Whether start-up has finished (set once by the front end); the list
    // button is ignored before.
    bool isReady() const { return m_ready.load(); }
    void setReady(bool ready = true) { m_ready.store(ready); }

private:
    const QString m_appFolder;
    SettingsStore m_settings;
    mutable std::mutex m_programMutex; // guards m_programSettings and the listeners
    ProgramSettings m_programSettings;
    std::vector<std::pair<int, std::function<void(const ProgramSettings&)>>> m_programListeners;
    int m_nextListener = 1;
    std::unique_ptr<Ledger> m_ledger;
    CookieJar& m_cookies;
    std::unique_ptr<net::Network> m_network;
    mutable SecretStore m_secrets;
    std::unique_ptr<CoverFiles> m_coverFiles;
    UserInterface* m_ui = nullptr;
    std::atomic<bool> m_ready{false};
    mutable std::mutex m_extMutex; // guards m_extension
    ExtensionValues m_extension;
};

} // namespace corvina
