// The window's preview mode, filter and export against the stand-in: the
// member "thirteen" (13 albums; the cover of 封面05 resets the connection,
// that of 封面09 is no picture) listed, then switched to cover thumbnails,
// stopped, filtered and exported.

#include "gui/albumarea.h"
#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/albumgridview.h"
#include "gui/controls.h"
#include "gui/desktop.h"
#include "gui/dialogs/albumsearchdialog.h"
#include "gui/historycombobox.h"
#include "gui/mainwindow.h"
#include "net/cookiejar.h"
#include "state/services.h"
#include "support/gui/recordingdesktop.h"
#include "support/gui/windowactions.h"
#include "support/gui/windowfixture.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace corvina;
using namespace corvina::gui;

namespace {

using FakeDesktop = test::RecordingDesktop;

// Answers the next modal filter window with a keyword ("筛选"), or closes
// it ("×") when keyword is null.
void AnswerFilter(const QString& keyword)
{
    QTimer::singleShot(0, [keyword] {
        auto* filter = qobject_cast<AlbumSearchDialog*>(QApplication::activeModalWidget());
        QVERIFY(filter);
        QCOMPARE(filter->mode(), AlbumSearchDialog::Mode::Filter);
        if (keyword.isNull()) {
            QTest::mouseClick(filter->control(AlbumSearchDialog::kClose), Qt::LeftButton);
            return;
        }
        qobject_cast<QLineEdit*>(filter->control(AlbumSearchDialog::kKeyword))->setText(keyword);
        QTest::mouseClick(filter->control(AlbumSearchDialog::kNextOrFilter), Qt::LeftButton);
    });
}

QStringList CoverRequests(const QByteArray& log)
{
    QStringList covers;
    for (const QByteArray& line : log.split('\n')) {
        const int at = line.indexOf("/covers/");
        if (at >= 0)
            covers << QString::fromUtf8(line.mid(at + 8, line.indexOf(".jpg", at) - at - 8));
    }
    // libcurl itself sends a request again once when a reused connection
    // was reset under it.
    covers.removeDuplicates();
    covers.sort();
    return covers;
}

} // namespace

class AlbumPreviewTest : public QObject {
    Q_OBJECT

private:
    test::WindowFixture m_fx;
    FakeDesktop* m_desktop = nullptr;

