// The album grid: list rows and texts, sorting by header clicks, the name
// filter, the chosen albums after sorting and select-all, the preview
// layout, batching of appends, accessibility, and the model's consistency.

#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/albumgridview.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

using namespace corvina;
using namespace corvina::gui;

namespace {

// Builds one row for the tests below. The count text is padded with blanks to four characters, as
// in "   1", because counts are sorted as text; without the padding "5" would sort after "123".
// The cover URL carries the album index, so no two albums share one.
AlbumRow album(quint32 index, const QString& title, const QString& count = QStringLiteral("   1"),
               const QString& access = {})
{
    return AlbumRow{index, title, count, access, QStringLiteral("http://img.example/%1.jpg").arg(index)};
}

// Four albums whose texts sort differently in every column.
QList<AlbumRow> fourAlbums()
{
    // Ascending, the names give 0 3 2 1 and the counts give 2 0 3 1. Albums 0 and 3 both have an
    // empty remark, so that column holds a tie that shows whether sorting is stable. Several tests
    // hard-code these orders; changing a text here changes their expected lists.
    return {album(0, QStringLiteral("Travel"), QStringLiteral("  12")),
            album(1, QStringLiteral("风景"), QStringLiteral("未知"), QStringLiteral("私密相册")),
            album(2, QStringLiteral("apple"), QStringLiteral("   5"), QStringLiteral("加密相册")),
            album(3, QStringLiteral("Zoo"), QStringLiteral(" 123"))};
}

// Indices run from 0 but titles from 1: the album with index 6 is "相册7". The remarks stay empty
// and the counts are all "   1".
QList<AlbumRow> numberedAlbums(int n)
{
    QList<AlbumRow> rows;
    for (int i = 0; i < n; ++i)
        rows.append(album(quint32(i), QStringLiteral("相册%1").arg(i + 1)));
    return rows;
}

// Reads one album per row from column 0, so it suits list mode; in the preview it would see just
// the first of the six cells in a row.
QList<quint32> shownOrder(const AlbumGridModel& model)
{
    QList<quint32> order;
    for (int r = 0; r < model.rowCount(); ++r)
        order.append(model.index(r, 0).data(AlbumGridModel::AlbumIndexRole).toUInt());
    return order;
}

// Drops the cell numbers, which list-mode picks do not carry, so that a comparison shows the order
// alone.
QList<quint32> pickedIndices(const QList<SelectedAlbum>& picks)
{
    QList<quint32> indices;
    for (const SelectedAlbum& p : picks)
        indices.append(p.albumIndex);
    return indices;
}

// Sorts the way a user does, through the header, so the toggling of the direction is tested too.
// The view must be shown first, so that the sections have their final geometry.
void clickHeader(AlbumGridView& view, int column)
{
    QHeaderView* header = view.horizontalHeader();
    // Aims at the middle of the section: near a section's edge the header can take a press as the
    // start of a resize instead of a sort. The position is in viewport coordinates, hence the
    // click on the viewport below.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// Each slot builds its own model or view and keeps nothing in the class, so the tests do not
// depend on their order. A slot ending in _data supplies the rows for the slot of the same name,
// which then runs once per row.
class AlbumGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void modelStaysConsistent();
    void listRowsAndTexts();
    void listLayout();
    void burstOfAppendsIsOneInsertion();
    void sortByHeaderClick_data();
    void sortByHeaderClick();
    void localStatesShowSortAndOutliveAReset();
    void nameFilter_data();
    void nameFilter();
    void picksFollowTheShownOrder();
    void selectAllAndClear();
    void previewLayoutAndPicks();
    void thumbnails();
    void cellsAreAccessible();
};

void AlbumGridTest::modelStaysConsistent()
{
    AlbumGridModel model;
    // The tester listens to the model's signals and checks its structure after each change,
    // failing the test on a breach. That is why the steps below need hardly any comparisons:
    // running through them is the check.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.appendRows(fourAlbums());
    // Indices are shifted by 4, giving 4 to 12, so that they do not collide with the four albums
    // already in the model.
    for (const AlbumRow& r : numberedAlbums(9))
        model.appendRow(AlbumRow{r.albumIndex + 4, r.title, r.countText, r.accessText, r.coverUrl});
    // Single appends are queued; this lets them go in, so that the sorts below work on all 13
    // rows.
    QCoreApplication::processEvents();
    model.sort(1, Qt::DescendingOrder);
    model.sort(2);
    // Of the four albums appended again below, only "Zoo" contains "o", so that append runs with
    // rows being left out.
    model.setNameFilter(QStringLiteral("o"));
    model.clear();
    model.appendRows(fourAlbums());
    model.setNameFilter({});
    model.reset(AlbumGridMode::Preview);
    model.appendRows(numberedAlbums(4));
    model.appendRows(numberedAlbums(9).mid(4)); // fills the first row, then starts the second
    // With six cells to a row, album 7 is at row 1, column 1, a cell that exists by now, so the
    // model has a change to announce.
    model.setThumbnail(7, QImage(113, 120, QImage::Format_RGB32));
    model.sort(0); // no effect in preview mode
    model.clearThumbnails();
    model.reset(AlbumGridMode::List);
    QCOMPARE(model.rowCount(), 0);
}

void AlbumGridTest::listRowsAndTexts()
{
    AlbumGridModel model;
    model.appendRows(fourAlbums());
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 7);

