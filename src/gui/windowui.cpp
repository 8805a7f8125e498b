#include "gui/windowui.h"

#include "gui/albumgrid/albumgridmodel.h"
#include "gui/desktop.h"
#include "gui/mainwindow.h"
#include "gui/runpresenter.h"
#include "state/appstate.h"

#include <QCoreApplication>

#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QThread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <chrono>
#include <future>
#include <memory>

namespace corvina::gui {

namespace {

// How often a worker waiting for an answer checks whether the window is
// still there to give one.
constexpr auto kAnswerPoll = std::chrono::milliseconds(50);
// Longest time one turn of the event loop spends on queued notifications.
constexpr auto kDrainSlice = std::chrono::milliseconds(8);
#ifdef Q_OS_LINUX
constexpr int kBackgroundNice = 10;
#endif

// The cell picture of a cover file; null when the file holds no picture.
QImage MakeThumbnail(const QString& file)
{
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true); // the name ends in ".jpg" whatever the cover is
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    // 113 x 120 whatever the cover's shape, smoothly; no transparency, like
    // the 24-bit image list of the grid.
    return picture
        .scaled(albumgrid::kThumbWidth, albumgrid::kThumbHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// Background work in the window's process runs at a lower priority than the
// UI thread (once per thread; Linux only, where each thread has its own
// nice value).
void LowerThisThreadsPriority()
{
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kBackgroundNice);
    }
#endif
}

} // namespace

WindowUi::WindowUi(MainWindow& window) : m_window(window) {}

void WindowUi::detach()
{
    m_detached->store(true);
}

void WindowUi::post(Change change)
{
    if (m_detached->load())
        return;
    // Queued even on the UI thread, so a change made by a button operation
    // never overtakes the notifications a worker made before it.
    std::lock_guard lock(m_queueMutex);
    m_queue.push_back(std::move(change));
    if (!m_drainPosted) {
        m_drainPosted = true;
        QMetaObject::invokeMethod(
            &m_window, [this] { drain(); }, Qt::QueuedConnection);
    }
}

