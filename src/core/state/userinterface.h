#pragma once

// What the runs need from a front end. The core never touches widgets:
// the album list run, the download run and its pool controller, the preview
// fill and the start-up configuration worker call this interface from their
// own worker threads. The Qt window implements it by queuing each call onto
// the UI thread (blocking queued calls for the ones that return a value);
// the command-line front end prints; tests record.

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

    // --- Changes to the window (any worker thread; may be queued) ---------
    // Text of a static text, button caption or group box caption (ctl::).
    virtual void setControlText(int control, const QString& text) = 0;
    virtual void setControlEnabled(int control, bool enabled) = 0;
    virtual void setControlVisible(int control, bool visible) = 0;
    virtual void setControlChecked(int control, bool checked) = 0;
    // Appends text to the entry list of a combo (address or save folder).
    virtual void addComboEntry(int control, const QString& text) = 0;

    // Rebuild the empty grid in the current mode (list or preview).
    virtual void resetAlbumGrid() = 0;
    // The album at this index of the album list was added: show it.
    virtual void albumAdded(int index) = 0;
    // Fit rows to their content and repaint the whole grid.
    virtual void refreshAlbumGrid() = 0;

    // --- Questions and requests (any worker thread; block until done) ----
    // Shows a modal message box; returns a MsgResult.
    virtual int messageBox(const QString& text, const QString& caption, MsgButtons buttons) = 0;
    // Opens the login browser on the address and returns when it was closed.
    virtual int requestLogin(const QString& url) = 0;
    virtual void openFolder(const QString& path) = 0;
    virtual void openUrl(const QString& url) = 0;
    // A download pool ended: elapsed seconds and the album's picture count.
    virtual void poolFinished(int seconds, int pictures) = 0;

    // --- Inputs a run reads (any worker thread; answered synchronously) ---
    // Current text of a combo's edit field (ctl::kAddress, ctl::kSavePath).
    virtual QString controlText(int control) = 0;
    virtual bool isControlVisible(int control) = 0;
    // Selection index of a drop-down list (ctl::kSubKind), -1 for none.
    virtual int comboSelection(int control) = 0;
    // The selected albums in grid order: list rows top to bottom, or
    // preview cells row by row and column by column.
    virtual std::vector<GridPick> selectedAlbums() = 0;
};

} // namespace corvina
