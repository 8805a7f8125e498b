#pragma once

// The "相册列表" group: a group box whose top edge also carries a row of
// small controls (the export, filter and find links and the preview and
// select-all check boxes), right-aligned on the frame line as in the
// classic dialog.

#include <QGroupBox>

class QHBoxLayout;

namespace corvina::gui {

class AlbumGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit AlbumGroupBox(const QString& title, QWidget* parent = nullptr);

    // Adds a control to the row on the top edge, after those added before.
    void addEdgeWidget(QWidget* widget);
    QWidget* edgeBar() const { return m_edge; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeEdgeBar();
    QWidget* m_edge;
    QHBoxLayout* m_edgeLayout;
};

} // namespace corvina::gui
