/*
 * Runs one window in two modes that share the keyword field and the default button. In search mode
 * each press goes through find(), which starts at the grid's selected row, selects a hit and
 * leaves the window open. In filter mode the same button stores the keyword and ends the dialog.
 * openSearch() and setFilterMode() set m_mode and m_grid, which the buttons and hideEvent() then
 * go by, so one of them has to run before the window is used.
 */
#include "gui/dialogs/albumsearchdialog.h"

#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/albumgridview.h"
#include "gui/albumgrid/albumrowsearch.h"
#include "gui/controls.h"
#include "gui/desktop.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace corvina::gui {

namespace {

const QString kTitle = QStringLiteral("相册搜索");
const QString kEmptyKeyword = QStringLiteral("关键字不能为空");

// Returns the widget with its own type, so that making, numbering and assigning a control fit in
// one expression.
template <typename W> W* Numbered(W* widget, int number, const QString& accessibleName)
{
    NameControl(widget, number);
    widget->setAccessibleName(accessibleName);
    return widget;
}

} // namespace

// Makes the controls of both modes at once; applyMode() later shows or hides them. The window
// flags take away the system frame, so the border is drawn by a QFrame and dragging is done by the
// mouse handlers below.
AlbumSearchDialog::AlbumSearchDialog(Desktop& desktop, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint), m_desktop(desktop)
{
    setObjectName(QStringLiteral("albumSearch"));
    setWindowTitle(kTitle);
    setAccessibleName(kTitle);

    // The thin border of the caption-less window.
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    auto* title = new QLabel(kTitle, frame);
    title->setAlignment(Qt::AlignCenter);
    m_close = Numbered(new QPushButton(QStringLiteral("×"), frame), kClose, QStringLiteral("关闭"));
    m_close->setFixedSize(18, 18);
    m_close->setFlat(true);
    // Without this the button would become the default one while it has the focus, and Enter would
    // press it instead of m_next.
    m_close->setAutoDefault(false);
    // Esc clicks this button, so the key takes the same path through onClose() as the mouse and
    // follows the mode.
    m_close->setShortcut(Qt::Key_Escape);

    auto* keywordLabel = new QLabel(QStringLiteral("关键字:"), frame);
    m_edit = Numbered(new QLineEdit(frame), kKeyword, QStringLiteral("关键字"));
    keywordLabel->setBuddy(m_edit);
    m_matchCase =
        Numbered(new QCheckBox(QStringLiteral("区分大小写"), frame), kMatchCase, QStringLiteral("区分大小写"));
    m_wholeCell = Numbered(new QCheckBox(QStringLiteral("全字匹配"), frame), kWholeCell, QStringLiteral("全字匹配"));
    m_previous = Numbered(new QPushButton(QStringLiteral("上一个"), frame), kPrevious, QStringLiteral("上一个"));
    m_previous->setAutoDefault(false);
    m_next = Numbered(new QPushButton(QStringLiteral("下一个"), frame), kNextOrFilter, QStringLiteral("下一个"));
    m_next->setDefault(true);

    auto* rows = new QVBoxLayout(frame);
    rows->setContentsMargins(8, 4, 4, 8);
    rows->setSpacing(6);
    auto* top = new QHBoxLayout;
    // Balances the 18 pixel close button at the other end, which keeps the title about centred.
    top->addSpacing(18);
    top->addWidget(title, 1);
    top->addWidget(m_close);
    rows->addLayout(top);
    auto* keywordRow = new QHBoxLayout;
    keywordRow->addWidget(keywordLabel);
    keywordRow->addWidget(m_edit, 1);
    rows->addLayout(keywordRow);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_matchCase);
    checks->addWidget(m_wholeCell);
    checks->addStretch(1);
    rows->addLayout(checks);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_next);
    rows->addLayout(buttons);

    setTabOrder(m_edit, m_matchCase);
    setTabOrder(m_matchCase, m_wholeCell);
    setTabOrder(m_wholeCell, m_previous);
    setTabOrder(m_previous, m_next);
    setTabOrder(m_next, m_close);

    connect(m_next, &QPushButton::clicked, this, &AlbumSearchDialog::onNextOrFilter);
    connect(m_previous, &QPushButton::clicked, this, &AlbumSearchDialog::findPrevious);
    connect(m_close, &QPushButton::clicked, this, &AlbumSearchDialog::onClose);
    setMinimumWidth(260);
}

// Looks the control up by object name; the result is null when no child carries that number.
QWidget* AlbumSearchDialog::control(int number) const
{
    return findChild<QWidget*>(ControlName(number));
}