    // The last two columns have no header text; the view hides them, as listLayout() checks.
    const QStringList headers = {QStringLiteral("序号"),
                                 QStringLiteral("名称"),
                                 QStringLiteral("数量"),
                                 QStringLiteral("备注"),
                                 QStringLiteral("本地"),
                                 QString(),
                                 QString()};
    for (int c = 0; c < 7; ++c)
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headers.at(c));

    // The number column shows the album index plus one in four digits: index 1 gives "0002".
    const QStringList second = {QStringLiteral("0002"),
                                QStringLiteral("风景"),
                                QStringLiteral("未知"),
                                QStringLiteral("私密相册"),
                                QString(),
                                QString(),
                                QString()};
    for (int c = 0; c < 7; ++c) {
        QCOMPARE(model.index(1, c).data().toString(), second.at(c));
        // The album index is available from every column, so code holding any cell of a row can
        // find its album.
        QCOMPARE(model.index(1, c).data(AlbumGridModel::AlbumIndexRole).toUInt(), 1u);
        QVERIFY(!(model.flags(model.index(1, c)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(1, c)) & Qt::ItemIsSelectable);
    }
    QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("0004"));
    QCOMPARE(model.index(3, 2).data().toString(), QStringLiteral(" 123"));
}

void AlbumGridTest::listLayout()
{
    AlbumGridView view;
    view.albumModel()->appendRows(fourAlbums());
    const int widths[] = {50, 575, 50, 100, 70}; // 序号 名称 数量 备注 as specified, 本地 after them
    for (int c = 0; c < 5; ++c) {
        QCOMPARE(view.columnWidth(c), widths[c]);
        QVERIFY(!view.isColumnHidden(c));
    }
    QVERIFY(view.isColumnHidden(5));
    QVERIFY(view.isColumnHidden(6));
    // The view is never shown here, so isVisible() is false for the view and its header alike.
    // isHidden() tells whether the header itself was hidden, which can be checked without a
    // window.
    QVERIFY(view.horizontalHeader()->isVisible() || !view.isVisible());
    QVERIFY(!view.horizontalHeader()->isHidden());
    QVERIFY(view.verticalHeader()->isHidden());
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view.editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(view.isSortingEnabled());
    // Both colour groups are checked because a view that loses the focus paints with the inactive
    // one; the chosen rows must look the same then.
    QCOMPARE(view.palette().color(QPalette::Inactive, QPalette::Highlight), QColor(199, 227, 227));
    QCOMPARE(view.palette().color(QPalette::Active, QPalette::Highlight), QColor(199, 227, 227));
    QCOMPARE(view.palette().color(QPalette::Active, QPalette::HighlightedText), QColor(Qt::black));
    QCOMPARE(view.palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
    // Setting the grid up does not sort the new rows.
    QCOMPARE(shownOrder(*view.albumModel()), (QList<quint32>{0, 1, 2, 3}));
}

void AlbumGridTest::burstOfAppendsIsOneInsertion()
{
    AlbumGridModel model;
    // Counts insertions, not rows: 500 single appends must reach the views as one signal, or a
    // long list would make them update 500 times.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (const AlbumRow& r : numberedAlbums(500))
        model.appendRow(r);
    QCOMPARE(model.rowCount(), 0); // queued until the event loop runs
    QCoreApplication::processEvents();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.rowCount(), 500);
    QCOMPARE(model.index(499, 0).data().toString(), QStringLiteral("0500"));

    // Rows queued before an appendRows keep their place ahead of it.
    model.appendRow(album(500, QStringLiteral("queued")));
    // appendRows() inserts at once but must first flush the queue; otherwise "direct" would land
    // in row 500 and "queued" after it.
    model.appendRows({album(501, QStringLiteral("direct"))});
    QCOMPARE(model.rowCount(), 502);
    QCOMPARE(model.index(500, 1).data().toString(), QStringLiteral("queued"));
    QCOMPARE(model.index(501, 1).data().toString(), QStringLiteral("direct"));

    // A grid set-up drops rows that were still queued.
    model.appendRow(album(502, QStringLiteral("late")));
    model.reset(AlbumGridMode::List);
    // Gives a flush that was already scheduled the chance to run after the reset; it must find
    // nothing left to insert.
    QCoreApplication::processEvents();
    QCOMPARE(model.rowCount(), 0);
}

