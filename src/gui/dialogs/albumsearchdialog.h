#pragma once

// "相册搜索": the small caption-less window of the links "查找" and "筛选".
//
// Search mode (modeless, kept by the main window and shown again on each
// "查找"): "下一个" and "上一个" find the next or previous grid row holding
// the keyword in any cell and select it alone at the top of the view; when
// nothing is found from the current row on, the search wraps once to the
// other end. "区分大小写" and "全字匹配" choose how cells are compared. The
// grid is in single-row selection while the window is shown.
// Filter mode (run modally): "上一个" and the two check boxes are hidden;
// "筛选" accepts with the trimmed keyword, "×" rejects.
//
// The window has a thin frame and no caption bar; it is dragged by any spot
// that is not a control. Controls carry the object names "c<number>".

#include <QDialog>
#include <QPoint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvina::gui {

class AlbumGridView;
class Desktop;

class AlbumSearchDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlbumSearchDialog)
public:
    enum class Mode { Search, Filter };

    // Control numbers.
    static constexpr int kKeyword = 1639;
    static constexpr int kMatchCase = 1033;
    static constexpr int kWholeCell = 1034;
    static constexpr int kPrevious = 1701;
    static constexpr int kNextOrFilter = 1006;
    static constexpr int kClose = 1699;

    // desktop: the message box of an empty keyword.
    AlbumSearchDialog(Desktop& desktop, QWidget* parent = nullptr);

    // Search mode over grid: shows the search controls, switches the grid
    // to single-row selection and shows the window centred over the parent.
    void openSearch(AlbumGridView& grid);
    // Filter mode: the filter controls only.
    void setFilterMode();
    Mode mode() const { return m_mode; }
    // The trimmed keyword that "筛选" accepted.
    QString keyword() const { return m_keyword; }

    // The buttons (public so tests and the keyboard drive the same code).
    void findNext();
    void findPrevious();

    QWidget* control(int number) const;

protected:
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void find(bool forward);
    void onNextOrFilter();
    void onClose();
    void applyMode();

    Desktop& m_desktop;
    AlbumGridView* m_grid = nullptr;
    Mode m_mode = Mode::Search;
    QString m_keyword;
    QLineEdit* m_edit = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeCell = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_close = nullptr;
    bool m_dragging = false; // moved by hand where the window system cannot move it
    QPoint m_dragOffset;
};

} // namespace corvina::gui
