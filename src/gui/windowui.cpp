#include "gui/windowui.h"

#include "gui/albumarea.h"
#include "gui/albumgrid/albumgridmodel.h"
#include "gui/desktop.h"
#include "gui/dialogs/networkdialog.h"
#include "gui/runpresenter.h"
#include "gui/watch/watchwindow.h"
#include "gui/windowparts.h"

namespace corvina::gui {

// What a watch run reports, passed on to the watch window only.
class WindowUi::WatchRunEvents final : public UserInterface {
public:
    explicit WatchRunEvents(WindowUi& window) : m_window(window) {}

    void downloadProgress(int finished, int total) override
    {
        m_window.m_queue.post([&w = m_window.m_window, finished, total] {
            if (WatchWindow* watch = w.watchWindow())
                watch->downloadProgress(finished, total);
        });
    }
    void watchMemberStarted(int member, int members) override { m_window.watchMemberStarted(member, members); }
    void watchMemberChecked(const WatchFinding& finding) override { m_window.watchMemberChecked(finding); }
    void watchRunEnded() override { m_window.watchRunEnded(); }
    void ledgerNotice(const QString& text) override { m_window.ledgerNotice(text); }
    Answer messageBox(const QString& text, const QString& caption, MsgButtons buttons) override
    {
        return m_window.messageBox(text, caption, buttons);
    }
    void requestLogin(const QString& url) override { m_window.requestLogin(url); }

private:
    WindowUi& m_window;
};

WindowUi::WindowUi(WindowParts& window, QObject& context)
    : m_window(window), m_queue(context), m_covers(std::make_unique<CoverDecoder>([this](QList<CompactCover> batch) {
          // Called on a decoder thread, so it only posts; the album area is touched by the posted
          // closure alone.
          m_queue.post([&w = m_window, batch = std::move(batch)] { w.albumArea().addThumbnails(batch); });
      }))
{
}

// Defined here, where CoverDecoder and WatchRunEvents are complete types; the header only declares
// them, and unique_ptr cannot delete an incomplete type.
WindowUi::~WindowUi() = default;

UserInterface& WindowUi::watchRunUi()
{
    // Made by the first call and kept for the life of WindowUi, so the reference stays good for
    // later runs. The check takes no lock: first calls must not come from two threads at once.
    if (!m_watchEvents)
        m_watchEvents = std::make_unique<WatchRunEvents>(*this);
    return *m_watchEvents;
}

void WindowUi::runPhaseChanged(Run run, RunPhase phase)
{
    m_queue.post([&w = m_window, run, phase] {
        w.presenter().runPhaseChanged(run, phase);
        if (run == Run::Download && phase == RunPhase::Idle)
            w.presenter().downloadEnded(w.lastDownloadFailures());
    });
}

void WindowUi::statusChanged(StatusLine line, const QString& text)
{
    // The text is captured by value, as the caller's string may be gone when the UI thread gets
    // here.
    m_queue.post([&w = m_window, line, text] { w.presenter().statusChanged(line, text); });
}

void WindowUi::ledgerNotice(const QString& text)
{
    m_queue.post([&w = m_window, text] { w.presenter().statusChanged(StatusLine::Progress, text); });
}

void WindowUi::albumListEnded(int albums)
{
    m_queue.post([&w = m_window, albums] { w.presenter().albumListEnded(albums); });
}

void WindowUi::gridReset()
{
    // The mode is read when the closure runs, so the grid follows the mode of that moment and not
    // the one at the time of the call.
    m_queue.post([&w = m_window] {
        // A filter keyword is applied by the refill alone, which starts
        // from an emptied grid without this reset.
        w.albumArea().startOver(w.previewMode() ? AlbumGridMode::Preview : AlbumGridMode::List, QString());
    });
}

void WindowUi::thumbnailsCleared()
{
    // Covers still being decoded belong to the album list that goes.
    m_covers->clear();
    // Batches posted before the decoder was cleared are ahead of this closure in the queue, so
    // what they add is wiped here too. That is why the decoder is cleared first.
    m_queue.post([&w = m_window] { w.albumArea().clearThumbnails(); });
}

void WindowUi::albumAdded(const AlbumRow& album)
{
    m_queue.post([&w = m_window, row = album] { w.albumArea().addAlbum(row); });
}

void WindowUi::albumLocalStates(const std::vector<AlbumLocalState>& states)
{
    // Built on the calling thread, so the UI thread only takes over a finished table. If an album
    // occurs twice, the later state wins: albums 3, 5, 3 give two entries, with the second state
    // for 3.
    QHash<quint32, AlbumLocalState> byAlbum;
    byAlbum.reserve(static_cast<qsizetype>(states.size()));
    for (const AlbumLocalState& s : states)
        byAlbum.insert(s.albumIndex, s);
    // Mutable because the closure moves its table out; it can therefore deliver the table only
    // once.
    m_queue.post(
        [&w = m_window, byAlbum = std::move(byAlbum)]() mutable { w.albumArea().setLocalStates(std::move(byAlbum)); });
}

void WindowUi::gridRefreshDue()
{
    m_queue.post([&w = m_window] { w.albumArea().refresh(); });
}

void WindowUi::coverFetched(int albumIndex, const QString& file, const QByteArray& bytes)
{
    // A detached queue would drop the thumbnails anyway, so the decoding is saved.
    if (m_queue.isDetached())
        return;
    // Decoded on the decoder's threads; the UI thread gets the finished
    // thumbnails in batches. A cover that is not decoded leaves its cell
    // without a picture.
    m_covers->add(static_cast<quint32>(albumIndex), file, bytes);
}

void WindowUi::downloadProgress(int finished, int total)
{
    m_queue.post([&w = m_window, finished, total] {
        w.presenter().downloadProgress(finished, total);
        // Looked up when the closure runs and not when it is posted: the pointer is null until the
        // watch window has been opened.
        if (WatchWindow* watch = w.watchWindow())
            watch->downloadProgress(finished, total);
    });
}

void WindowUi::watchMemberStarted(int member, int members)
{
    m_queue.post([&w = m_window, member, members] {
        if (WatchWindow* watch = w.watchWindow())
            watch->memberStarted(member, members);
    });
}

void WindowUi::watchMemberChecked(const WatchFinding& finding)
{
    m_queue.post([&w = m_window, finding] {
        if (WatchWindow* watch = w.watchWindow())
            watch->memberChecked(finding);
    });
}

void WindowUi::watchRunEnded()
{
    m_queue.post([&w = m_window] {
        if (WatchWindow* watch = w.watchWindow())
            watch->runEnded();
    });
}

void WindowUi::addressRemembered(const QString& address)
{
    m_queue.post([&w = m_window, address] { w.addAddressEntry(address); });
}

void WindowUi::openFolder(const QString& path)
{
    m_queue.post([&w = m_window, path] { w.desktop().openFolder(path); });
}

void WindowUi::openUrl(const QString& url)
{
    m_queue.post([&w = m_window, url] { w.desktop().openUrl(url); });
}

Answer WindowUi::messageBox(const QString& text, const QString& caption, MsgButtons buttons)
{
    return m_queue.ask(
        [&w = m_window, text, caption, buttons] {
            // During a watch run a plain notice about one member (a page
            // that names no member) goes to the watch window's status line:
            // a check of many members is not held up by a box per member.
            if (WatchWindow* watch = w.watchWindow(); watch && watch->isRunning() && buttons == MsgButtons::Ok) {
                watch->showNote(text);
                return DefaultAnswer(buttons);
            }
            return w.desktop().messageBox(w.dialogParent(), text, caption, buttons);
        },
        DefaultAnswer(buttons));
}

std::optional<UserInterface::ProxyLogin> WindowUi::askProxyLogin(const QString& proxyName)
{
    auto answer = std::make_shared<std::optional<ProxyLogin>>();
    m_queue.ask(
        [&w = m_window, proxyName, answer] {
            *answer = AskProxyLogin(w.dialogParent(), proxyName);
            return answer->has_value() ? 1 : 0;
        },
        0);
    return *answer;
}

void WindowUi::requestLogin(const QString& url)
{
    m_queue.ask([&w = m_window, url] { return w.desktop().openLogin(w.dialogParent(), url); }, 0);
}

void WindowUi::loginLapsed()
{
    m_queue.post([&w = m_window] { w.offerLogin(); });
}

// --- Start-up ----------------------------------------------------------------

void WindowUi::configurationObtained(const QStringList& siteNames, int selectIndex)
{
    m_queue.post([&w = m_window, siteNames, selectIndex] { w.startupConfigured(siteNames, selectIndex); });
}

void WindowUi::startupFinished()
{
    // Directly: the list button works from now on, even before the window
    // has carried out what the start-up reported before.
    m_window.markStartupFinished();
    m_queue.post([&w = m_window] { w.startupCompleted(); });
}

void WindowUi::showUpdateLink(const QString& updatePage)
{
    m_queue.post([&w = m_window, updatePage] { w.showUpdateLink(updatePage); });
}

void WindowUi::showUpdateNotice(const QString& text)
{
    // Holds the start-up worker until the notice is answered. The result is dropped, since a box
    // with OK alone leaves no choice.
    messageBox(text, QString(), MsgButtons::Ok);
}

void WindowUi::openUpdatePage(const QString& url)
{
    openUrl(url);
}

void WindowUi::exitProgram(int code)
{
    // Queued like the rest, so events reported earlier are carried out before the program ends,
    // and the caller goes on meanwhile.
    m_queue.post([&w = m_window, code] { w.desktop().exitProgram(code); });
}

void WindowUi::setVersionLine(const QString& text)
{
    m_queue.post([&w = m_window, text] { w.setVersionLine(text); });
}

} // namespace corvina::gui
