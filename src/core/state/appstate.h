#pragma once

// The shared state of the runs: what the main window holds and the album
// list run, the download run, the preview fill and the start-up worker
// read and write. The front end owns one AppState and gives it its
// UserInterface. State bytes are atomics: one thread writes a value, others
// poll it at their checkpoints.

#include "settings/extensionsettings.h"
#include "settings/settingsfile.h"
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

    // Loads, repairs and rewrites "soft.dat" (start-up).
    void loadSettings();
    // Writes "soft.dat"; never fatal.
    bool saveSettings();
    QString settingsPath() const { return m_strAppFolder + QString::fromUtf16(kSettingsFileName); }
    // Re-reads the extension INI (start of every run).
    void loadExtensionSettings();

    // The records of the current site.
    SiteSettings& site() { return m_Settings.sites[m_nSite.load() < 0 || m_nSite.load() >= kSiteCount ? kCurrentSite : m_nSite.load()]; }
    DownloadParams& params() { return m_Settings.download[m_nSite.load() < 0 || m_nSite.load() >= kSiteCount ? kCurrentSite : m_nSite.load()]; }
    std::uint16_t optionFlags() { return site().wFlags; }

    std::atomic<int> m_nSite{0};
    std::atomic<int> m_nAlbumKind{-1};
    std::atomic<std::uint8_t> m_bReady{0};
    std::atomic<std::uint8_t> m_nListState{kListIdle};
    std::atomic<std::uint8_t> m_nPreviewState{kPreviewIdle};
    std::atomic<std::uint8_t> m_nDownState{kDownIdle};
    std::atomic<std::uint8_t> m_bPreview{0};

    QString m_strAppFolder;   // ends with a separator
    QString m_strOwnerFolder; // first folder level below the save folder
    QString m_strSubFolder;   // second level; no parser fills it
    QString m_strMemberName;  // member name used in data-call paths
    QString m_strMarkerText;  // first address of the previous download of the album folder
    QString m_strFilter;      // album name filter of the grid

    std::unique_ptr<AlbumList> m_pAlbums = std::make_unique<AlbumList>();
    SettingsFile m_Settings{};
    ExtensionSettings m_Ext;
    ServiceHosts m_Hosts;

    // Serialises history additions and saves between the UI thread and a run.
    std::mutex m_settingsMutex;

private:
    UserInterface* m_ui = nullptr;
};

} // namespace corvina
