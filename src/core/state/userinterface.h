#pragma once

// What the runs need from a front end. The core never touches widgets and
// never reads the window back: what a run needs from the window (the typed
// address, the save path, the chosen albums, ...) is handed to the run's
// button operation as a value (ListRunInput, DownloadRunInput).
//
// Threads:
// - The UI thread calls the button operations (ListRunController::
//   onListButton, DownloadRunController::onDownloadButton). They call
//   resetAlbumGrid, clearThumbnails and messageBox directly on that thread.
// - Worker threads (the album list run, the download run, its pool
//   controller, the preview fill and its cover fetchers, the start-up
//   configuration worker) call every function of this interface.
// - Notifications (every void function) are one-way: a front end may queue
//   them onto its UI thread and carry them out later, but must keep their
//   order. Nothing in the core waits for them to be carried out.
// - Exactly two calls block and return an answer: messageBox and
//   requestLogin. A worker waits in them until a person has answered, so a
//   front end that waits for a run (closing the window, RunThreads::wait)
//   must keep answering them while it waits, or the run cannot finish.
//   From a worker thread the Qt window answers them with a blocking queued
//   call; on the UI thread itself it must call directly (a blocking queued
//   call to one's own thread deadlocks).

#include <QString>

#include <cstdint>
#include <vector>

namespace corvina {

enum class MsgButtons { Ok, OkCancel, YesNo };

// Answers of messageBox, with the values the Windows dialog API uses.
enum MsgResult : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// One selected album as the grid reports it: the album index kept with the
// row (list mode) or cell (preview mode), and in preview mode the cell's
// number counted row by row from 0 (-1 in list mode).
struct GridPick {
    int cellNumber = -1;
    std::uint32_t albumIndex = 0;
};

// Everything the album grid shows for one album, by value, so that the UI
// thread never reads the album list to carry out albumAdded.
struct AlbumRow {
    int index = 0;           // album index: the row's or cell's data value
    QString title;           // as stored: cleaned, made unique, cut to 80 units
    std::int32_t count = 0;  // pictures; -1 unknown
    QString countText;       // "未知" for -1, else "%4u" (column "数量")
    std::int32_t access = 0; // AlbumAccess bits, or a number when negative
    QString accessText;      // column "备注": "加密相册", "私密相册", ...
    QString coverUrl;        // cover picture (preview mode thumbnails)
    QString albumId;
    QString description;
};

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // --- Notifications (one-way; may be queued, order kept) ---------------
    // Text of a static text, button caption or group box caption (ctl::):
    // the phase line ctl::kStatus1, the progress line ctl::kStatus2, the
    // caption of the album group ctl::kAlbumGroup, the captions of the run
    // buttons ctl::kListButton and ctl::kDownloadButton.
    virtual void setControlText(int control, const QString& text) = 0;
    virtual void setControlEnabled(int control, bool enabled) = 0;
    virtual void setControlVisible(int control, bool visible) = 0;
    virtual void setControlChecked(int control, bool checked) = 0;
    // Appends text to the entry list of a combo (address or save folder).
    virtual void addComboEntry(int control, const QString& text) = 0;

    // Rebuild the empty grid in the current mode (list or preview).
    virtual void resetAlbumGrid() = 0;
    // Drop every cover thumbnail (the image list becomes empty).
    virtual void clearThumbnails() = 0;
    // An album was appended to the album list at row.index: show it. Rows
    // arrive in index order, 0, 1, 2, ... after each resetAlbumGrid.
    virtual void albumAdded(const AlbumRow& row) = 0;
    // Fit rows to their content and repaint the whole grid.
    virtual void refreshAlbumGrid() = 0;
    // The cover of the album at albumIndex was saved to file (the preview
    // fill, before the album's cell is shown). Called on a fetching worker
    // thread, several at once and in no particular order; the front end may
    // decode the picture there, so that only the finished thumbnail reaches
    // its UI thread. A cover that the front end cannot decode leaves the
    // cell without a picture. The core does not fetch that cover again
    // until the next album list run, which calls clearThumbnails first.
    virtual void coverFetched(int albumIndex, const QString& file) = 0;

    virtual void openFolder(const QString& path) = 0;
    virtual void openUrl(const QString& url) = 0;

    // Download progress of the running album as numbers, for a progress bar.
    // - finished > 0 or total > 0: right after each "已下载%d/%d......" text
    //   of ctl::kStatus2, with the same two numbers (0 <= finished <= total).
    // - (0, 0): once when a pool that started workers ends, whether every
    //   picture was handled or it was stopped; the bar can hide. It comes
    //   before poolFinished of that pool.
    // An album without pictures starts no pool and sends neither.
    virtual void downloadProgress(int finished, int total) = 0;
    // A download pool ended: elapsed seconds and the album's picture count.
    virtual void poolFinished(int seconds, int pictures) = 0;

    // --- Blocking questions (return only when answered) -------------------
    // Shows a modal message box; returns a MsgResult. Called from worker
    // threads and, by the button operations, from the UI thread.
    virtual int messageBox(const QString& text, const QString& caption, MsgButtons buttons) = 0;
    // Opens the login browser on the address and returns when it was
    // closed (a MsgResult). Called from the download run's thread only.
    virtual int requestLogin(const QString& url) = 0;
};

} // namespace corvina
