/*
 * Filters the events of watched widgets before they see them. A drag with a local file ends here,
 * and only its drop reaches m_handler; other events go on to the widget.
 */
#include "gui/filedropforwarder.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <algorithm>

namespace corvina::gui {

FileDropForwarder::FileDropForwarder(std::function<bool(const QMimeData*)> handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
}

void FileDropForwarder::watch(QWidget* watched)
{
    watched->installEventFilter(this);
}

bool FileDropForwarder::carriesLocalFile(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

bool FileDropForwarder::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        // One cast serves all three types, since Qt's drag enter and move events derive from
        // QDropEvent.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!carriesLocalFile(drag->mimeData()))
            break;
        // The handler is not called for enter and move, which are accepted on the data alone.
        if (event->type() != QEvent::Drop || m_handler(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true; // the field never takes the file as text
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace corvina::gui