void AlbumGridTest::sortByHeaderClick_data()
{
    // The columns to click, one after another, and the album indices then expected from top to
    // bottom.
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QList<quint32>>("order");
    // Texts compare as UTF-16 code units: capitals before small letters,
    // the count padding orders numbers, "未知" after every number.
    QTest::newRow("name") << QList<int>{1} << QList<quint32>{0, 3, 2, 1};
    QTest::newRow("name twice: descending") << QList<int>{1, 1} << QList<quint32>{1, 2, 3, 0};
    QTest::newRow("count") << QList<int>{2} << QList<quint32>{2, 0, 3, 1};
    QTest::newRow("count twice") << QList<int>{2, 2} << QList<quint32>{1, 3, 0, 2};
    // Albums 0 and 3 tie on the empty remark and stay as 0, 3, followed by 2 and then 1, since "加"
    // has a lower code unit than "私".
    QTest::newRow("remark keeps ties in order") << QList<int>{3} << QList<quint32>{0, 3, 2, 1};
    // Descending is not the ascending list read backwards: the tied pair still comes as 0, 3. A
    // plain reversal would give 1 2 3 0.
    QTest::newRow("remark twice") << QList<int>{3, 3} << QList<quint32>{1, 2, 0, 3};
    QTest::newRow("number restores the list order") << QList<int>{1, 0} << QList<quint32>{0, 1, 2, 3};
    // The first click on the number column must sort ascending for the second to reverse it, so a
    // fresh grid may not already count as sorted by that column.
    QTest::newRow("number twice") << QList<int>{0, 0} << QList<quint32>{3, 2, 1, 0};
    // Two clicks leave the name column descending; that direction must not carry over to the count
    // column.
    QTest::newRow("a new column starts ascending") << QList<int>{1, 1, 2} << QList<quint32>{2, 0, 3, 1};
}

void AlbumGridTest::sortByHeaderClick()
{
    QFETCH(QList<int>, clicks);
    QFETCH(QList<quint32>, order);

    AlbumGridView view;
    view.resize(900, 300);
    view.albumModel()->appendRows(fourAlbums());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    for (int column : clicks)
        clickHeader(view, column);

    const AlbumGridModel& model = *view.albumModel();
    QCOMPARE(shownOrder(model), order);
    // Every row keeps the number it was given.
    for (int r = 0; r < model.rowCount(); ++r) {
        // Sorting moves the numbers along with their albums instead of renumbering the rows: album
        // 3 reads "0004" wherever it stands.
        QCOMPARE(model.index(r, 0).data().toString(),
                 QString::asprintf("%04u", model.index(r, 0).data(AlbumGridModel::AlbumIndexRole).toUInt() + 1));
    }
}

