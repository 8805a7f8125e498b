#pragma once

// Hands drags of local files that arrive on a child widget (an edit field,
// which would take a file as text) to the window's drop handler. Drags
// without a local file (plain text, a web address) stay with the child.

#include <QObject>

#include <functional>

class QMimeData;
class QWidget;

namespace corvina::gui {

class FileDropForwarder final : public QObject {
    Q_OBJECT
public:
    // handler takes the dropped data and returns whether it used it.
    FileDropForwarder(std::function<bool(const QMimeData*)> handler, QObject* parent);
    // Forwards the file drags of watched.
    void watch(QWidget* watched);
    // Whether the data carries at least one local file.
    static bool carriesLocalFile(const QMimeData* mime);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(const QMimeData*)> m_handler;
};

} // namespace corvina::gui
