#pragma once

// The download run: what the "下载" button starts. On a thread of its own it
// walks the albums chosen in the album grid, has each album's pictures
// listed and named (photo parsers, AddPicture), then either writes the
// album's download list or downloads the pictures with the worker pool and
// waits for it, followed by the album's marker and fixes. While it runs the
// button reads "终止下载" and a second press asks the run to stop.

#include "download/downloadpool.h"
#include "ledger/ledger.h"
#include "runs/runcontrol.h"
#include "runs/runthreads.h"
#include "service/pagecontext.h"
#include "settings/programsettings.h"
#include "settings/siteoptions.h"
#include "state/albumlist.h"
#include "state/albumowner.h"
#include "state/userinterface.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace corvina {

class Services;
class SettingsStore;

// The download settings of a site as they stood when the run was asked
// for: naming, the options menu's choices and the pool's parameters. A
// dialog or a menu that changes them meanwhile changes the next run.
struct DownloadSettings {
    NamingOptions naming;
    Options options;
    DownloadOptions download;

    bool option(Option option) const { return options.testFlag(option); }
};

// The snapshot of the site's settings from the store (any thread).
DownloadSettings TakeDownloadSettings(const SettingsStore& settings, int site);

// What the download run works on, all taken when the button is pressed (or
// handed on by the caller): the list run's albums and owner, the window's
// save path and selection, and the settings.
struct DownloadRunInput {
    QString savePath; // text of the save-path combo, untrimmed
    // The album list of the list run the picks refer to, and its owner.
    std::shared_ptr<const AlbumList> albums = std::make_shared<const AlbumList>();
    AlbumOwner owner;
    // The selected albums in grid order: list rows top to bottom, or
    // preview cells row by row and column by column.
    std::vector<SelectedAlbum> chosenAlbums;
    // Whether the grid showed the preview table when the picks were taken.
    bool previewGrid = false;
    // Fetch only what is missing: pictures the ledger records saved, whose
    // file is still there with its size, are left out (counted as already
    // there); the failed, the vanished and the new ones are downloaded.
    bool missingOnly = false;
    // A picture the user deleted after it was saved is left out too (a
    // watch run: the deletion stands); otherwise missingOnly fetches it.
    bool keepDeleted = false;
    // A picture whose file the user changed is downloaded again and replaces
    // it (only when the user asks for a repair); the replaced file is kept
    // beside it as "name (修改前).ext" unless keepReplaced is off. Without
    // repair such a file is left alone in every kind of run.
    bool repair = false;
    bool keepReplaced = true;
    // What becomes of a picture whose bytes are already saved under the
    // save path: saved all the same, skipped or linked (counted either way).
    DuplicateMode duplicates = DuplicateMode::Save;
    // Each picture's print is worked out as it is written, and copies of
    // saved pictures are looked up by it. Off only for the download
    // benchmark's weighing of what the prints cost.
    bool printPictures = true;
    // A run nobody watches (a watch run): it asks no question, shows no
    // login window and no notice of a photo list it cannot read; such an
    // album is skipped and named in the tally.
    bool unattended = false;
    DownloadSettings settings;
    // Told on the run's thread the album folder a pool starts to fill, and
    // an empty text when it has ended. May be empty.
    std::function<void(const QString& folder)> poolFolderChanged;
    // When not null, the run downloads nothing: it lists the albums'
    // pictures, names them, and takes the files it finds into the ledger
    // (folderscan.h), adding up what it found here. It writes no
    // description file, list or marker. Same thread.
    struct ScanReport* scan = nullptr;
};

// What a download run did with the albums it listed.
struct DownloadTally {
    struct Unreadable {
        std::uint32_t albumIndex = 0;
        QString reason;
    };
    std::vector<Unreadable> unreadable; // photo list gave no picture, with why
    std::vector<std::uint32_t> read;    // photo list read (the run was not stopped in it)
    std::uint32_t saved = 0;            // pictures written whole (or refused by the size window)
    std::uint32_t copies = 0;           // of them, pictures whose bytes were saved before
    std::uint32_t changedLeft = 0;      // files the user changed, left alone
    std::uint32_t deletedLeft = 0;      // pictures the user deleted, not fetched again
    std::uint32_t deletedFetched = 0;   // pictures the user deleted, fetched again (missingOnly)
    std::uint32_t repaired = 0;         // changed files replaced by the picture downloaded again
};

// What a download run returns.
struct DownloadRunResult {
    DownloadTally tally;
    // The pictures that could not be downloaded, in the order the albums
    // ended: fileName is the whole path it was to be saved to.
    std::vector<PictureFailure> failures;
    std::uint32_t failedPictures = 0; // their number
    PageFailure pageFailure;          // a photo list page that could not be read
    LedgerLoss ledgerShortfall;       // what the ledger could not record
    bool stopped = false;
    bool loginLapsed = false; // an album needed the login again (loginlapse.h)
};

// The whole run, on the calling thread (the controller gives it its own).
// Expects control Running (started by the caller) and leaves it idle.
// Workers of a stopped pool may still finish their picture after that; the
// run joins them before it returns. control.abandon() makes pictures in
// flight give up at once (shutdown).
DownloadRunResult RunDownload(Services& services, const DownloadRunInput& input, RunControl& control,
                              UserInterface& ui);

// The album indices of the grid picks, in grid order. In preview mode a
// cell beyond the last album, or one holding an index beyond it, is left
// out.
std::vector<std::uint32_t> CollectChosenAlbums(const DownloadRunInput& input);

// The download button and the run threads it starts. The button operation
// runs on the UI thread; the destructor (and wait) joins every thread it
// started, so a front end or a test can wait for a run and then destroy the
// services.
class DownloadRunController final : private RunThreads {
public:
    explicit DownloadRunController(Services& services) : m_services(services) {}
    // Asks a running run to stop and its pictures in flight to give up,
    // then joins it: returns within about a second of the run's next
    // checkpoint (a page being read ends by its own time-out).
    ~DownloadRunController();

    // The "下载" / "终止下载" button. During a run it requests a stop (which
    // the pool watches too) and returns false, ignoring input; otherwise it
    // starts RunDownload with input on a new thread. When the thread cannot
    // be started: "Create thread:DownPicFunc failed." and back to idle.
    // Returns true when a run was started. UI thread.
    bool onDownloadButton(const DownloadRunInput& input);

    // Asks a running run to stop and its pictures in flight to give up at
    // once (their part files removed), as the destructor does; returns
    // without waiting. For a shutdown such as an interrupted command line.
    void abandonRun() { m_control.abandon(); }
    // Asks a going run to stop; false when none goes (any thread).
    bool requestStop() { return m_control.requestStop(); }

    // The album folder a pool of the run fills right now; empty when none
    // (any thread).
    QString fillingFolder() const;
    // What the last run that ended returned (any thread).
    DownloadRunResult lastResult() const;

    // While a run goes, waiting for it, and the thread start seam (RunThreads).
    using RunThreads::isRunning;
    using RunThreads::setFailThreadStartForTest;
    using RunThreads::wait;
    using RunThreads::waitFor;

private:
    Services& m_services;
    RunControl m_control;
    mutable std::mutex m_mutex; // guards m_fillingFolder and m_result, written by the run's thread
    QString m_fillingFolder;
    DownloadRunResult m_result;
};

} // namespace corvina
