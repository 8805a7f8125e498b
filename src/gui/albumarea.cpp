/*
 * Joins the album grid to the links and check boxes on the group's top edge. What the runs report
 * goes straight to the model that the view supplies. Clicks end in the view (selecting,
 * searching), in a file (exporting) or in a signal (preview, filter). The constructor creates the
 * controls and the grid that the other methods use without a null check; the search window alone
 * comes later, on the first click of its link.
 */
#include "gui/albumarea.h"

#include "gui/albumgrid/albumgridview.h"
#include "gui/checkbox.h"
#include "gui/controls.h"
#include "gui/desktop.h"
#include "gui/dialogs/albumsearchdialog.h"
#include "gui/linklabel.h"
#include "state/albumcsv.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QVBoxLayout>

namespace corvina::gui {

namespace {

const QString kTitle = QStringLiteral("相册列表");

// The export's save dialog: one filter entry whose text asks the person to
// fit the column widths in the spreadsheet.
const QString kExportFilter = QStringLiteral("导出后，自行调整列宽(*.csv)");
const QString kExportSuffix = QStringLiteral("csv");
// %1 takes the path and %2 the reason. One arg call fills both in a single pass, so a path that
// itself contains "%2" is shown unchanged.
const QString kExportFailed = QStringLiteral("导出失败，无法写入文件：\n%1\n原因：%2");

// The texts of every grid row below the header, in the order shown, every
// column (the hidden ones too).
QList<QStringList> GridRowTexts(AlbumGridModel& model)
{
    // Must come before the first rowCount, which sizes the list and bounds the loop.
    model.flushPending();
    QList<QStringList> rows;
    rows.reserve(model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r) {
        // With the seven list columns, index 4 is skipped and a row gives six texts: columns 0 to
        // 3, then 5 and 6. Preview mode skips none.
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c) {
            // The ledger's column is the program's own view, not album data.
            if (model.mode() == AlbumGridMode::List && c == albumgrid::kLocalColumn)
                continue;
            cells.append(model.cellText(r, c));
        }
        rows.append(std::move(cells));
    }
    return rows;
}

LinkLabel* MakeLink(const QString& text, int number, QWidget* parent)
{
    return NameControl(new LinkLabel(text, parent), number);
}

QCheckBox* MakeCheck(const QString& text, int number, QWidget* parent)
{
    auto* box = NameControl(new CheckBox(text, parent), number);
    box->setAccessibleName(text);
    return box;
}

} // namespace

AlbumArea::AlbumArea(Desktop& desktop, QWidget* parent) : AlbumGroupBox(kTitle, parent), m_desktop(desktop)
{
    NameControl(this, ctl::kAlbumGroup);
    setAccessibleDescription(kTitle); // the title, with its count, is the name
    for (int number : {ctl::kRateLink1, ctl::kRateLink2, ctl::kRateLink3}) {
        LinkLabel* rate = MakeLink(QStringLiteral("好评"), number, this);
        // An explicit hide outlasts the parent being shown, so these links stay out of sight when
        // the window appears.
        rate->hide();
        m_rateLinks.append(rate);
    }
    m_exportLink = MakeLink(QStringLiteral("导出"), ctl::kExportLink, this);
    m_filterLink = MakeLink(QStringLiteral("筛选"), ctl::kFilterLink, this);
    m_findLink = MakeLink(QStringLiteral("查找"), ctl::kFindLink, this);
    m_preview = MakeCheck(QStringLiteral("预览图"), ctl::kPreview, this);
    m_selectAll = MakeCheck(QStringLiteral("全选"), ctl::kSelectAll, this);
    for (QWidget* edge :
         std::initializer_list<QWidget*>{m_exportLink, m_filterLink, m_findLink, m_preview, m_selectAll})
        addEdgeWidget(edge);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 4);
    m_view = new AlbumGridView(this);
    m_model = m_view->albumModel();
    layout->addWidget(m_view);

    // The boxes are connected through clicked, not toggled: setChecked does not emit clicked.
    // startOver can therefore clear the select-all box, and setPreviewChecked can put the preview
    // box back, without running these handlers again.
    connect(m_selectAll, &QCheckBox::clicked, this, &AlbumArea::onSelectAll);
    connect(m_preview, &QCheckBox::clicked, this, &AlbumArea::previewClicked);
    connect(m_findLink, &LinkLabel::activated, this, &AlbumArea::onFindLink);
    connect(m_filterLink, &LinkLabel::activated, this, &AlbumArea::onFilterLink);
    connect(m_exportLink, &LinkLabel::activated, this, &AlbumArea::onExportLink);
}

