#pragma once

// What the core reports to a front end while it works: the phases of the
// three runs, the texts of the two status lines, the albums for the grid,
// download progress, and two questions that wait for a person. The core
// knows runs, albums, pictures and questions; which widget shows what is
// the front end's business. Every event has an empty default, so a front
// end overrides only what it uses.
//
// The core never reads the window back: what a run needs from it (the
// typed address, the save path, the chosen albums, ...) is handed to the
// run's button operation as a value (ListRunInput, DownloadRunInput).
//
// Threads:
// - The UI thread calls the button operations (ListRunController::
//   onListButton, DownloadRunController::onDownloadButton, PreviewRun-
//   Controller::onPreviewBox). They report some events on that thread.
// - Worker threads (the album list run, the download run, its pool
//   controller, the preview fill and its cover fetchers) report the rest.
// - Events (every void function) are one-way: a front end may queue them
//   onto its UI thread and carry them out later, but must keep their order.
//   Nothing in the core waits for them to be carried out.
// - Exactly two calls block and return an answer: messageBox and
//   requestLogin. A worker waits in them until a person has answered, so a
//   front end that waits for a run (closing the window, RunThreads::wait)
//   must keep answering them while it waits, or the run cannot finish.
//   From a worker thread the Qt window answers them with a blocking queued
//   call; on the UI thread itself it must call directly (a blocking queued
//   call to one's own thread deadlocks).

#include "state/albumrow.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace corvina {

enum class MsgButtons { Ok, OkCancel, YesNo };

// The button a person pressed in a message box.
enum class Answer { Ok, Cancel, Yes, No };

// The answer a question gets when nobody is there to give one: OK, Cancel
// or No, whichever does least.
inline Answer DefaultAnswer(MsgButtons buttons)
{
    return buttons == MsgButtons::YesNo ? Answer::No : (buttons == MsgButtons::OkCancel ? Answer::Cancel : Answer::Ok);
}

// The three runs a front end can follow.
enum class Run { List, Download, Preview };

// Where a run stands. A run that was asked to stop is Stopping until its
// thread has wound down; Idle follows every Running (or Stopping).
enum class RunPhase { Idle, Running, Stopping };

// The two status lines: the phase line ("正在获取相册列表，请稍等...",
// "正在下载第1/3个图集", "下载完毕", ...) and the progress line below it
// ("已获取到12张图片信息", "已下载3/12......", failures, ...).
enum class StatusLine { Phase, Progress };

// What the check of one watched member found (see RunWatch).
struct WatchFinding {
    int member = 0; // position in the run's member list
    QString address;
    bool read = false;       // the member's album list was read
    QString reason;          // when not read: why
    int newAlbums = 0;       // albums never listed before
    int newPictures = 0;     // pictures of the new albums and of grown albums beyond the last look or download
    int albumsWithNew = 0;   // the albums those pictures are in
    int unreadable = 0;      // albums whose photo list could not be read (by this run's fetch or before)
    QString unreadableWhy;   // for them, "title：reason" one per line
    bool fetched = false;    // a watch run that fetches: the member's fetch is done
    int fetchedPictures = 0; // pictures that fetch saved
    int userChanged = 0;     // of the albums fetched, saved pictures whose files the user changed: left alone
    int userDeleted = 0;     // of the albums fetched, saved pictures the user deleted: not fetched again
};

class UserInterface {
public:
    virtual ~UserInterface() = default;

    // --- Runs ------------------------------------------------------------
    // A run changed its phase. The list run is Running from the moment it
    // starts reading (an empty address ends it before that, with a message
    // box only) until Idle; the download run from the moment its save
    // folder was accepted; the preview fill from the moment it was asked to
    // fill the grid. Stopping is reported on the UI thread when a button
    // asks a run to stop; it may arrive after that run's Idle, which it
    // does not undo.
    virtual void runPhaseChanged(Run /*run*/, RunPhase /*phase*/) {}
    // A status line shows a new text (empty clears it).
    virtual void statusChanged(StatusLine /*line*/, const QString& /*text*/) {}
    // The list run has read the album list (whole, or up to a stop or an
    // unreadable page): albums in it. Comes before the list run's Idle.
    virtual void albumListEnded(int /*albums*/) {}

