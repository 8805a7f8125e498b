#pragma once

// The shared state of the runs: what the main window holds and the album
// list run, the download run, the preview fill and the start-up worker
// read and write. The front end owns one AppState and gives it its
// UserInterface.
//
// State bytes are std::atomic with the default sequentially consistent
// ordering; they are also the hand-off of the plain members below. A run
// writes m_strOwnerFolder, m_strSubFolder and m_strMemberName on its own
// thread and only then stores its idle value (m_nListState 0); another
// thread reads those strings only after it has seen that idle value (or
// joined the run's thread). Never read them while a list run is running.
// The album list and the extension values carry their own locks.

#include "settings/extensionsettings.h"
#include "settings/settingsfile.h"
#include "settings/settingsstore.h"
#include "state/albumlist.h"
#include "state/userinterface.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace corvina {

// Values of m_nListState.
enum ListState : std::uint8_t { kListIdle = 0, kListRunning = 1, kListStopRequested = 2 };
// Values of m_nDownState.
enum DownState : std::uint8_t { kDownIdle = 0, kDownRunning = 1, kDownStopAlbum = 2, kDownStopRequested = 3 };
// Values of m_nPreviewState.
enum PreviewState : std::uint8_t { kPreviewIdle = 0, kPreviewRunning = 1, kPreviewStopRequested = 2 };

inline constexpr char16_t kSettingsFileName[] = u"soft.dat";

class AppState final {
public:
    // appFolder: the program folder (settings, INI, thumbnails); a trailing
    // separator is added when missing.
    explicit AppState(const QString& appFolder, UserInterface* ui = nullptr);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    UserInterface& ui() const { return *m_ui; }
    void setUi(UserInterface* ui) { m_ui = ui; }

    // The settings "soft.dat" of the program folder; locks inside, any thread.
    SettingsStore& settings() { return m_settings; }
    const SettingsStore& settings() const { return m_settings; }
    QString settingsPath() const { return m_settings.path(); }

    // Re-reads the extension INI (start of every run, on the run's thread).
    // The run's own thread may then read m_Ext and m_Hosts directly; every
    // other thread takes a copy through extension() or hosts().
    void loadExtensionSettings();
    ServiceHosts hosts() const;
    ExtensionSettings extension() const;

    // Add album: hands a filled working record to the album list. Drops it
    // while m_bReady is not 1. Otherwise appends a copy (title cleaned and
    // made unique), cuts the stored title to the 80 units the grid shows
    // (later downloads use the cut title) and calls ui().albumAdded with
    // everything the grid shows for it.
    // Called by the album list parsers on the album list thread.
    void AddAlbum(const ST_PERLISTRECORD& record);

    // Copies of the current site's records, and one of its option bits, read
    // when asked (the UI thread may change them during a run).
    SiteSettings siteSettings() const { return m_settings.siteSettings(siteIndex()); }
    DownloadParams downloadParams() const { return m_settings.downloadParams(siteIndex()); }
    bool option(std::uint16_t bit) const { return m_settings.option(siteIndex(), bit); }
    int siteIndex() const
    {
        const int s = m_nSite.load();
        return s < 0 || s >= kSiteCount ? kCurrentSite : s;
    }

    std::atomic<int> m_nSite{0};
    std::atomic<int> m_nAlbumKind{-1};
    std::atomic<std::uint8_t> m_bReady{0};
    std::atomic<std::uint8_t> m_nListState{kListIdle};
    std::atomic<std::uint8_t> m_nPreviewState{kPreviewIdle};
    std::atomic<std::uint8_t> m_nDownState{kDownIdle};
    std::atomic<std::uint8_t> m_bPreview{0};
    // True while a download pool runs (the "open" button then opens the album folder).
    std::atomic<bool> poolRunning{false};
    // Pictures of the last download run that could not be downloaded.
    std::atomic<std::uint32_t> failedPictures{0};

    QString m_strAppFolder;   // ends with a separator; fixed after construction
    QString m_strOwnerFolder; // first folder level below the save folder (list run); ends with '/' when set
    QString m_strSubFolder;   // second level; no parser fills it
    QString m_strMemberName;  // member name used in data-call paths (list run)
    QString m_strMarkerText;  // first address of the previous download of the album folder
    QString m_strFilter;      // album name filter of the grid (UI thread only)

    std::unique_ptr<AlbumList> m_pAlbums = std::make_unique<AlbumList>();
    ExtensionSettings m_Ext;
    ServiceHosts m_Hosts;

private:
    SettingsStore m_settings;
    mutable std::mutex m_extMutex; // writes of m_Ext/m_Hosts, reads from other threads
    UserInterface* m_ui = nullptr;
};

} // namespace corvina