void WindowUi::drain()
{
    const auto deadline = std::chrono::steady_clock::now() + kDrainSlice;
    for (;;) {
        Change change;
        {
            std::lock_guard lock(m_queueMutex);
            if (m_queue.empty()) {
                m_drainPosted = false;
                return;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                // The rest in a later turn of the event loop.
                QMetaObject::invokeMethod(
                    &m_window, [this] { drain(); }, Qt::QueuedConnection);
                return;
            }
            change = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (!m_detached->load())
            change(m_window);
    }
}

template <typename F> int WindowUi::ask(F&& question, int fallback)
{
    if (m_detached->load())
        return fallback;
    if (QThread::currentThread() == m_window.thread())
        return question(m_window);
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    const std::shared_ptr<const std::atomic<bool>> detached = m_detached;
    QMetaObject::invokeMethod(
        &m_window,
        [this, answer, fallback, question = std::forward<F>(question)]() mutable {
            answer->set_value(m_detached->load() ? fallback : question(m_window));
        },
        Qt::QueuedConnection);
    while (result.wait_for(kAnswerPoll) != std::future_status::ready) {
        if (detached->load())
            return fallback;
    }
    try {
        return result.get();
    } catch (const std::future_error&) {
        return fallback; // the window was destroyed with the question still queued
    }
}

void WindowUi::runPhaseChanged(Run run, RunPhase phase)
{
    post([run, phase](MainWindow& w) { w.presenter().runPhaseChanged(run, phase); });
}

void WindowUi::statusChanged(StatusLine line, const QString& text)
{
    post([line, text](MainWindow& w) { w.presenter().statusChanged(line, text); });
}

void WindowUi::albumListEnded(int albums)
{
    post([albums](MainWindow& w) { w.presenter().albumListEnded(albums); });
}

void WindowUi::gridReset()
{
    post([](MainWindow& w) { w.resetAlbumGrid(); });
}

void WindowUi::thumbnailsCleared()
{
    post([](MainWindow& w) { w.gridModel().clearThumbnails(); });
}

void WindowUi::addressRemembered(const QString& address)
{
    post([address](MainWindow& w) { w.addAddressEntry(address); });
}

void WindowUi::albumAdded(const corvina::AlbumRow& album)
{
    gui::AlbumRow row{static_cast<quint32>(album.index), album.title, album.countText, album.accessText,
                      album.coverUrl};
    post([row = std::move(row)](MainWindow& w) { w.showAlbum(row); });
}

void WindowUi::albumLocalStates(const std::vector<AlbumLocalState>& states)
{
    QHash<quint32, AlbumLocal> byAlbum;
    byAlbum.reserve(static_cast<qsizetype>(states.size()));
    for (const AlbumLocalState& s : states)
        byAlbum.insert(static_cast<quint32>(s.index), AlbumLocal{s.label, s.details, s.sortKey});
    post([byAlbum = std::move(byAlbum)](MainWindow& w) mutable { w.showAlbumLocalStates(std::move(byAlbum)); });
}

void WindowUi::gridRefreshDue()
{
    post([](MainWindow& w) { w.refreshAlbumGrid(); });
}

void WindowUi::coverFetched(int albumIndex, const QString& file)
{
    if (m_detached->load())
        return;
    // QImage is reentrant: the decoding and scaling stay on this worker, the
    // UI thread only stores the thumbnail. The worker yields the processor
    // to the UI thread while it decodes, so many covers at once never make
    // the window stutter.
    LowerThisThreadsPriority();
    const QImage thumbnail = MakeThumbnail(file);
    if (thumbnail.isNull())
        return; // the cell stays without a picture
    const auto index = static_cast<quint32>(albumIndex);
    post([index, thumbnail](MainWindow& w) { w.gridModel().setThumbnail(index, thumbnail); });
}

void WindowUi::openFolder(const QString& path)
{
    post([path](MainWindow& w) { w.desktop().openFolder(path); });
}

void WindowUi::openUrl(const QString& url)
{
    post([url](MainWindow& w) { w.desktop().openUrl(url); });
}

void WindowUi::downloadProgress(int finished, int total)
{
    post([finished, total](MainWindow& w) { w.presenter().downloadProgress(finished, total); });
}

int WindowUi::messageBox(const QString& text, const QString& caption, MsgButtons buttons)
{
    return ask([text, caption, buttons](MainWindow& w) { return w.desktop().messageBox(&w, text, caption, buttons); },
               DefaultAnswer(buttons));
}

int WindowUi::requestLogin(const QString& url)
{
    return ask([url](MainWindow& w) { return w.desktop().openLogin(&w, url); }, 0);
}

// --- Start-up steps ----------------------------------------------------------

void WindowUi::endStartup()
{
    post([](MainWindow& w) { w.endStartup(); });
}

void WindowUi::fillSiteCombo(const QStringList& names, int selectIndex)
{
    post([names, selectIndex](MainWindow& w) { w.fillSiteCombo(names, selectIndex); });
}

void WindowUi::runAddressEditHandler()
{
    post([](MainWindow& w) { w.onAddressEdited(); });
}

void WindowUi::setReady()
{
    m_window.state().ready.store(1);
}

void WindowUi::runSiteSelectionHandler()
{
    post([](MainWindow& w) { w.onSiteSelected(w.siteSelection()); });
}

void WindowUi::showUpdateLink(const QString& updatePage)
{
    post([updatePage](MainWindow& w) { w.showUpdateLink(updatePage); });
}

void WindowUi::showUpdateNotice(const QString& text)
{
    messageBox(text, QString(), MsgButtons::Ok);
}

void WindowUi::openUpdatePage(const QString& url)
{
    openUrl(url);
}

void WindowUi::exitProgram(int code)
{
    post([code](MainWindow& w) { w.desktop().exitProgram(code); });
}

void WindowUi::setVersionLine(const QString& text)
{
    post([text](MainWindow& w) { w.setVersionLine(text); });
}

} // namespace corvina::gui
