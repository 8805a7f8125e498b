#include "gui/windowui.h"

#include "gui/albumgrid/albumgridmodel.h"
#include "gui/desktop.h"
#include "gui/mainwindow.h"

#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <future>
#include <memory>

namespace corvina::gui {

namespace {

// How often a worker waiting for an answer checks whether the window is
// still there to give one.
constexpr auto kAnswerPoll = std::chrono::milliseconds(50);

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

} // namespace

WindowUi::WindowUi(MainWindow& window) : m_window(window) {}

void WindowUi::detach()
{
    m_detached.store(true);
}

template <typename F> void WindowUi::post(F&& change)
{
    if (m_detached.load())
        return;
    // Queued even on the UI thread, so a change made by a button operation
    // never overtakes the notifications a worker made before it.
    QMetaObject::invokeMethod(
        &m_window,
        [this, change = std::forward<F>(change)]() mutable {
            if (!m_detached.load())
                change(m_window);
        },
        Qt::QueuedConnection);
}

template <typename F> int WindowUi::ask(F&& question, int fallback)
{
    if (m_detached.load())
        return fallback;
    if (QThread::currentThread() == m_window.thread())
        return question(m_window);
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> result = answer->get_future();
    QMetaObject::invokeMethod(
        &m_window,
        [this, answer, fallback, question = std::forward<F>(question)]() mutable {
            answer->set_value(m_detached.load() ? fallback : question(m_window));
        },
        Qt::QueuedConnection);
    while (result.wait_for(kAnswerPoll) != std::future_status::ready) {
        if (m_detached.load())
            return fallback;
    }
    return result.get();
}

void WindowUi::setControlText(int control, const QString& text)
{
    post([control, text](MainWindow& w) { w.setControlText(control, text); });
}

void WindowUi::setControlEnabled(int control, bool enabled)
{
    post([control, enabled](MainWindow& w) { w.setControlEnabled(control, enabled); });
}

void WindowUi::setControlVisible(int control, bool visible)
{
    post([control, visible](MainWindow& w) { w.setControlVisible(control, visible); });
}

void WindowUi::setControlChecked(int control, bool checked)
{
    post([control, checked](MainWindow& w) { w.setControlChecked(control, checked); });
}

void WindowUi::addComboEntry(int control, const QString& text)
{
    post([control, text](MainWindow& w) { w.addComboEntry(control, text); });
}

void WindowUi::resetAlbumGrid()
{
    post([](MainWindow& w) { w.resetAlbumGrid(); });
}

void WindowUi::clearThumbnails()
{
    post([](MainWindow& w) { w.gridModel().clearThumbnails(); });
}

void WindowUi::albumAdded(const corvina::AlbumRow& album)
{
    gui::AlbumRow row{static_cast<quint32>(album.index), album.title, album.countText, album.accessText,
                      album.coverUrl};
    post([row = std::move(row)](MainWindow& w) { w.showAlbum(row); });
}

void WindowUi::refreshAlbumGrid()
{
    post([](MainWindow& w) { w.refreshAlbumGrid(); });
}

void WindowUi::coverFetched(int albumIndex, const QString& file)
{
    if (m_detached.load())
        return;
    // QImage is reentrant: the decoding and scaling stay on this worker, the
    // UI thread only stores the thumbnail.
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

void WindowUi::poolFinished(int, int)
{
    // The end of a pool changes nothing in the window.
}

void WindowUi::downloadProgress(int finished, int total)
{
    post([finished, total](MainWindow& w) { w.showProgress(finished, total); });
}

int WindowUi::messageBox(const QString& text, const QString& caption, MsgButtons buttons)
{
    const int fallback = buttons == MsgButtons::YesNo ? kIdNo : (buttons == MsgButtons::OkCancel ? kIdCancel : kIdOk);
    return ask([text, caption, buttons](MainWindow& w) { return w.desktop().messageBox(&w, text, caption, buttons); },
               fallback);
}

int WindowUi::requestLogin(const QString& url)
{
    return ask([url](MainWindow& w) { return w.desktop().openLogin(&w, url); }, 0);
}

} // namespace corvina::gui