void AlbumGridTest::localStatesShowSortAndOutliveAReset()
{
    AlbumGridView view;
    view.resize(900, 300);
    AlbumGridModel& model = *view.albumModel();
    model.appendRows(fourAlbums());
    // Album 0 never downloaded; 1 missing 2; 2 complete; 3 new 1.
    const qint64 complete = qint64{1} << 32;
    // The sort key holds a rank in the upper 32 bits and a count in the lower ones, so the rank
    // decides first: complete (1) before new (2) before missing (3), whatever the counts. The
    // count only orders albums of equal rank.
    const qint64 added = (qint64{2} << 32) + 1;
    const qint64 missing = (qint64{3} << 32) + 2;
    // The outer key is the album index. Album 0 is left out on purpose, to show how an album
    // without a state is displayed and sorted.
    model.setLocalStates({{1, {1, QStringLiteral("缺2张"), QStringLiteral("已保存3张\n下载失败2张"), missing}},
                          {2, {2, QStringLiteral("完整"), QStringLiteral("已保存5张"), complete}},
                          {3, {3, QStringLiteral("新增1张"), QStringLiteral("已保存1张\n相册新增1张"), added}}});
    QCOMPARE(model.index(0, albumgrid::kLocalColumn).data().toString(), QString());
    QCOMPARE(model.index(1, albumgrid::kLocalColumn).data().toString(), QStringLiteral("缺2张"));
    QCOMPARE(model.index(1, albumgrid::kLocalColumn).data(Qt::ToolTipRole).toString(),
             QStringLiteral("已保存3张\n下载失败2张"));
    // Without a state the tooltip is an invalid variant, not an empty text.
    QVERIFY(!model.index(0, albumgrid::kLocalColumn).data(Qt::ToolTipRole).isValid());

    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The first click sorts ascending: album 0, having no state, comes before rank 1 (album 2),
    // rank 2 (album 3) and rank 3 (album 1). The second click reverses this.
    clickHeader(view, albumgrid::kLocalColumn);
    QCOMPARE(shownOrder(model), (QList<quint32>{0, 2, 3, 1}));
    clickHeader(view, albumgrid::kLocalColumn);
    QCOMPARE(shownOrder(model), (QList<quint32>{1, 3, 2, 0}));

    // A refill of the same albums (filter, mode switch) keeps them.
    model.reset(AlbumGridMode::List);
    model.appendRows(fourAlbums());
    QCOMPARE(model.index(2, albumgrid::kLocalColumn).data().toString(), QStringLiteral("完整"));
    // The given set replaces the old one, so an empty set clears the texts of rows already shown,
    // with no refill.
    model.setLocalStates({});
    QCOMPARE(model.index(2, albumgrid::kLocalColumn).data().toString(), QString());
}

void AlbumGridTest::nameFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty shows all") << QString() << QStringList{"ABC photos", "my abc", "abc", "x"};
    QTest::newRow("case-sensitive") << QStringLiteral("abc") << QStringList{"my abc", "abc"};
    QTest::newRow("one character") << QStringLiteral("x") << QStringList{"x"};
    QTest::newRow("no match") << QStringLiteral("zzz") << QStringList{};
}