    MainWindow& openAndList()
    {
        auto desktop = std::make_unique<FakeDesktop>();
        m_desktop = desktop.get();
        MainWindow& w = m_fx.open(std::move(desktop));
        w.findChild<HistoryComboBox*>(QStringLiteral("c1001"))->setEditText(m_fx.photo(QStringLiteral("/thirteen")));
        test::Press(w, ctl::kListButton);
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning(), 20000);
            QTRY_COMPARE(w.albumArea().model().rowCount(), 13);
        }();
        return w;
    }
    QAbstractButton* previewBox(MainWindow& w) { return qobject_cast<QAbstractButton*>(w.control(ctl::kPreview)); }
    // Clicks "预览图" and waits for the fill it starts.
    void switchMode(MainWindow& w)
    {
        QTest::mouseClick(previewBox(w), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isPreviewRunning(), 20000);
        QCoreApplication::processEvents();
        w.albumArea().model().flushPending();
    }
    QStringList column(MainWindow& w, int c)
    {
        QStringList texts;
        for (int r = 0; r < w.albumArea().model().rowCount(); ++r)
            texts << w.albumArea().model().cellText(r, c);
        return texts;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_fx.startServer()); }
    void init() { m_fx.setUp(); }
    void cleanup() { m_fx.tearDown(); }

    void aListRunInPreviewModeShowsCovers()
    {
        MainWindow& w = openAndList();
        switchMode(w);
        // A new list run while the preview is shown: its cells get covers,
        // in the cells the run showed; they are not emptied and shown again,
        // so a cell picked before the covers came stays picked.
        m_fx.server().setLatency(150);
        QSignalSpy resets(&w.albumArea().model(), &QAbstractItemModel::modelReset);
        test::Press(w, ctl::kListButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(w.albumArea().model().rowCount(), 3, 20000);
        QCOMPARE(resets.size(), 1); // the run's own
        w.albumArea().view().selectionModel()->select(w.albumArea().model().index(2, 0), QItemSelectionModel::Select);
        QTRY_VERIFY_WITH_TIMEOUT(w.isPreviewRunning(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isPreviewRunning(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w.albumArea().model().hasThumbnail(0) && w.albumArea().model().hasThumbnail(12),
                                 20000);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(w.albumArea().model().rowCount(), 3);
        QCOMPARE(w.albumArea().model().cellText(2, 0).left(3), QStringLiteral("13."));
        QCOMPARE(w.albumArea().view().selectedAlbums(), (QList<SelectedAlbum>{SelectedAlbum{12, 12}}));

        // "预览图" while such covers arrive switches to the list at once,
        // without the stop question of a mode change.
        m_fx.server().setLatency(400);
        test::Press(w, ctl::kListButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w.isPreviewRunning(), 5000);
        QTest::mouseClick(previewBox(w), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(w.albumArea().model().mode(), AlbumGridMode::List, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isPreviewRunning(), 5000);
        QVERIFY(m_desktop->boxes.isEmpty());
        QVERIFY(!previewBox(w)->isChecked());
        QTRY_COMPARE(w.albumArea().model().rowCount(), 13);
    }

    void thirteenAlbumsMakeRowsOfSixSixAndOne()
    {
        MainWindow& w = openAndList();
        switchMode(w);
        const AlbumGridModel& model = w.albumArea().model();
        QCOMPARE(model.mode(), AlbumGridMode::Preview);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 6);
        QCOMPARE(model.cellText(0, 0), QStringLiteral("1.封面01"));
        QCOMPARE(model.cellText(1, 0), QStringLiteral("7.封面07"));
        QVERIFY(model.cellText(2, 0).startsWith(QStringLiteral("13.")));
        QVERIFY(model.flags(model.index(2, 0)) & Qt::ItemIsSelectable);
        QCOMPARE(model.flags(model.index(2, 1)), Qt::NoItemFlags);
        QCOMPARE(w.albumArea().view().columnWidth(5), 129);
        QCOMPARE(w.albumArea().view().rowHeight(2), 130);
        QVERIFY(w.albumArea().view().horizontalHeader()->isHidden());

        // Every cover but the two that fail is a 113 x 120 thumbnail; those
        // two cells keep their text without a picture. The run ends when the
        // last cover is fetched; its thumbnail comes from the decoder's
        // threads a little later.
        const auto thumbnails = [&model] {
            int count = 0;
            for (quint32 album = 0; album < 13; ++album)
                count += model.hasThumbnail(album) ? 1 : 0;
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(thumbnails(), 11, 5000);
        for (quint32 album = 0; album < 13; ++album)
            QCOMPARE(model.hasThumbnail(album), album != 4 && album != 8);
        const auto picture = model.data(model.index(0, 0), Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(picture.size(), QSize(113, 120));
        QVERIFY(model.data(model.index(0, 4), Qt::DecorationRole).value<QPixmap>().isNull());
        QCOMPARE(model.cellText(0, 4), QStringLiteral("5.封面05"));
        QVERIFY(QFile::exists(m_fx.app() + QStringLiteral("tmp/0.jpg")));
        QVERIFY(QFile::exists(m_fx.app() + QStringLiteral("tmp/12.jpg")));

        // The links of the list mode are off.
        QVERIFY(!w.control(ctl::kFilterLink)->isEnabled());
        QVERIFY(!w.control(ctl::kFindLink)->isEnabled());
        QVERIFY(w.control(ctl::kExportLink)->isEnabled());

        // Cells picked read back row by row, column by column.
        QItemSelectionModel* selection = w.albumArea().view().selectionModel();
        selection->select(model.index(2, 0), QItemSelectionModel::Select);
        selection->select(model.index(0, 5), QItemSelectionModel::Select);
        selection->select(model.index(0, 1), QItemSelectionModel::Select);
        QCOMPARE(w.albumArea().view().selectedAlbums(),
                 (QList<SelectedAlbum>{SelectedAlbum{1, 1}, SelectedAlbum{5, 5}, SelectedAlbum{12, 12}}));
    }

    void aSecondPreviewFetchesOnlyTheCoversThatFailed()
    {
        MainWindow& w = openAndList();
        m_fx.server().clearLog();
        switchMode(w);
        QCOMPARE(CoverRequests(m_fx.server().requestLog()).size(), 13);

        switchMode(w); // back to the list: every album, numbered, links on
        QCOMPARE(w.albumArea().model().mode(), AlbumGridMode::List);
        QCOMPARE(w.albumArea().model().rowCount(), 13);
        QCOMPARE(w.albumArea().model().cellText(12, 0), QStringLiteral("0013"));
        QVERIFY(w.control(ctl::kFilterLink)->isEnabled());
        QVERIFY(w.control(ctl::kFindLink)->isEnabled());

        m_fx.server().clearLog();
        switchMode(w);
        // Only the cover that could not be fetched is asked for again; the
        // one that was fetched but is no picture is not.
        QCOMPARE(CoverRequests(m_fx.server().requestLog()), QStringList{QStringLiteral("600000005")});
        QCOMPARE(w.albumArea().model().rowCount(), 3);
        QVERIFY(w.albumArea().model().hasThumbnail(12));

        // A new album list run drops the thumbnails; in preview mode a fill
        // follows it and fetches every cover again.
        m_fx.server().clearLog();
        test::Press(w, ctl::kListButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(CoverRequests(m_fx.server().requestLog()).size(), 13, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isPreviewRunning(), 20000);
        QTRY_COMPARE(w.albumArea().model().rowCount(), 3);
    }

    void theStopQuestion()
    {
        MainWindow& w = openAndList();
        // A cell is shown when its album is taken, and a fetcher (five of
        // them) takes the next album only when its cover has come. The
        // covers' wait must outlast the test's own steps up to the stop, also
        // on a slow machine (under Wine), or every album is taken by then.
        m_fx.server().setLatency(1500);
        QAbstractButton* box = previewBox(w);
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(w.isPreviewRunning());

        // No: the fill goes on and the box is put back.
        m_desktop->answer = Answer::No;
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(m_desktop->boxes.size(), 1);
        QCOMPARE(m_desktop->boxes[0].text, QStringLiteral("模式转换未完成,是否中断?"));
        QCOMPARE(m_desktop->boxes[0].caption, QStringLiteral("提示"));
        QTRY_VERIFY(box->isChecked());
        QVERIFY(w.isPreviewRunning());

        // Yes, once the first cells are there: the fill ends after the covers
        // in flight; the box stays checked.
        QTRY_VERIFY_WITH_TIMEOUT((w.albumArea().model().flushPending(), w.albumArea().model().albumCount() > 0), 10000);
        m_desktop->answer = Answer::Yes;
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(m_desktop->boxes.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isPreviewRunning(), 20000);
        QCoreApplication::processEvents();
        w.albumArea().model().flushPending();
        QVERIFY(box->isChecked());
        QVERIFY2(w.albumArea().model().albumCount() < 13,
                 qPrintable(QString::number(w.albumArea().model().albumCount())));
        QCOMPARE(w.albumArea().model().cellText(0, 0), QStringLiteral("1.封面01")); // in order from the first

        // Idle again: the next click switches without a question.
        m_fx.server().setLatency(0);
        switchMode(w);
        QCOMPARE(m_desktop->boxes.size(), 2);
        QCOMPARE(w.albumArea().model().mode(), AlbumGridMode::List);
        QCOMPARE(w.albumArea().model().rowCount(), 13);
    }

    void theSearchWindowHidesWhenThePreviewStarts()
    {
        MainWindow& w = openAndList();
        test::FollowLink(w, ctl::kFindLink);
        QVERIFY(w.albumArea().searchWindow() && w.albumArea().searchWindow()->isVisible());
        switchMode(w);
        QVERIFY(!w.albumArea().searchWindow()->isVisible());
        QCOMPARE(w.albumArea().view().selectionMode(), QAbstractItemView::ExtendedSelection);
    }

    void theListButtonDuringAFillStopsItFirst()
    {
        MainWindow& w = openAndList();
        m_fx.server().setLatency(300);
        QTest::mouseClick(previewBox(w), Qt::LeftButton);
        QVERIFY(w.isPreviewRunning());
        test::Press(w, ctl::kListButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isPreviewRunning(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w.isListRunning(), 5000);
        m_fx.server().setLatency(0);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning(), 20000);
        // The new list alone, as cells (the mode stays), without the old
        // fill's; the fill that follows the run gives them their covers.
        QTest::qWait(100);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isPreviewRunning(), 20000);
        QCoreApplication::processEvents();
        w.albumArea().model().flushPending();
        QCOMPARE(w.albumArea().model().albumCount(), 13);
    }

    void theFilter_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("a keyword") << QStringLiteral("面1")
                                   << QStringList{QStringLiteral("封面10"), QStringLiteral("封面11"),
                                                  QStringLiteral("封面12"), QStringLiteral("封面13")};
        QTest::newRow("one character") << QStringLiteral("3")
                                       << QStringList{QStringLiteral("封面03"), QStringLiteral("封面13")};
        QTest::newRow("no match") << QStringLiteral("x") << QStringList{};
    }
    void theFilter()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, titles);
        MainWindow& w = openAndList();
        AnswerFilter(keyword);
        test::FollowLink(w, ctl::kFilterLink);
        QCoreApplication::processEvents();
        w.albumArea().model().flushPending();
        QCOMPARE(column(w, 1), titles);
        QStringList numbers;
        for (int n = 1; n <= titles.size(); ++n)
            numbers << QString::asprintf("%04d", n);
        QCOMPARE(column(w, 0), numbers);

        // Cancel changes nothing; an empty keyword shows every album again.
        AnswerFilter(QString());
        test::FollowLink(w, ctl::kFilterLink);
        QCoreApplication::processEvents();
        QCOMPARE(column(w, 1), titles);
        AnswerFilter(QStringLiteral(""));
        test::FollowLink(w, ctl::kFilterLink);
        QCoreApplication::processEvents();
        w.albumArea().model().flushPending();
        QCOMPARE(w.albumArea().model().rowCount(), 13);
        QCOMPARE(w.albumArea().model().cellText(12, 0), QStringLiteral("0013"));
    }

    void theExport()
    {
        MainWindow& w = openAndList();
        // Cancel: nothing written.
        test::FollowLink(w, ctl::kExportLink);
        QCOMPARE(m_desktop->saveFilters, QStringList{QStringLiteral("导出后，自行调整列宽(*.csv)")});

        // A name without extension gets ".csv"; rows below the header in the
        // order shown, every column, GBK, CR LF.
        m_desktop->savePick = m_fx.box().path() + QStringLiteral("albums");
        w.albumArea().view().sortByColumn(1, Qt::DescendingOrder);
        test::FollowLink(w, ctl::kExportLink);
        QFile file(m_fx.box().path() + QStringLiteral("albums.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 14); // 13 lines and the empty text after the last LF
        QCOMPARE(lines[0], QByteArray("0013,\xb7\xe2\xc3\xe6"
                                      "13,   1,,,,\r"));
        QCOMPARE(lines[12], QByteArray("0001,\xb7\xe2\xc3\xe6"
                                       "01,   1,,,,\r"));
        QVERIFY(!QFile::exists(m_fx.box().path() + QStringLiteral("albums")));

        // A file that cannot be written: a message naming it and the reason.
        const QByteArray before = m_fx.box().read(QStringLiteral("albums.csv"));
        const qsizetype boxes = m_desktop->boxes.size();
        m_fx.box().write(QStringLiteral("plain"), "p");
        for (const QString& name : {QStringLiteral("missing/albums.csv"), QStringLiteral("plain/albums.csv")}) {
            m_desktop->savePick = m_fx.box().path() + name;
            test::FollowLink(w, ctl::kExportLink);
        }
        QCOMPARE(m_desktop->boxes.size(), boxes + 2);
        for (qsizetype i = boxes; i < m_desktop->boxes.size(); ++i) {
            QVERIFY(m_desktop->boxes[i].text.startsWith(QStringLiteral("导出失败")));
            // The path as the system writes it ('\\' on Windows).
            QVERIFY(m_desktop->boxes[i].text.contains(QDir::toNativeSeparators(QStringLiteral("/albums.csv\n原因："))));
        }
        QVERIFY(!QFile::exists(m_fx.box().path() + QStringLiteral("missing")));
        QCOMPARE(m_fx.box().read(QStringLiteral("albums.csv")), before);

        // The grid without album rows: an empty file.
        m_fx.closeWindow();
        auto desktop = std::make_unique<FakeDesktop>();
        desktop->savePick = m_fx.box().path() + QStringLiteral("empty.csv");
        MainWindow fresh(m_fx.app(), m_fx.cookies(), std::move(desktop));
        fresh.initialise();
        QVERIFY(QTest::qWaitFor([&fresh] { return fresh.isReady() && fresh.isVisible(); }, 10000));
        test::FollowLink(fresh, ctl::kExportLink);
        QVERIFY(QFile::exists(m_fx.box().path() + QStringLiteral("empty.csv")));
        QCOMPARE(QFileInfo(m_fx.box().path() + QStringLiteral("empty.csv")).size(), 0);
    }
};

QTEST_MAIN(AlbumPreviewTest)
#include "albumpreview_test.moc"