// Relabels the shared button and toggles the controls that only searching needs. Callers run
// adjustSize() afterwards, because the hidden rows change the size needed.
void AlbumSearchDialog::applyMode()
{
    const bool search = m_mode == Mode::Search;
    m_matchCase->setVisible(search);
    m_wholeCell->setVisible(search);
    m_previous->setVisible(search);
    const QString text = search ? QStringLiteral("下一个") : QStringLiteral("筛选");
    m_next->setText(text);
    m_next->setAccessibleName(text);
}

// Keeps a plain pointer to the grid, which therefore has to outlive its use here. The keyword
// typed last time stays in the field. The selection mode set here is undone in hideEvent().
void AlbumSearchDialog::openSearch(AlbumGridView& grid)
{
    m_grid = &grid;
    m_mode = Mode::Search;
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    applyMode();
    adjustSize();
    if (QWidget* owner = parentWidget()) {
        const QRect over = owner->frameGeometry();
        // Needs the final size, hence adjustSize() first: a window of 260 by 120 goes 130 left of
        // and 60 above the parent's centre.
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    m_edit->setFocus();
}

void AlbumSearchDialog::setFilterMode()
{
    m_mode = Mode::Filter;
    // With no grid, find() returns at once and hideEvent() leaves selection modes alone.
    m_grid = nullptr;
    applyMode();
    adjustSize();
    m_edit->setFocus();
}

void AlbumSearchDialog::findNext()
{
    find(true);
}

void AlbumSearchDialog::findPrevious()
{
    find(false);
}

// Does one search step for both directions. An empty keyword, also one of blanks only, brings up a
// message and leaves the selection as it is.
void AlbumSearchDialog::find(bool forward)
{
    if (m_mode != Mode::Search || !m_grid)
        return;
    RowSearch search;
    search.keyword = m_edit->text().trimmed();
    if (search.keyword.isEmpty()) {
        m_desktop.messageBox(this, kEmptyKeyword, QString(), MsgButtons::Ok);
        return;
    }
    search.forward = forward;
    // The box asks for matching case while the search takes the opposite, so an unchecked box
    // means ignoring case.
    search.ignoreCase = !m_matchCase->isChecked();
    search.wholeCell = m_wholeCell->isChecked();

    AlbumGridModel& model = *m_grid->albumModel();
    // Comes before the rows are counted and the selection is read, so both numbers describe the
    // model after the flush.
    model.flushPending();
    const int rows = GridRowCount(model);
    const int selected = TopSelectedRow(*m_grid);
    // With nothing selected the start is one past the last row. Going backward this begins at the
    // bottom; going forward nothing lies beyond it, so the second search below starts from the
    // top. With 12 rows, 2 of them fixed, that second search starts at 1 going forward and at 12
    // going backward.
    int found = FindAlbumRow(model, selected < 0 ? rows : selected, search);
    if (found < 0) {
        // Once round: from above the first album row down, or from below the
        // last one up.
        found = FindAlbumRow(model, forward ? FixedRowCount(model) - 1 : rows, search);
    }
    if (found >= 0)
        SelectFoundRow(*m_grid, found);
}

void AlbumSearchDialog::onNextOrFilter()
{
    if (m_mode == Mode::Search) {
        findNext();
        return;
    }
    // Stored before accept(), so keyword() is ready when exec() returns. Unlike searching,
    // filtering accepts an empty keyword.
    m_keyword = m_edit->text().trimmed();
    accept();
}

// Filtering has to end exec() with a result; searching only hides the window, which keeps its
// keyword for the next openSearch().
void AlbumSearchDialog::onClose()
{
    if (m_mode == Mode::Filter)
        reject();
    else
        hide();
}

void AlbumSearchDialog::hideEvent(QHideEvent* event)
{
    // However the window goes (its "×", the preview switch), the grid takes
    // several rows or cells again.
    if (m_mode == Mode::Search && m_grid)
        m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QDialog::hideEvent(event);
}

void AlbumSearchDialog::mousePressEvent(QMouseEvent* event)
{
    // Any free spot drags the caption-less window; the window system moves
    // it where it can, else the window follows the mouse itself.
    if (event->button() == Qt::LeftButton) {
        QWindow* window = windowHandle();
        // When the window system takes over the move, m_dragging stays false and mouseMoveEvent()
        // does nothing of its own.
        if (!window || !window->startSystemMove()) {
            m_dragging = true;
            // Remembers where in the window it was gripped. A press at (500, 300) on a window at
            // (450, 280) gives (50, 20); moving the mouse to (520, 310) then puts the window at
            // (470, 290).
            m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
        }
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void AlbumSearchDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        move(event->globalPosition().toPoint() - m_dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void AlbumSearchDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

} // namespace corvina::gui