void AlbumGridTest::nameFilter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    const QList<AlbumRow> rows = {album(0, "ABC photos"), album(1, "my abc"), album(2, "abc"), album(3, "x")};

    AlbumGridModel model;
    // Leaves two rows for clear() to remove, so the check below also shows that numbering starts
    // again at 0001.
    model.appendRows(rows.mid(0, 2));
    model.clear(); // the filter refill: header only, then the albums again
    model.setNameFilter(filter);
    // One album goes in directly and the rest through the queue, so that both ways in are checked
    // against the filter.
    model.appendRows(rows.mid(0, 1));
    for (const AlbumRow& r : rows.mid(1))
        model.appendRow(r);
    model.flushPending();
    // The filter acts on rows as they are added. Lifting it here must not bring back the albums
    // left out, so the count below still matches the filtered list.
    model.setNameFilter({});

    QCOMPARE(model.rowCount(), shown.size());
    for (int r = 0; r < shown.size(); ++r) {
        QCOMPARE(model.index(r, 1).data().toString(), shown.at(r));
        // With "abc", albums 1 and 2 are shown as 0001 and 0002: the number follows the place in
        // the filtered list, not the album index.
        QCOMPARE(model.index(r, 0).data().toString(), QString::asprintf("%04d", r + 1)); // numbered afresh
    }

    // The preview shows every album whatever the filter.
    model.setNameFilter(filter);
    model.reset(AlbumGridMode::Preview);
    model.appendRows(rows);
    QCOMPARE(model.albumCount(), 4);
}

void AlbumGridTest::picksFollowTheShownOrder()
{
    AlbumGridView view;
    AlbumGridModel& model = *view.albumModel();
    model.appendRows(fourAlbums());
    model.sort(1, Qt::AscendingOrder); // 0 3 2 1

    // Rows picked in any order come back top to bottom as shown.
    QItemSelectionModel* sel = view.selectionModel();
    // Rows 3, 1 and 0 are picked in that order, which are albums 1, 3 and 0; read from the top
    // they are 0, 3, 1.
    sel->select(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(model.index(1, 2), QItemSelectionModel::Select); // one cell is enough
    sel->select(model.index(0, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QList<SelectedAlbum> picks = view.selectedAlbums();
    QCOMPARE(pickedIndices(picks), (QList<quint32>{0, 3, 1}));
    // In list mode a pick has no preview cell, which -1 marks.
    for (const SelectedAlbum& p : picks)
        QCOMPARE(p.cellNumber, -1);

    // The selection stays with its albums when the grid is sorted again.
    model.sort(2, Qt::AscendingOrder); // 2 0 3 1
    // The selection model holds persistent indexes, so a sort has to move them with their rows. If
    // it did not, the same row positions would stay selected and name other albums.
    QCOMPARE(pickedIndices(view.selectedAlbums()), (QList<quint32>{0, 3, 1}));
    model.sort(2, Qt::DescendingOrder); // 1 3 0 2
    QCOMPARE(pickedIndices(view.selectedAlbums()), (QList<quint32>{1, 3, 0}));
}

void AlbumGridTest::selectAllAndClear()
{
    AlbumGridView view;
    AlbumGridModel& model = *view.albumModel();
    model.appendRows(fourAlbums());
    model.sort(2, Qt::DescendingOrder);                  // 1 3 0 2
    // Its count "   1" is the smallest, so last place also fits the descending order.
    model.appendRow(album(4, QStringLiteral("queued"))); // still queued: select-all adds it first
    view.selectAllAlbums();
    QCOMPARE(pickedIndices(view.selectedAlbums()), (QList<quint32>{1, 3, 0, 2, 4}));

    // The current cell is separate from the selection, so clearing has to drop both; the two
    // checks below cover one each.
    view.setCurrentIndex(model.index(2, 1));
    view.clearAlbumSelection();
    QVERIFY(view.selectedAlbums().isEmpty());
    QVERIFY(!view.currentIndex().isValid());

    // A grid set-up leaves nothing selected.
    view.selectAllAlbums();
    model.reset(AlbumGridMode::List);
    model.appendRows(fourAlbums());
    QVERIFY(view.selectedAlbums().isEmpty());
}

void AlbumGridTest::previewLayoutAndPicks()
{
    AlbumGridView view;
    AlbumGridModel& model = *view.albumModel();
    model.appendRows(fourAlbums());
    // If the sort carried over, the cells would not follow the order in which the albums are
    // appended, and the texts checked below would differ.
    model.sort(1); // a list sort leaves no trace in the preview
    model.reset(AlbumGridMode::Preview);
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.rowCount(), 0);

    for (const AlbumRow& r : numberedAlbums(13))
        model.appendRow(r);
    model.flushPending();
    // Thirteen albums at six to a row make 6 + 6 + 1, hence three rows.
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(view.horizontalHeader()->isHidden());
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectItems);
    QVERIFY(!view.isSortingEnabled());
    for (int c = 0; c < 6; ++c)
        QCOMPARE(view.columnWidth(c), 129);
    for (int r = 0; r < 3; ++r)
        QCOMPARE(view.rowHeight(r), 130);

    // Album 6 starts the second row; the 13th cell is alone in the third.
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("7.相册7"));
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("13.相册13"));
    QCOMPARE(model.index(2, 0).data(AlbumGridModel::AlbumIndexRole).toUInt(), 12u);
    // The five cells after the last album exist in the model but have no flags, so they can be
    // neither selected nor used.
    for (int c = 1; c < 6; ++c) {
        QVERIFY(model.index(2, c).data().toString().isEmpty());
        QCOMPARE(model.flags(model.index(2, c)), Qt::NoItemFlags);
    }

    // Cells come back row by row, column by column, with their numbers.
    QItemSelectionModel* sel = view.selectionModel();
    sel->select(model.index(2, 0), QItemSelectionModel::Select);
    sel->select(model.index(0, 3), QItemSelectionModel::Select);
    sel->select(model.index(1, 1), QItemSelectionModel::Select);
    // A cell's number is row times 6 plus column: row 1, column 1 gives 7. It equals the album
    // index here because the albums were appended in order from 0.
    QCOMPARE(view.selectedAlbums(), (QList<SelectedAlbum>{{3, 3}, {7, 7}, {12, 12}}));

    // Select-all gives the 13 albums and never an empty cell.
    view.selectAllAlbums();
    const QList<SelectedAlbum> all = view.selectedAlbums();
    QCOMPARE(all.size(), 13);
    QCOMPARE(all.last(), (SelectedAlbum{12, 12}));
}