AlbumArea::~AlbumArea() = default;

AlbumSearchDialog* AlbumArea::searchWindow() const
{
    return m_search;
}

QList<SelectedAlbum> AlbumArea::selectedAlbums() const
{
    return m_view->selectedAlbums();
}

QWidget* AlbumArea::exportLink() const
{
    return m_exportLink;
}

QWidget* AlbumArea::filterLink() const
{
    return m_filterLink;
}

QWidget* AlbumArea::findLink() const
{
    return m_findLink;
}

QAbstractButton* AlbumArea::previewBox() const
{
    return m_preview;
}

QAbstractButton* AlbumArea::selectAllBox() const
{
    return m_selectAll;
}

QList<QWidget*> AlbumArea::keyboardPath() const
{
    return {m_exportLink, m_filterLink, m_findLink, m_preview, m_selectAll, m_view};
}

void AlbumArea::startOver(AlbumGridMode mode, const QString& nameFilter)
{
    m_selectAll->setChecked(false);
    m_model->reset(mode);
    m_model->setNameFilter(nameFilter);
}

void AlbumArea::addAlbum(const AlbumRow& row)
{
    m_model->appendRow(row);
}

void AlbumArea::setLocalStates(QHash<quint32, AlbumLocalState> states)
{
    m_model->setLocalStates(std::move(states));
}

void AlbumArea::refresh()
{
    // Flushed first so that the repaint sees the new rows. The cells are painted on the viewport,
    // and update only schedules that paint, so several refreshes in a row can end in one.
    m_model->flushPending();
    m_view->viewport()->update();
}

void AlbumArea::clearThumbnails()
{
    m_model->clearThumbnails();
}

void AlbumArea::setThumbnail(quint32 albumIndex, const QImage& thumbnail)
{
    m_model->setThumbnail(albumIndex, thumbnail);
}

void AlbumArea::addThumbnails(const QList<CompactCover>& covers)
{
    m_model->addThumbnails(covers);
}

void AlbumArea::clearAlbums()
{
    m_model->clear();
}

void AlbumArea::setPreviewChecked(bool checked)
{
    m_preview->setChecked(checked);
}

void AlbumArea::hideSearchWindow()
{
    if (m_search)
        m_search->hide();
}

void AlbumArea::onSelectAll(bool checked)
{
    if (checked)
        m_view->selectAllAlbums();
    else
        m_view->clearAlbumSelection();
}

void AlbumArea::onFindLink()
{
    // Created once and then reused. The QPointer turns null if the dialog is destroyed along with
    // its parent or otherwise, so a later click makes a new one instead of using a dangling
    // pointer.
    if (!m_search)
        m_search = new AlbumSearchDialog(m_desktop, window());
    m_search->openSearch(*m_view);
}

void AlbumArea::onFilterLink()
{
    hideSearchWindow();
    // A separate, modal dialog on the stack: its keyword has to be read before this method
    // returns.
    AlbumSearchDialog filter(m_desktop, window());
    filter.setFilterMode();
    if (filter.exec() == QDialog::Accepted)
        Q_EMIT filterChosen(filter.keyword());
}

void AlbumArea::onExportLink()
{
    QString path = m_desktop.saveFileName(window(), kExportFilter, kExportSuffix);
    if (path.isEmpty())
        return;
    // "albums" becomes "albums.csv", while "albums.txt" keeps the ending that was typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + kExportSuffix;
    // A file that cannot be written is reported with the system's reason;
    // an earlier file of that name stays as it was.
    QString why;
    // The grid is read only now, after the save dialog has closed, so the file holds the rows as
    // they are at this moment.
    if (!WriteAlbumCsv(path, GridRowTexts(*m_model), &why))
        m_desktop.messageBox(window(), kExportFailed.arg(QDir::toNativeSeparators(path), why), QString(),
                             MsgButtons::Ok);
}

} // namespace corvina::gui
