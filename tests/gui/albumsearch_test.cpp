// The search window "相册搜索" over a grid of known rows: the next and
// previous row with the wrap, the two match options, the row number
// column, the empty keyword, the found row at the top, and the grid's
// selection mode while the window is shown.

#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/albumgridview.h"
#include "gui/desktop.h"
#include "gui/dialogs/albumsearchdialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>

using namespace corvina;
using namespace corvina::gui;

namespace {

class FakeDesktop final : public Desktop {
public:
    QStringList boxes;
    Answer messageBox(QWidget*, const QString& text, const QString&, MsgButtons) override
    {
        boxes << text;
        return Answer::Ok;
    }
};

// Grid rows 1..5 (row 0 is the header): numbers 0001..0005.
const QStringList kTitles = {QStringLiteral("ABCdef"), QStringLiteral("xyz"), QStringLiteral("abc"),
                             QStringLiteral("other"), QStringLiteral("abcabc")};

} // namespace

// init() builds a fresh owner, grid and search window, fills the grid and opens the search on it;
// a test then selects a row, sets the options and presses a button or calls findNext(). The result
// is read back from the grid's selection, which is also where the next search starts. Row numbers
// in the tests count the header, so they are one higher than the model's rows.
class AlbumSearchTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_owner, so it is destroyed after the widgets; the search window is
    // constructed with a reference to it.
    FakeDesktop m_desktop;
    // Holds the widget the grid and the search window are built on. Those two are never deleted by
    // themselves: cleanup() resets this pointer, and the raw pointers below must not be used again
    // until the next init().
    std::unique_ptr<QWidget> m_owner;
    AlbumGridView* m_grid = nullptr;
    AlbumSearchDialog* m_search = nullptr;

    // Appends to what the model already holds, so a test that wants other rows must reset the
    // model first. No row number is passed in; the identifiers just count from 0.
    void fill(const QStringList& titles)
    {
        QList<AlbumRow> rows;
        for (int i = 0; i < titles.size(); ++i)
            rows.append(AlbumRow{quint32(i), titles[i], QStringLiteral("   1"), QString(), QString()});
        m_grid->albumModel()->appendRows(rows);
    }
    // The selected grid rows (header counted), top down.
    QList<int> selectedGridRows() const
    {
        QList<int> rows;
        // selectedRows() promises no order, hence the sort below. Adding 1 counts the header:
        // model row 2 is reported as 3.
        for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
            rows.append(index.row() + 1);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Takes a row counted with the header, so 3 selects model row 2. Zero or a negative number
    // leaves nothing selected, which is how -1 in the data table works.
    void selectGridRow(int row)
    {
        m_grid->selectionModel()->clearSelection();
        if (row > 0)
            m_grid->selectRow(row - 1);
    }
    // The keyword goes in untrimmed, because trimming is part of what the tests check. The casts
    // yield null if a control changes its type, and the calls on them would then crash the test.
    void setOptions(const QString& keyword, bool matchCase, bool wholeCell)
    {
        qobject_cast<QLineEdit*>(m_search->control(AlbumSearchDialog::kKeyword))->setText(keyword);
        qobject_cast<QCheckBox*>(m_search->control(AlbumSearchDialog::kMatchCase))->setChecked(matchCase);
        qobject_cast<QCheckBox*>(m_search->control(AlbumSearchDialog::kWholeCell))->setChecked(wholeCell);
    }

private Q_SLOTS:
    // Runs before each data row too, so no row sees a selection or an option left by the one
    // before it.
    void init()
    {
        m_desktop.boxes.clear();
        m_owner = std::make_unique<QWidget>();
        m_owner->resize(800, 300);
        m_grid = new AlbumGridView(m_owner.get());
        m_grid->resize(780, 280);
        // Shown after the grid was made: a child added to a parent that is already visible stays
        // hidden until it is shown itself.
        m_owner->show();
        m_search = new AlbumSearchDialog(m_desktop, m_owner.get());
        fill(kTitles);
        // From here on the grid is in single selection mode, so every test starts with the window
        // open and attached.
        m_search->openSearch(*m_grid);
    }
    void cleanup() { m_owner.reset(); }

    void findsTheRow_data()
    {
        // The starting point: a search looks at the rows after or before this one, and the row
        // itself comes last.
        QTest::addColumn<int>("selected"); // grid row, -1 for none
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeCell");
        QTest::addColumn<int>("found"); // the selected grid row afterwards, -1 for none

        QTest::newRow("next, nothing selected: first match below the header")
            << -1 << "abc" << true << false << false << 1;
        QTest::newRow("previous, nothing selected: last match") << -1 << "abc" << false << false << false << 5;
        QTest::newRow("next walks down") << 1 << "abc" << true << false << false << 3;
        QTest::newRow("next from the last match wraps to the top") << 5 << "abc" << true << false << false << 1;
        QTest::newRow("previous walks up") << 5 << "abc" << false << false << false << 3;
        QTest::newRow("previous from the first match wraps to the bottom")
            << 1 << "abc" << false << false << false << 5;
        QTest::newRow("keyword trimmed") << -1 << "  xyz  " << true << false << false << 2;
        QTest::newRow("case ignored: abc finds ABCdef") << 2 << "abc" << true << false << false << 3;
        QTest::newRow("case matched: abc skips ABCdef") << -1 << "abc" << true << true << false << 3;
        QTest::newRow("upper-case keyword, case ignored") << -1 << "ABC" << true << false << false << 1;
        // Row 1 is the only one with ABC in upper case, so the search goes round the whole grid
        // and comes back to where it began.
        QTest::newRow("upper-case keyword, case matched") << 1 << "ABC" << true << true << false << 1;
        QTest::newRow("whole cell: only the cell that is abc") << -1 << "abc" << true << false << true << 3;
        QTest::newRow("whole cell, case ignored: ABC equals abc") << 3 << "ABC" << true << false << true << 3;
        // The expected 2 is the starting row left as it was, not a match.
        QTest::newRow("whole cell, case matched: ABC equals nothing") << 2 << "ABC" << true << true << true << 2;
        // No title contains 0004, so this row can pass only if the number column is searched as
        // well.
        QTest::newRow("the row number column") << -1 << "0004" << true << false << false << 4;
        QTest::newRow("whole cell compares the trimmed keyword") << -1 << "  abc " << true << false << true << 3;
        QTest::newRow("no match keeps the selection") << 2 << "zzz" << true << false << false << 2;
        QTest::newRow("no match and nothing selected") << -1 << "zzz" << false << false << false << -1;
    }
    // Selects before searching because the selection is the starting point, then clicks the real
    // button, so the button's connection is tested along with the search.
    void findsTheRow()
    {
        QFETCH(int, selected);
        QFETCH(QString, keyword);
        QFETCH(bool, forward);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeCell);
        QFETCH(int, found);
        selectGridRow(selected);
        setOptions(keyword, matchCase, wholeCell);
        QTest::mouseClick(m_search->control(forward ? AlbumSearchDialog::kNextOrFilter : AlbumSearchDialog::kPrevious),
                          Qt::LeftButton);
        // Compares the complete list, so a search that added its match to the old selection would
        // fail here.
        QCOMPARE(selectedGridRows(), found < 0 ? QList<int>{} : QList<int>{found});
        // Holds for the rows without a match too: an unsuccessful search is silent.
        QVERIFY(m_desktop.boxes.isEmpty());
    }

    // Each call starts from the row the previous call selected. Three matches and four calls give
    // 1, 3, 5 and then 1 again after the wrap.
    void nextWalksThroughEveryMatchAndStartsAgain()
    {
        setOptions(QStringLiteral("abc"), false, false);
        QList<int> walk;
        for (int i = 0; i < 4; ++i) {
            m_search->findNext();
            walk += selectedGridRows();
        }
        QCOMPARE(walk, (QList<int>{1, 3, 5, 1}));
    }

    // Three blanks trim to nothing, so both directions show the message, one box per call, and row
    // 2 stays selected.
    void emptyKeywordIsRefused()
    {
        selectGridRow(2);
        setOptions(QStringLiteral("   "), false, false);
        m_search->findNext();
        m_search->findPrevious();
        QCOMPARE(m_desktop.boxes, (QStringList{QStringLiteral("关键字不能为空"), QStringLiteral("关键字不能为空")}));
        QCOMPARE(selectedGridRows(), QList<int>{2});
    }

    void foundRowBecomesTheFirstShown()
    {
        QStringList many;
        for (int i = 0; i < 200; ++i)
            many << QStringLiteral("album %1").arg(i);
        // Removes the five rows from init(); otherwise the new ones would be appended after them
        // and "album 120" would not be in row 121.
        m_grid->albumModel()->reset(AlbumGridMode::List);
        fill(many);
        setOptions(QStringLiteral("album 120"), false, true);
        m_search->findNext();
        QCOMPARE(selectedGridRows(), QList<int>{121});
        // rowAt() counts from 0 without the header, so grid row 121 is 120 here. The comparison is
        // retried while events run, as the scrolling need not be finished when findNext() returns.
        QTRY_COMPARE(m_grid->rowAt(0), 120);
        // The one selected row, and a click selects one row only while the window is shown.
        QCOMPARE(m_grid->selectionMode(), QAbstractItemView::SingleSelection);
        QTest::mouseClick(m_search->control(AlbumSearchDialog::kClose), Qt::LeftButton);
        QVERIFY(!m_search->isVisible());
        QCOMPARE(m_grid->selectionMode(), QAbstractItemView::ExtendedSelection);
        // The same window serves the next search.
        m_search->openSearch(*m_grid);
        QVERIFY(m_search->isVisible());
        QCOMPARE(m_grid->selectionMode(), QAbstractItemView::SingleSelection);
    }

    // The filter dialog is a second object of the same class, given no grid; its shared button
    // accepts the dialog instead of searching, and the caller reads the trimmed keyword
    // afterwards.
    void searchAndFilterModesShowTheirControls()
    {
        QVERIFY(m_search->control(AlbumSearchDialog::kPrevious)->isVisible());
        QCOMPARE(qobject_cast<QAbstractButton*>(m_search->control(AlbumSearchDialog::kNextOrFilter))->text(),
                 QStringLiteral("下一个"));
        AlbumSearchDialog filter(m_desktop);
        filter.setFilterMode();
        // Must come before the checks: isVisible() is false for every child of a window not yet
        // shown, so they would pass without proving anything.
        filter.show();
        QVERIFY(!filter.control(AlbumSearchDialog::kPrevious)->isVisible());
        QVERIFY(!filter.control(AlbumSearchDialog::kMatchCase)->isVisible());
        QVERIFY(!filter.control(AlbumSearchDialog::kWholeCell)->isVisible());
        QCOMPARE(qobject_cast<QAbstractButton*>(filter.control(AlbumSearchDialog::kNextOrFilter))->text(),
                 QStringLiteral("筛选"));
        qobject_cast<QLineEdit*>(filter.control(AlbumSearchDialog::kKeyword))->setText(QStringLiteral(" 春 "));
        QTest::mouseClick(filter.control(AlbumSearchDialog::kNextOrFilter), Qt::LeftButton);
        QCOMPARE(filter.result(), int(QDialog::Accepted));
        QCOMPARE(filter.keyword(), QStringLiteral("春"));
    }

    void draggedByAFreeSpot()
    {
        const QPoint before = m_search->pos();
        const QPoint spot(4, m_search->height() - 4); // inside the frame, on no control
        QVERIFY(!m_search->childAt(spot) || !m_search->childAt(spot)->inherits("QAbstractButton"));
        QTest::mousePress(m_search, Qt::LeftButton, {}, spot);
        // Built by hand so that the event carries the held left button and a global position. The
        // pointer travels 30 right and 20 down, and the window must move by exactly that.
        QMouseEvent move(QEvent::MouseMove, QPointF(spot + QPoint(30, 20)),
                         QPointF(m_search->mapToGlobal(spot + QPoint(30, 20))), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(m_search, &move);
        QTest::mouseRelease(m_search, Qt::LeftButton, {}, spot + QPoint(30, 20));
        QCOMPARE(m_search->pos(), before + QPoint(30, 20));
    }
};

QTEST_MAIN(AlbumSearchTest)
#include "albumsearch_test.moc"