    // --- Album grid ------------------------------------------------------
    // Start the grid over, empty, in the current mode (list or preview).
    virtual void gridReset() {}
    // Every cover thumbnail is gone (a new album list is on its way).
    virtual void thumbnailsCleared() {}
    // An album was appended to the album list at row.albumIndex: show it. Rows
    // arrive in index order, 0, 1, 2, ... after each gridReset.
    virtual void albumAdded(const AlbumRow& /*row*/) {}
    // The rows are complete for now: fit them to their content and repaint.
    virtual void gridRefreshDue() {}
    // The ledger states of the listed albums, replacing any shown before:
    // at the end of an album list run and of a download run (an empty list
    // when a list run starts). A front end without the column ignores it.
    virtual void albumLocalStates(const std::vector<AlbumLocalState>& /*states*/) {}
    // Whether the front end shows them: the runs only look at the ledger
    // and the files for a front end that does.
    virtual bool showsAlbumLocalStates() const { return false; }
    // The cover of the album at albumIndex was saved to file (the preview
    // fill; before or after the album's cell is shown); bytes are what the
    // file holds, so that the front end need not read it again. Called on a
    // fetching worker thread, several at once and in no particular order; the front end may
    // decode the picture there, so that only the finished thumbnail reaches
    // its UI thread. A cover that the front end cannot decode leaves the
    // cell without a picture. The core does not fetch that cover again
    // until the next album list run, which reports thumbnailsCleared first.
    virtual void coverFetched(int /*albumIndex*/, const QString& /*file*/, const QByteArray& /*bytes*/) {}

    // --- Download ----------------------------------------------------------
    // Download progress of the running album as numbers, for a progress bar.
    // - finished > 0 or total > 0: right after each "已下载%d/%d......" text
    //   of the progress line, with the same two numbers (0 <= finished <=
    //   total).
    // - (0, 0): once when a pool that started workers ends, whether every
    //   picture was handled or it was stopped; the bar can hide. It comes
    //   before poolFinished of that pool.
    // An album without pictures starts no pool and sends neither.
    virtual void downloadProgress(int /*finished*/, int /*total*/) {}
    // A download pool ended: elapsed seconds and the album's picture count.
    virtual void poolFinished(int /*seconds*/, int /*pictures*/) {}

    // --- Watched members ---------------------------------------------------
    // A watch run starts on member (counted from 0) of members.
    virtual void watchMemberStarted(int /*member*/, int /*members*/) {}
    // The check of a member ended: read with its new albums and pictures,
    // or not read with the reason. In a watch run that fetches, once the
    // member's fetch is done too (fetched, with what it saved and the
    // albums it could not read counted).
    virtual void watchMemberChecked(const WatchFinding& /*finding*/) {}
    // The watch run ended (every member was done, or it was stopped).
    virtual void watchRunEnded() {}

    // --- The album ledger --------------------------------------------------
    // Something the ledger tells a person while a run goes on, asking
    // nothing: it waits for another program's lock on its file. From any
    // thread that uses the ledger (a run's, the ledger's writer, the UI
    // thread at start-up).
    virtual void ledgerNotice(const QString& /*text*/) {}

    // --- Settings and the desktop -------------------------------------------
    // A list run's address was added to the address history (it was not
    // in it yet); the front end's address list gains the entry.
    virtual void addressRemembered(const QString& /*address*/) {}
    // Show this folder in the file manager.
    virtual void openFolder(const QString& /*path*/) {}
    // Show this page in the web browser.
    virtual void openUrl(const QString& /*url*/) {}

    // --- Blocking questions (return only when answered) -------------------
    // Shows a modal message box; returns the button pressed. Called from worker
    // threads and, by the button operations, from the UI thread. Without a
    // person to ask: DefaultAnswer.
    virtual Answer messageBox(const QString& /*text*/, const QString& /*caption*/, MsgButtons buttons)
    {
        return DefaultAnswer(buttons);
    }
    // A proxy asked for a login (HTTP 407), the proxy address carries
    // none and none was saved for it: a front end with a person asks for a user name and password
    // (once per run; the run asks again only when the login is refused).
    // None: the run stops with "代理服务器需要登录". Called from a run's thread.
    struct ProxyLogin {
        QString user;
        QString password;
        bool remember = false; // kept in the secret store for later runs
    };
    virtual std::optional<ProxyLogin> askProxyLogin(const QString& /*proxyName*/) { return std::nullopt; }
    // Opens the login browser on the address and returns when it was
    // closed (at once when none could be shown). Called from the download
    // run's thread only.
    virtual void requestLogin(const QString& /*url*/) {}
    // A download found that the login lapsed (LoginLapsedText is on the
    // progress line): a front end with a login offers it. Not for unattended
    // runs.
    virtual void loginLapsed() {}
};

} // namespace corvina