void AlbumGridTest::thumbnails()
{
    AlbumGridModel model;
    model.reset(AlbumGridMode::Preview);
    model.appendRows(numberedAlbums(8));
    // Created after the rows are in, so that it records the thumbnail's signal alone.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QImage cover(113, 120, QImage::Format_RGB32);
    cover.fill(Qt::darkCyan);
    model.setThumbnail(7, cover);
    QCOMPARE(changed.count(), 1);
    // Only the one cell is announced, 7 being 1 * 6 + 1, so the view need not repaint the others.
    QCOMPARE(changed.first().at(0).toModelIndex(), model.index(1, 1));
    QCOMPARE(model.index(1, 1).data(Qt::DecorationRole).value<QPixmap>().size(), QSize(113, 120));
    QVERIFY(model.index(0, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());

    // Thumbnails outlive a switch of mode, not clearThumbnails().
    model.reset(AlbumGridMode::List);
    // The rows are gone after a reset and are appended again; the picture returns because it is
    // kept by album, not by cell.
    model.reset(AlbumGridMode::Preview);
    model.appendRows(numberedAlbums(8));
    QVERIFY(!model.index(1, 1).data(Qt::DecorationRole).value<QPixmap>().isNull());
    model.clearThumbnails();
    QVERIFY(model.index(1, 1).data(Qt::DecorationRole).value<QPixmap>().isNull());
}

void AlbumGridTest::cellsAreAccessible()
{
    AlbumGridView view;
    view.albumModel()->appendRows(fourAlbums());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Qt's accessibility cache owns this interface and the cells reached through it, so the test
    // deletes none of them.
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(grid);
    QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("相册列表"));
    QAccessibleTableInterface* table = grid->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 4);
    QAccessibleInterface* cell = table->cellAt(1, 1);
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("风景"));
    // Screen readers get the column's name from the same header text that the grid shows.
    QCOMPARE(table->columnDescription(1), QStringLiteral("名称"));
}

// Supplies main() with the application object that the views need. The moc output is included
// below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(AlbumGridTest)
#include "albumgrid_test.moc"
