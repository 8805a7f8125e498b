#pragma once

// What the runs need from a front end. The core never touches widgets.
//
// Threads: the button operations of the runs (ListRunController and its
// download counterpart) are called on the UI thread and call resetAlbumGrid,
// clearThumbnails and messageBox from there. Everything else arrives from
// worker threads: the album list thread, the download run and its pool
// controller, the preview fill and the start-up configuration worker. The Qt
// window implements this by queuing each call onto the UI thread (blocking
// queued calls for those that return a value or must finish first); the
// command-line front end prints; tests record.
//
// Because some calls block until the UI thread has answered them, a front
// end that waits for a run (closing the window, ListRunController::wait)
// must keep serving these calls while it waits, or the run cannot finish.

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

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // --- Changes to the window (any thread; may be queued, order kept) ---
    // Text of a static text, button caption or group box caption (ctl::):
    // the phase line ctl::kStatus1 (1009), the progress line ctl::kStatus2
    // (1006), the caption of the album group ctl::kAlbumGroup (1011), the
    // captions of the run buttons ctl::kListButton and ctl::kDownloadButton.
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
    // The album at this index of AppState::m_pAlbums was added: show it.
    // The record's title is already cut to its final length.
    virtual void albumAdded(int index) = 0;
    // Fit rows to their content and repaint the whole grid.
    virtual void refreshAlbumGrid() = 0;

    // --- Questions and requests (any thread; block until done) -----------
    // Shows a modal message box; returns a MsgResult.
    virtual int messageBox(const QString& text, const QString& caption, MsgButtons buttons) = 0;
    // Opens the login browser on the address and returns when it was closed.
    virtual int requestLogin(const QString& url) = 0;
    virtual void openFolder(const QString& path) = 0;
    virtual void openUrl(const QString& url) = 0;
    // A download pool ended: elapsed seconds and the album's picture count.
    virtual void poolFinished(int seconds, int pictures) = 0;

    // --- Inputs a run reads (any thread; answered synchronously) ----------
    // Current text of a combo's edit field (ctl::kAddress, ctl::kSavePath).
    virtual QString controlText(int control) = 0;
    // Whether a control is shown (ctl::kSubKind, the sub-kind combo).
    virtual bool isControlVisible(int control) = 0;
    // Selection index of a drop-down list (ctl::kSubKind), -1 for none.
    virtual int comboSelection(int control) = 0;
    // The selected albums in grid order: list rows top to bottom, or
    // preview cells row by row and column by column.
    virtual std::vector<GridPick> selectedAlbums() = 0;
};

} // namespace corvina
