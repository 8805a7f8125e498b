#pragma once

// The shared state of the runs: what the main window holds and the album
// list run, the download run, the preview fill and the start-up worker
// read and write. The front end owns one AppState and gives it its
// UserInterface.
//
// State bytes are std::atomic with the default sequentially consistent
// ordering; they are also the hand-off of the plain members below. A run
// writes ownerFolder and memberName on its own
// thread and only then stores its idle value (listState kListIdle); another
// thread reads those strings only after it has seen that idle value (or
// joined the run's thread). Never read them while a list run is running.
// The album list and the extension values carry their own locks.

#include "ledger/ledger.h"
#include "net/retryrules.h"
#include "settings/extensionsettings.h"
#include "settings/programsettings.h"
#include "settings/settingsfile.h"
#include "settings/settingsstore.h"
#include "state/albumlist.h"
#include "state/userinterface.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace corvina {

// Values of listState.
enum ListState : std::uint8_t { kListIdle = 0, kListRunning = 1, kListStopRequested = 2 };
// Values of downState.
enum DownState : std::uint8_t { kDownIdle = 0, kDownRunning = 1, kDownStopAlbum = 2, kDownStopRequested = 3 };
// Values of previewState.
enum PreviewState : std::uint8_t { kPreviewIdle = 0, kPreviewRunning = 1, kPreviewStopRequested = 2 };

inline constexpr char16_t kSettingsFileName[] = u"soft.dat";

class AppState final {
public:
    // folder: the program folder (settings, INI, thumbnails); a trailing
    // separator is added when missing.
    explicit AppState(const QString& folder, UserInterface* ui = nullptr);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    UserInterface& ui() const { return *m_ui; }
    void setUi(UserInterface* ui) { m_ui = ui; }

    // The settings "soft.dat" of the program folder; locks inside, any thread.
    SettingsStore& settings() { return m_settings; }
    const SettingsStore& settings() const { return m_settings; }
    QString settingsPath() const { return m_settings.path(); }
    // The program's own settings ("corvina.ini"), read once at construction.
    const ProgramSettings& programSettings() const { return m_programSettings; }
    // The retry rules of pages, data calls and pictures, from those settings.
    RetryRules retryRules() const;

    // Re-reads the extension INI (start of every run, on the run's thread).
    // The run's own thread may then read extensionValues and serviceHosts directly; every
    // other thread takes a copy through extension() or hosts().
    void loadExtensionSettings();
    ServiceHosts hosts() const;
    ExtensionSettings extension() const;

    // Add album: hands a filled working record to the album list. Drops it
    // while ready is not 1. Otherwise appends a copy (title cleaned and
    // made unique), cuts the stored title to the 80 units the grid shows
    // (later downloads use the cut title) and calls ui().albumAdded with
    // everything the grid shows for it.
    // Called by the album list parsers on the album list thread.
    void addAlbum(const AlbumRecord& record);

    // Copies of the current site's records, and one of its option bits, read
    // when asked (the UI thread may change them during a run).
    SiteSettings siteSettings() const { return m_settings.siteSettings(siteIndex()); }
    DownloadParams downloadParams() const { return m_settings.downloadParams(siteIndex()); }
    bool option(std::uint16_t bit) const { return m_settings.option(siteIndex(), bit); }
    int siteIndex() const
    {
        const int s = site.load();
        return s < 0 || s >= kSiteCount ? kCurrentSite : s;
    }

    std::atomic<int> site{0};
    std::atomic<int> albumKind{-1};
    std::atomic<std::uint8_t> ready{0};
    std::atomic<std::uint8_t> listState{kListIdle};
    std::atomic<std::uint8_t> previewState{kPreviewIdle};
    std::atomic<std::uint8_t> downState{kDownIdle};
    std::atomic<std::uint8_t> previewMode{0};
    // True while a download pool runs (the "open" button then opens the album folder).
    std::atomic<bool> poolRunning{false};
    // The album folder the running pool fills; any thread.
    void setPoolFolder(const QString& folder);
    QString poolFolder() const;
    // Pictures of the last download run that could not be downloaded.
    std::atomic<std::uint32_t> failedPictures{0};
    // Each of them: the file it was to be saved to and why it failed
    // ("连接中断（已重试3次）", ...), in the order the albums ended; any
    // thread. The download run clears the list when it starts.
    struct PictureFailure {
        QString path;
        QString reason;
    };
    void recordPictureFailure(const QString& path, const QString& reason);
    std::vector<PictureFailure> pictureFailures() const;
    void clearPictureFailures();
    // Why a page of the album list or photo list could not be read: the first
    // reason of the run (runs clear it when they start); any thread.
    void recordPageFailure(const QString& reason);
    QString pageFailure() const;
    // The first error status (400 or above) a page of the run was answered
    // with, its body read all the same (0: none); cleared with the failure.
    void recordPageErrorStatus(int status);
    int pageErrorStatus() const;
    void clearPageFailure();

    QString appFolder;   // ends with a separator; fixed after construction
    QString ownerFolder; // first folder level below the save folder (list run); ends with '/' when set
    QString memberName;  // member name used in data-call paths (list run)
    QString filter;      // album name filter of the grid (UI thread only)

    std::unique_ptr<AlbumList> albums = std::make_unique<AlbumList>();
    // The album ledger "ledger.sqlite" of the program folder. Front ends
    // open it at start-up (Ledger::open); until then it records nothing.
    Ledger& ledger() { return *m_ledger; }
    const Ledger& ledger() const { return *m_ledger; }
    // What the last download run (or, after a watch run, all of its
    // fetches) could not record in the ledger; none when it recorded
    // everything. Set when the run ends, any thread.
    void setLedgerShortfall(const LedgerLoss& loss);
    LedgerLoss ledgerShortfall() const;
    ExtensionSettings extensionValues;
    ServiceHosts serviceHosts;

private:
    mutable std::mutex m_poolFolderMutex;
    QString m_poolFolder;                          // guarded by m_poolFolderMutex
    QString m_pageFailure;                         // guarded by m_poolFolderMutex
    LedgerLoss m_ledgerShortfall;                  // guarded by m_poolFolderMutex
    int m_pageErrorStatus = 0;                     // guarded by m_poolFolderMutex
    std::vector<PictureFailure> m_pictureFailures; // guarded by m_poolFolderMutex

    SettingsStore m_settings;
    const ProgramSettings m_programSettings;
    std::unique_ptr<Ledger> m_ledger;
    mutable std::mutex m_extMutex; // writes of extensionValues/serviceHosts, reads from other threads
    UserInterface* m_ui = nullptr;
};

} // namespace corvina
