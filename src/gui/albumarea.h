#pragma once

// The album area of the main window: the group "相册列表" with the links
// "导出", "筛选" and "查找" and the check boxes "预览图" and "全选" on its
// top edge, the album grid inside, and the search window of "查找". It
// owns the grid's model. Selecting, searching and exporting happen here;
// what needs the runs (the preview mode, a filtered refill) goes out as a
// signal to the window, which owns them.
//
// UI thread only. The runs' grid events reach it through the window's
// event queue (startOver, addAlbum, refresh, ...).

#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgroupbox.h"

#include <QHash>
#include <QList>
#include <QPointer>

class QAbstractButton;
class QCheckBox;
class QImage;

namespace corvina::gui {

class AlbumGridView;
class AlbumSearchDialog;
class Desktop;
class LinkLabel;

class AlbumArea final : public AlbumGroupBox {
    Q_OBJECT
public:
    // desktop: the export's save dialog and message boxes, the search
    // window's message box.
    explicit AlbumArea(Desktop& desktop, QWidget* parent = nullptr);
    ~AlbumArea() override;

    AlbumGridModel& model() const { return *m_model; }
    AlbumGridView& view() const { return *m_view; }
    // The search window of "查找", once it was opened; null before.
    AlbumSearchDialog* searchWindow() const;
    // The albums picked in the grid, in grid order.
    QList<SelectedAlbum> selectedAlbums() const;

    // The controls whose state follows the runs (RunPresenter sets them).
    QList<QWidget*> rateLinks() const { return m_rateLinks; }
    QWidget* exportLink() const;
    QWidget* filterLink() const;
    QWidget* findLink() const;
    QAbstractButton* previewBox() const;
    QAbstractButton* selectAllBox() const;
    // The area's controls in keyboard order: the links, the boxes, the grid.
    QList<QWidget*> keyboardPath() const;

    // --- What the runs report ------------------------------------------------
    // An empty grid in mode; in the list mode only titles holding
    // nameFilter are shown (empty: all). "全选" is cleared.
    void startOver(AlbumGridMode mode, const QString& nameFilter);
    void addAlbum(const AlbumRow& row);
    // The ledger's states of the listed albums (column "本地"), replacing
    // those shown before.
    void setLocalStates(QHash<quint32, AlbumLocalState> states);
    // Rows fitted to their content and the whole grid repainted.
    void refresh();
    void clearThumbnails();
    void setThumbnail(quint32 albumIndex, const QImage& thumbnail);
    void addThumbnails(const QList<CompactCover>& covers);
    // The album rows go, the header stays (before a refill).
    void clearAlbums();

    // "预览图" shows checked; the window puts it back when a fill could
    // not be interrupted.
    void setPreviewChecked(bool checked);
    void hideSearchWindow();

Q_SIGNALS:
    // "预览图" was clicked; checked is the box's state after the click.
    void previewClicked(bool checked);
    // The filter window was accepted with this keyword.
    void filterChosen(const QString& keyword);

private:
    void onSelectAll(bool checked);
    void onFindLink();
    void onFilterLink();
    void onExportLink();

    Desktop& m_desktop;
    QList<QWidget*> m_rateLinks; // kept for their control numbers; never shown
    LinkLabel* m_exportLink = nullptr;
    LinkLabel* m_filterLink = nullptr;
    LinkLabel* m_findLink = nullptr;
    QCheckBox* m_preview = nullptr;
    QCheckBox* m_selectAll = nullptr;
    AlbumGridView* m_view = nullptr;
    AlbumGridModel* m_model = nullptr;
    QPointer<AlbumSearchDialog> m_search; // a child of the main window once opened
};

} // namespace corvina::gui
