#pragma once

// The folder src/core/settings: every setting the program reads: "soft.dat"
// (settingsfile.h, this store), the program's own "corvina.ini"
// (programsettings.h, networksettings.h), the extension INI
// (extensionsettings.h, ini.h) and the help pages it names (helppages.h).
//
// The settings block "soft.dat" behind one lock. The UI thread (menus,
// settings dialogs, the address and folder combos) and the runs (naming,
// pool parameters, option bits, the address history) share one store; every
// call locks inside and hands out copies, so no caller holds a reference
// into the block.
//
// Saving keeps the moments the program has always saved at: at start-up
// (loadAndRewrite), after a history addition that added something, after an
// option toggle, and when the owner calls save() (a settings dialog closed
// with OK). Changes through updateSite/updateDownloadParams are not saved by
// themselves. Every save writes a new file beside the old one and renames it
// over it (SaveSettings).
//
// Change listeners are called after each change, outside the lock, on the
// thread that made the change (a run's worker thread for history additions):
// a window queues them onto its UI thread.

#include "settings/settingsfile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace corvina {

// What changed, as passed to the change listeners.
enum class SettingsChange {
    Loaded,         // the whole block (start-up)
    DownloadParams, // a site's DownloadParams
    SiteSettings,   // a site's naming record (also its option bits)
    Options,        // an option bit toggled
    AddressHistory,
    FolderHistory,
};

class SettingsStore final {
public:
    using Listener = std::function<void(SettingsChange change, int site)>;

    explicit SettingsStore(QString path);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    QString path() const { return m_path; }

    // Start-up: reads, repairs and rewrites the file (never fatal).
    void loadAndRewrite();
    // Writes the whole block; false (logged under "corvina.settings") on failure.
    bool save() const;

    // Copies of the records of a site (kCurrentSite in use) or the block.
    SettingsFile snapshot() const;
    DownloadParams downloadParams(int site) const;
    SiteSettings siteSettings(int site) const;
    // Changes a record under the lock, then tells the listeners. Not saved.
    void updateDownloadParams(int site, const std::function<void(DownloadParams&)>& change);
    void updateSite(int site, const std::function<void(SiteSettings&)>& change);

    // Whether an OptionFlags bit of the site is set, read when asked.
    bool option(int site, std::uint16_t bit) const;
    // Flips an option bit and saves. Returns the new state of the bit.
    bool toggleOption(int site, std::uint16_t bit);

    // Adds text to a history (HistoryKind) and, only when it was added,
    // saves. Returns whether it was added. Any thread.
    bool addToHistory(int kind, const QString& text);
    // Newest first, empty entries left out.
    QStringList history(int kind) const;

    // Registers a listener; returns an id for removeListener.
    int addListener(Listener listener);
    void removeListener(int id);

private:
    static int checkedSite(int site);
    void notify(SettingsChange change, int site) const;

    const QString m_path;
    mutable std::mutex m_mutex; // guards m_file; held while it is saved
    SettingsFile m_file{};

    mutable std::mutex m_listenerMutex;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListenerId = 1;
};

} // namespace corvina
