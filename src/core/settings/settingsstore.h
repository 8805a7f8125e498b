#pragma once

// The folder src/core/settings: every setting the program reads: "soft.dat"
// (its typed values in siteoptions.h, its records in settingsfile.h, this
// store), the program's own "corvina.ini"
// (programsettings.h, networksettings.h), the extension INI
// (extensionsettings.h, ini.h) and the help pages it names (helppages.h).
//
// The settings block "soft.dat" behind one lock. The UI thread (menus,
// settings dialogs, the address and folder combos) and the runs (naming,
// pool parameters, option bits, the address history) share one store; every
// call locks inside and hands out copies, so no caller holds a reference
// into the block. Callers see the typed values of siteoptions.h; the
// file's records stay in here. A value given back changes only what it
// changes in the record: bytes the file held that mean the same (text past
// a terminator, a choice no value stands for, bits no option owns) are
// written back as they were.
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
    Loaded,   // the whole block (start-up)
    Download, // a site's DownloadOptions
    Naming,   // a site's NamingOptions
    Toggles,  // a site's Options (the check items of the options menu)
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

    // A copy of the whole block (the settings code's tests).
    SettingsFile snapshot() const;

    // The values of a site (kCurrentSite in use; another number outside
    // 0..kSiteCount-1 means it too).
    DownloadOptions downloadOptions(int site) const;
    NamingOptions naming(int site) const;
    Options options(int site) const;
    bool option(int site, Option option) const;
    // Stores values under the lock, then tells the listeners. Not saved.
    // Numbers are cut to what the file holds (0..65535), texts to
    // NamingOptions::kMaxNamingText units.
    void setDownloadOptions(int site, const DownloadOptions& options);
    void setNaming(int site, const NamingOptions& naming);
    void setOptions(int site, Options options);
    // Flips an option and saves. Returns the option's new state.
    bool toggleOption(int site, Option option);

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
