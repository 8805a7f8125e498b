// The main window driven as a person would, against the stand-in service:
// the album list run through its button, picking albums, the download run,
// stops, site selection from typed addresses, drops, the start rules and
// closing while a run goes.

#include "gui/albumarea.h"
#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/albumgridview.h"
#include "gui/controls.h"
#include "gui/desktop.h"
#include "gui/historycombobox.h"
#include "gui/mainwindow.h"
#include "gui/menu/mainmenu.h"
#include "gui/menu/menucommands.h"
#include "net/cookiejar.h"
#include "settings/settingsstore.h"
#include "state/services.h"
#include "support/gui/recordingdesktop.h"
#include "support/gui/windowactions.h"
#include "support/gui/windowfixture.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>

using namespace corvina;
using namespace corvina::gui;

namespace {

using FakeDesktop = test::RecordingDesktop;

// Reads the visible text of a control by trying the widget classes in turn, so tests can name any
// of them by number. For a combo box this is the current or typed text. A null pointer or another
// kind of widget gives an empty string, which looks the same as a control without text.
QString Text(MainWindow& w, int number)
{
    QWidget* c = w.control(number);
    if (auto* label = qobject_cast<QLabel*>(c))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(c))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(c))
        return group->title();
    if (auto* combo = qobject_cast<QComboBox*>(c))
        return combo->currentText();
    return {};
}

} // namespace

// All tests share one fixture, with a server started once and a set-up and tear-down around each
// test or data row. A test opens a window, acts on its controls and then polls with the QTRY
// macros, because the runs go on while the event loop turns. Questions, folder choices and opened
// addresses go to a recording desktop, which gives prepared answers and keeps what it was asked.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    test::WindowFixture m_fx;
    // Not owned: the object was moved into the fixture together with the window. Each open() or
    // start() points this at a new desktop, so answers and records set before that call do not
    // carry over.
    FakeDesktop* m_desktop = nullptr;

    MainWindow& open(const QString& clipboard = {})
    {
        // The clipboard is filled before the window exists, because the window takes its first
        // address from it at start-up. The raw pointer is taken before the move, after which the
        // unique_ptr is empty.
        auto desktop = std::make_unique<FakeDesktop>();
        desktop->clipboard = clipboard;
        m_desktop = desktop.get();
        return m_fx.open(std::move(desktop));
    }
    // Initialises a window without waiting for the end of its start-up.
    MainWindow& start(const QString& clipboard = {})
    {
        auto desktop = std::make_unique<FakeDesktop>();
        desktop->clipboard = clipboard;
        m_desktop = desktop.get();
        return m_fx.start(std::move(desktop));
    }
    void useConfigService(const QString& paths)
    {
        // Turns a list separated by spaces into numbered entries: "/service/down /service/newer"
        // becomes 地址1 and 地址2, in that order. It has to be called before the window is opened,
        // since the configuration is asked for during start-up.
        QString lines = QStringLiteral("[配置服务]\n");
        int n = 1;
        for (const QString& path : paths.split(u' '))
            lines +=
                QStringLiteral("地址%1=%2\n").arg(n++).arg(m_fx.server().url(QStringLiteral("config.localhost"), path));
        test::WriteServiceIni(m_fx.app(), m_fx.server(), lines);
    }
    QString demoAddress() const
    {
        return m_fx.server().url(QStringLiteral("photo.localhost"), QStringLiteral("/demo"));
    }
    void listDemo(MainWindow& w)
    {
        // A cover fill that still goes (the last list's, or a download's)
        // holds the button's list back until it has ended, and an idle list
        // run is then no sign that this click's list ran: wait for the fill
        // first, and for the grid this click empties.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isPreviewRunning() && !w.isListRunning(), 30000);
        auto* address = w.findChild<HistoryComboBox*>(QStringLiteral("c1001"));
        address->setEditText(demoAddress());
        // The spy is created before the click, so a reset sent during the click itself is counted
        // too.
        QSignalSpy gridEmptied(&w.albumArea().model(), &QAbstractItemModel::modelReset);
        QTest::mouseClick(w.control(ctl::kListButton), Qt::LeftButton);
        // Three signs are needed together: the reset shows that this click took effect, the idle
        // run that it ended, and the caption that the window has dealt with the end. The idle run
        // alone would also be true before the run began.
        QTRY_VERIFY_WITH_TIMEOUT(!gridEmptied.isEmpty() && !w.isListRunning() &&
                                     Text(w, ctl::kListButton) == QStringLiteral("获取相册"),
                                 30000);
        QCoreApplication::processEvents();
    }
    void saveTo(MainWindow& w, const QString& folder)
    {
        w.findChild<HistoryComboBox*>(QStringLiteral("c1000"))->setEditText(folder);
    }
    int rowOf(MainWindow& w, const QString& title)
    {
        // Looks for the title in column 1 and returns the first row that has it, or -1. Rows are
        // looked up again after each list run, as a new list replaces the contents of the grid.
        const AlbumGridModel& model = w.albumArea().model();
        for (int r = 0; r < model.rowCount(); ++r) {
            if (model.data(model.index(r, 1)).toString() == title)
                return r;
        }
        return -1;
    }

private Q_SLOTS:
    // Runs once before all tests; if the server does not start, Qt Test runs none of them.
    void initTestCase() { QVERIFY(m_fx.startServer()); }
    // Runs before each test function and also before each row of a data-driven one, so rows do not
    // see each other's folders or windows.
    void init() { m_fx.setUp(); }
    void cleanup() { m_fx.tearDown(); }

    void listRunFillsTheGrid()
    {
        MainWindow& w = open();
        // There is nothing to download before a list run, and the button must say so; after the
        // run it is expected to be enabled.
        QCOMPARE(w.control(ctl::kDownloadButton)->isEnabled(), false);
        listDemo(w);
        const AlbumGridModel& model = w.albumArea().model();
        QCOMPARE(model.rowCount(), 15);
        // The cells hold formatted text, not numbers: the position is filled with zeros to four
        // digits, and the count is filled with spaces to four characters, so 6 becomes three
        // spaces and a 6.
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("0001"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("春天的花"));
        QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("   6"));
        const int secret = rowOf(w, QStringLiteral("私密相册"));
        QVERIFY(secret >= 0);
        QCOMPARE(model.data(model.index(secret, 3)).toString(), QStringLiteral("私密相册"));
        QCOMPARE(Text(w, ctl::kAlbumGroup), QStringLiteral("相册列表(共15个)"));
        QCOMPARE(Text(w, ctl::kStatus1), QStringLiteral("获取相册列表完成，共15个"));
        QVERIFY(w.control(ctl::kDownloadButton)->isEnabled());
        QVERIFY(!w.control(ctl::kNotice)->isVisible());
        // The address entered the history and the combo's entry list.
        QCOMPARE(w.historyEntries(kAddressHistory).value(0), demoAddress());
        QVERIFY(w.findChild<HistoryComboBox*>(QStringLiteral("c1001"))->entries().contains(demoAddress()));
    }

    // The address and save-folder fields draw what is typed into them: the
    // field with text differs from the empty field by far more pixels than
    // a text cursor would make. (Under Wine with a dialog font it could
    // not find, Windows' own font engine once drew nothing in them;
    // scripts/windows/test.sh runs this on the windows platform too.)
    void typedTextIsDrawnInTheFields()
    {
        MainWindow& w = open();
        w.control(ctl::kListButton)->setFocus(); // no cursor in the fields
        for (const int number : {ctl::kAddress, ctl::kSavePath}) {
            // The controls carry their number in the object name, so the constant leads straight
            // to the combo box.
            auto* combo = w.findChild<HistoryComboBox*>(QStringLiteral("c%1").arg(number));
            QVERIFY(combo && combo->lineEdit());
            QLineEdit* field = combo->lineEdit();
            combo->setEditText(QString());
            const QImage empty = field->grab().toImage();
            combo->setEditText(QStringLiteral("http://photo.localhost/相册 鹭影"));
            const QImage typed = field->grab().toImage();
            // Equal sizes make every pixel position of one picture valid in the other, which the
            // loops below rely on.
            QCOMPARE(typed.size(), empty.size());
            // Each comparison adds 1 for a different pixel and 0 for an equal one. A hundred is
            // the lower limit for text; less would mean that the field drew next to nothing.
            int differing = 0;
            for (int y = 0; y < typed.height(); ++y)
                for (int x = 0; x < typed.width(); ++x)
                    differing += typed.pixel(x, y) != empty.pixel(x, y);
            QVERIFY2(
                differing >= 100,
                qPrintable(
                    QStringLiteral("field %1: only %2 pixels differ from the empty field").arg(number).arg(differing)));
        }
    }

    void pickedRowsDownloadTheirAlbums()
    {
        MainWindow& w = open();
        listDemo(w);
        const int spring = rowOf(w, QStringLiteral("春天的花"));
        const int twin = rowOf(w, QStringLiteral("同名相册 (1)"));
        QVERIFY(spring >= 0 && twin >= 0);
        // selectRow() replaces the selection, so the second album is added through the selection
        // model with the Select flag. A second selectRow() would leave only the twin selected.
        w.albumArea().view().selectRow(spring);
        w.albumArea().view().selectionModel()->select(w.albumArea().model().index(twin, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        saveTo(w, m_fx.pics());
        QTest::mouseClick(w.control(ctl::kDownloadButton), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloadRunning(), 30000);
        // The text is polled as well, so the test does not depend on the window writing its status
        // at the very moment the run ends.
        QTRY_COMPARE(Text(w, ctl::kStatus1), QStringLiteral("下载完毕"));
        const QStringList folders = QDir(m_fx.pics()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1); // the owner folder
        const QDir owner(m_fx.pics() + folders.front());
        // The order of the expected names is that of entryList(), which sorts by name unless told
        // otherwise, not the order in which the albums were picked.
        QCOMPARE(owner.entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("同名相册 (1)"), QStringLiteral("春天的花")}));
        // The album's marker is a hidden file on Windows.
        QCOMPARE(QDir(owner.filePath(QStringLiteral("春天的花"))).entryList(QDir::Files | QDir::Hidden).size(), 6);
        QVERIFY(!w.findChild<QProgressBar*>(QStringLiteral("progress"))->isVisible());
    }

    void selectAllDownloadsEveryListedAlbum()
    {
        MainWindow& w = open();
        listDemo(w);
        auto* all = qobject_cast<QAbstractButton*>(w.control(ctl::kSelectAll));
        QTest::mouseClick(all, Qt::LeftButton);
        // The button works as a switch: the first click selects all 15, the second none, and the
        // third selects them again for the download that follows.
        QCOMPARE(static_cast<int>(w.albumArea().view().selectedAlbums().size()), 15);
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(static_cast<int>(w.albumArea().view().selectedAlbums().size()), 0);
        QTest::mouseClick(all, Qt::LeftButton);
        saveTo(w, m_fx.pics());
        // The answer must be in place before the press, because the run may ask about private
        // albums at any point after it.
        m_desktop->answer = Answer::No; // private albums: not now
        test::Press(w, ctl::kDownloadButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloadRunning(), 60000);
        QTRY_COMPARE(Text(w, ctl::kStatus1), QStringLiteral("下载完毕"));
        const QStringList folders = QDir(m_fx.pics()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        const QStringList albums = QDir(m_fx.pics() + folders.front()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Looks for two albums by name instead of comparing the whole list, since private albums
        // were declined and not every listed album has to leave a folder.
        QVERIFY2(albums.contains(QStringLiteral("春天的花")) && albums.contains(QStringLiteral("大小窗口")),
                 qPrintable(albums.join(u',')));
    }

    void stopDuringTheListRun()
    {
        MainWindow& w = open();
        // Slower replies keep the run going long enough for the stop to arrive while albums are
        // still outstanding; the row count at the end depends on that.
        m_fx.server().setLatency(200);
        auto* address = w.findChild<HistoryComboBox*>(QStringLiteral("c1001"));
        address->setEditText(m_fx.server().url(QStringLiteral("photo.localhost"), QStringLiteral("/demo")));
        test::Press(w, ctl::kListButton);
        // The same button starts and stops, and its caption tells which. Waiting for the stop
        // caption makes sure that the next press is taken as a stop and not as another start.
        QTRY_COMPARE(Text(w, ctl::kListButton), QStringLiteral("终止获取"));
        QVERIFY(!w.control(ctl::kAddress)->isEnabled());
        test::Press(w, ctl::kListButton); // stop
        test::Press(w, ctl::kListButton); // twice is the same as once
        QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning(), 20000);
        QTRY_COMPARE(Text(w, ctl::kListButton), QStringLiteral("获取相册"));
        QVERIFY(w.control(ctl::kAddress)->isEnabled());
        // The full list has 15 albums, so a smaller number shows that the run was cut short and
        // did not simply finish.
        QVERIFY(w.albumArea().model().rowCount() < 15);
    }

    void openShowsTheAlbumFolderWhileAPoolRuns()
    {
        MainWindow& w = open();
        listDemo(w);
        w.albumArea().view().selectRow(rowOf(w, QStringLiteral("大小窗口")));
        saveTo(w, m_fx.pics());
        test::Press(w, ctl::kOpenFolder);
        // Either separator opens the folder.
        QCOMPARE(m_desktop->openedFolders.size(), 1);
        // The separators are converted first, so the comparison holds on Windows as well, where
        // the folder may be handed over with backslashes.
        QCOMPARE(QDir::fromNativeSeparators(m_desktop->openedFolders.front()), m_fx.pics());
        // Set after the list run, so that it slows the download alone and leaves time to catch a
        // pool at work.
        m_fx.server().setLatency(300);
        // The polling below presses the open button again on each try and looks at the last folder
        // recorded, so openedFolders may grow by any number of entries. The trailing slash belongs
        // to the expected name.
        test::Press(w, ctl::kDownloadButton);
        // Once the pool fills the album folder, the button opens that folder.
        QTRY_VERIFY_WITH_TIMEOUT(
            (test::Press(w, ctl::kOpenFolder), m_desktop->openedFolders.last().endsWith(QStringLiteral("大小窗口/"))),
            20000);
        test::Press(w, ctl::kDownloadButton); // stop
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloadRunning(), 30000);
    }

    void stopDuringTheDownloadRun()
    {
        MainWindow& w = open();
        listDemo(w);
        // The delay comes after the list run so that only the download is slow; with all albums
        // selected, the run is still going when the second press stops it.
        m_fx.server().setLatency(150);
        qobject_cast<QAbstractButton*>(w.control(ctl::kSelectAll))->click();
        saveTo(w, m_fx.pics());
        test::Press(w, ctl::kDownloadButton);
        QTRY_COMPARE(Text(w, ctl::kDownloadButton), QStringLiteral("终止下载"));
        QVERIFY(!w.control(ctl::kListButton)->isEnabled());
        test::Press(w, ctl::kDownloadButton); // stop
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloadRunning(), 30000);
        QTRY_COMPARE(Text(w, ctl::kDownloadButton), QStringLiteral("下载"));
        // The list button was disabled during the run, so finding it enabled shows that the stop
        // gave the controls back.
        QVERIFY(w.control(ctl::kListButton)->isEnabled());
    }

    void typedAddressSelectsTheSite_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("site");
        QTest::addColumn<bool>("subKindShown");
        // %1 is filled with the server's port when the row is used, since the port is not known
        // while the rows are written. Rows without a placeholder are typed as they stand.
        QTest::newRow("served main host") << QStringLiteral("http://photo.localhost:%1/demo") << 2 << false;
        QTest::newRow("served member host") << QStringLiteral("http://demo.blog.localhost:%1/") << 2 << false;
        QTest::newRow("site 0 shows the sub-kind") << QStringLiteral("http://user.qzone.qq.com/1") << 0 << true;
        QTest::newRow("site 1") << QStringLiteral("http://photo.baidu.com/x") << 1 << false;
        // Index 2 is also where the window starts, so this row shows that an address without a
        // scheme is not acted on, even though its host is that of site 0.
        QTest::newRow("no scheme keeps the site") << QStringLiteral("user.qzone.qq.com/1") << 2 << false;
    }
    void typedAddressSelectsTheSite()
    {
        QFETCH(QString, address);
        QFETCH(int, site);
        QFETCH(bool, subKindShown);
        MainWindow& w = open();
        auto* siteCombo = qobject_cast<QComboBox*>(w.control(ctl::kSiteCombo));
        QCOMPARE(siteCombo->currentIndex(), 2);
        auto* edit = w.findChild<HistoryComboBox*>(QStringLiteral("c1001"))->lineEdit();
        edit->clear();
        // The address is typed key by key, so the selection also has to cope with every unfinished
        // address on the way and end at the right site.
        QTest::keyClicks(edit, address.contains(u'%') ? address.arg(m_fx.server().port()) : address);
        QCOMPARE(siteCombo->currentIndex(), site);
        // isVisibleTo() asks whether the control would show inside the window, so the answer does
        // not depend on the window itself being on the screen.
        QCOMPARE(w.control(ctl::kSubKind)->isVisibleTo(&w), subKindShown);
        if (subKindShown)
            QCOMPARE(qobject_cast<QComboBox*>(w.control(ctl::kSubKind))->currentText(), QStringLiteral("QQ空间相册"));
    }

    void menuTogglesAreSavedAndListOnlyWritesLists()
    {
        MainWindow& w = open();
        QAction* listOnly = w.menu().action(cmd::kListOnly);
        QVERIFY(listOnly && !listOnly->isChecked());
        listOnly->trigger();
        // Saved at once: the file holds the bit.
        const auto stored = [this] {
            // Each call reads the file anew through a separate store, so the result shows what was
            // saved and not what the window remembers.
            SettingsStore onDisk(m_fx.app() + QStringLiteral("soft.dat"));
            onDisk.loadAndRewrite();
            return onDisk.options(kCurrentSite);
        };
        QVERIFY(stored().testFlag(Option::ListOnly));
        // The run honours it: a download list, no pictures.
        listDemo(w);
        w.albumArea().view().selectRow(rowOf(w, QStringLiteral("春天的花")));
        saveTo(w, m_fx.pics());
        test::Press(w, ctl::kDownloadButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloadRunning(), 30000);
        const QStringList owners = QDir(m_fx.pics()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(owners.size(), 1);
        const QDir album(m_fx.pics() + owners.front() + QStringLiteral("/春天的花"));
        // The list is the one ordinary file in the album folder; a picture beside it would make
        // the comparison fail.
        QCOMPARE(album.entryList(QDir::Files), QStringList{QStringLiteral("春天的花.lst")});
        // Toggled back, also saved.
        listOnly->trigger();
        QVERIFY(!stored().testFlag(Option::ListOnly));
    }

    void damagedLedgerIsSetAsideAndToldInTheStatusLine()
    {
        QFile damaged(m_fx.app() + QStringLiteral("ledger.sqlite"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // These bytes do not begin with the header of an SQLite database, so the file exists but
        // cannot be opened as one. It is closed before the window starts, so that all of it is on
        // the disk by then.
        damaged.write(QByteArray(8192, 'L'));
        damaged.close();
        MainWindow& w = open();
        QVERIFY(Text(w, ctl::kStatus2).contains(QStringLiteral("已损坏")));
        // The damaged file is kept under a new name with a varying ending, hence the pattern. The
        // user is told in the status line, and no message box may appear.
        QCOMPARE(QDir(m_fx.app()).entryList({QStringLiteral("ledger.sqlite.damaged-*")}).size(), 1);
        QVERIFY(m_desktop->boxes.isEmpty());
    }

    void ledgerColumnAndFetchingOnlyWhatIsMissing()
    {
        MainWindow& w = open();
        listDemo(w);
        const AlbumGridModel& model = w.albumArea().model();
        constexpr int local = albumgrid::kLocalColumn;
        // Before any download the ledger knows nothing of the album, which shows as an empty cell
        // and not as a count of absent pictures.
        QCOMPARE(model.data(model.index(rowOf(w, QStringLiteral("春天的花")), local)).toString(), QString());

        w.albumArea().view().selectRow(rowOf(w, QStringLiteral("春天的花")));
        w.albumArea().view().selectionModel()->select(model.index(rowOf(w, QStringLiteral("大小窗口")), 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        saveTo(w, m_fx.pics());
        test::Press(w, ctl::kDownloadButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloadRunning(), 30000);
        // The download run tells the states at its end; a new list run at its end.
        QTRY_COMPARE(model.data(model.index(rowOf(w, QStringLiteral("春天的花")), local)).toString(),
                     QStringLiteral("完整"));
        listDemo(w);
        QTRY_COMPARE(model.data(model.index(rowOf(w, QStringLiteral("春天的花")), local)).toString(),
                     QStringLiteral("完整"));
        // A plain QModelIndex does not outlast a reset of the model, so this one is taken after
        // the list run and used before the next.
        const QModelIndex sizes = model.index(rowOf(w, QStringLiteral("大小窗口")), local);
        // The server fails for some pictures of this album, so it stays incomplete after a
        // download; the tooltip must give the reason.
        QVERIFY2(model.data(sizes).toString().startsWith(QStringLiteral("缺")),
                 qPrintable(model.data(sizes).toString()));
        QVERIFY(model.data(sizes, Qt::ToolTipRole).toString().contains(QStringLiteral("下载失败")));
        QCOMPARE(model.data(model.index(rowOf(w, QStringLiteral("空相册")), local)).toString(), QString());

        // The export keeps its six fields per row.
        m_desktop->savePick = m_fx.box().file(QStringLiteral("albums.csv"));
        test::FollowLink(w, ctl::kExportLink);
        const QList<QByteArray> lines = m_fx.box().read(QStringLiteral("albums.csv")).split('\n');
        // Fifteen lines that each end in a line break split into sixteen pieces, the last of them
        // empty. The loop below therefore checks the first fifteen.
        QCOMPARE(lines.size(), 16);
        for (const QByteArray& line : lines.mid(0, 15))
            QCOMPARE(line.count(','), 6);

        // "只下载缺少的图片": saved in the program's own settings; the next
        // download fetches the one picture whose file was deleted.
        QAction* missing = w.menu().action(cmd::kMissingOnly);
        missing->trigger();
        QVERIFY(w.missingOnly());
        // box().read() takes a path relative to the sandbox, so the sandbox's own path is cut from
        // the front of the program folder before the file name is added.
        QVERIFY(m_fx.box()
                    .read(m_fx.app().mid(m_fx.box().path().size()) + QStringLiteral("corvina.ini"))
                    .contains("MissingOnly=1"));
        // "与已保存的图片相同时": the choice is the window's and is saved beside.
        w.menu().action(cmd::kDuplicatesLink)->trigger();
        QCOMPARE(w.duplicates(), DuplicateMode::Link);
        QVERIFY(m_fx.box()
                    .read(m_fx.app().mid(m_fx.box().path().size()) + QStringLiteral("corvina.ini"))
                    .contains("Duplicates=link"));
        // Back to the plain mode, so that the downloads further down write ordinary files and
        // their requests can be counted.
        w.menu().action(cmd::kDuplicatesSave)->trigger();
        const QString owner = m_fx.pics() + QDir(m_fx.pics()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
        const QDir spring(owner + QStringLiteral("/春天的花"));
        const QStringList pictures = spring.entryList({QStringLiteral("*.jpg")}, QDir::Files);
        QVERIFY(!pictures.isEmpty());
        QVERIFY(QFile::remove(spring.filePath(pictures.front())));
        // From here the log holds this download alone. One request to a host starting with "img"
        // then means that the deleted picture was fetched and the pictures still on disk were left
        // alone.
        m_fx.server().clearLog();
        w.albumArea().view().selectRow(rowOf(w, QStringLiteral("春天的花")));
        test::Press(w, ctl::kDownloadButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloadRunning(), 30000);
        QVERIFY(spring.exists(pictures.front()));
        QCOMPARE(m_fx.server().requestLog().count("\"host\": \"img"), 1);
        missing->trigger();
        QVERIFY(m_fx.box()
                    .read(m_fx.app().mid(m_fx.box().path().size()) + QStringLiteral("corvina.ini"))
                    .contains("MissingOnly=0"));

        // A picture edited by hand: "已修改" in the column, and only
        // "重新下载已修改的图片" replaces it, after asking.
        {
            // The inner block closes the file before the next list run, so the added bytes are
            // written by the time the ledger is compared with the disk. Appending changes both
            // size and content while the picture keeps its name.
            QFile edited(spring.filePath(pictures.front()));
            QVERIFY(edited.open(QIODevice::Append));
            edited.write("the user's edit");
        }
        listDemo(w);
        QTRY_COMPARE(model.data(model.index(rowOf(w, QStringLiteral("春天的花")), local)).toString(),
                     QStringLiteral("完整 已修改1张"));
        QAction* repair = w.menu().action(cmd::kRepairChanged);
        QVERIFY(repair);
        w.albumArea().view().selectRow(rowOf(w, QStringLiteral("春天的花")));
        m_fx.server().clearLog();
        // Cleared so that the single box counted below is the question of this command. It is
        // counted straight after trigger(), without waiting, so the question has to be asked
        // within that call.
        m_desktop->boxes.clear();
        m_desktop->answer = Answer::No;
        repair->trigger();
        QCOMPARE(m_desktop->boxes.size(), 1);
        QVERIFY2(m_desktop->boxes.front().text.contains(QStringLiteral("有1张图片在下载后被修改过")),
                 qPrintable(m_desktop->boxes.front().text));
        // Answering No must leave everything as it was: no run and no picture request. The same
        // command is then repeated with Yes, and the log, still empty of picture requests, shows
        // exactly one.
        QVERIFY(!w.isDownloadRunning());
        QCOMPARE(m_fx.server().requestLog().count("\"host\": \"img"), 0);
        m_desktop->answer = Answer::Yes;
        repair->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isDownloadRunning(), 30000);
        QCOMPARE(m_fx.server().requestLog().count("\"host\": \"img"), 1);
        // completeBaseName() removes the last suffix alone, so a picture "x.jpg" must now have a
        // neighbour "x (修改前).jpg" beside the file fetched again.
        const QString base = QFileInfo(pictures.front()).completeBaseName();
        QVERIFY(spring.exists(base + QStringLiteral(" (修改前).jpg")));
        QTRY_COMPARE(model.data(model.index(rowOf(w, QStringLiteral("春天的花")), local)).toString(),
                     QStringLiteral("完整"));
        m_desktop->answer = Answer::No;
    }

    void choosingAFolderSetsTheSaveFolderAndItsHistory()
    {
        MainWindow& w = open();
        m_desktop->folderPick = m_fx.box().path() + QStringLiteral("chosen");
        QTest::mouseClick(w.control(ctl::kChooseFolder), Qt::LeftButton);
        // The dialog returns the folder without a closing slash; the window adds one and shows the
        // path with the system's separators. The history must hold this same form.
        const QString expected = QDir::toNativeSeparators(m_desktop->folderPick + u'/');
        QCOMPARE(Text(w, ctl::kSavePath), expected);
        QCOMPARE(w.historyEntries(kFolderHistory).value(0), expected);
        QVERIFY(w.findChild<HistoryComboBox*>(QStringLiteral("c1000"))->entries().contains(expected));
        // Cancelled: nothing changes.
        m_desktop->folderPick.clear();
        // An empty pick stands for a cancelled dialog, and the field has to keep the folder chosen
        // before.
        QTest::mouseClick(w.control(ctl::kChooseFolder), Qt::LeftButton);
        QCOMPARE(Text(w, ctl::kSavePath), expected);
    }

    void droppingAFileOrFolderSetsTheSaveFolder()
    {
        MainWindow& w = open();
        const QString folder = m_fx.box().path() + QStringLiteral("drop");
        // For a file the folder that holds it is used, so "drop/a.jpg" leads to "drop/", the same
        // entry as dropping the folder itself.
        test::DropPath(w, folder + QStringLiteral("/a.jpg"));
        QCOMPARE(Text(w, ctl::kSavePath), QDir::toNativeSeparators(folder + u'/'));
        test::DropPath(w, folder);
        test::DropPath(w, folder.toUpper());
        // Three drops name one folder: through a file, directly and in capitals. Both checks are
        // needed: the first finds the entry in its original spelling, the second shows that no
        // other spelling was added.
        const QStringList history = w.historyEntries(kFolderHistory);
        QCOMPARE(history.count(QDir::toNativeSeparators(folder + u'/')), 1);
        QCOMPARE(history.size(), 1); // the same folder in other letter case is no new entry
    }

    void startRules()
    {
        {
            // Text from the clipboard becomes the first address once the blanks around it are
            // removed.
            MainWindow& w = open(QStringLiteral("  abc  "));
            QCOMPARE(Text(w, ctl::kAddress), QStringLiteral("abc"));
#ifndef Q_OS_WIN // on Windows the save folder starts under Pictures (ProgramFolderWindows)
            QCOMPARE(Text(w, ctl::kSavePath), QDir::toNativeSeparators(m_fx.app()));
#endif
            // Closing the window and opening another on the same folders acts as a restart, so
            // each block sees what the one before it saved.
            m_fx.closeWindow();
        }
        {
            // A text of 250 characters is too long to be taken as an address, and the field stays
            // empty.
            MainWindow& w = open(QString(250, u'x'));
            QCOMPARE(Text(w, ctl::kAddress), QString());
            // A stored save folder wins over the program folder.
            test::DropPath(w, m_fx.pics());
            m_fx.closeWindow();
        }
        MainWindow& w = open();
        QCOMPARE(Text(w, ctl::kSavePath), QDir::toNativeSeparators(m_fx.pics()));
    }

    void startedFromTheTemporaryFolderSavesToDocuments()
    {
#ifdef Q_OS_WIN
        QSKIP("on Windows the save folder starts under Pictures, whatever folder the program was started from "
              "(ProgramFolderWindows.SaveFolderStartsUnderPictures)");
#endif
        // The sandbox stands for the temporary folder here, and a home of
        // the test's own holds the documents folder, so that test runs side
        // by side never share (and remove) the same folder.
        qputenv("TMPDIR", m_fx.box().path().toUtf8());
        // HOME is read before it is replaced, and the guard puts it back however the test ends,
        // also when a failed check returns early. Otherwise later tests would run with the changed
        // folder.
        const QByteArray home = qgetenv("HOME");
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
        qputenv("HOME", (m_fx.box().path() + QStringLiteral("home")).toUtf8());
        MainWindow& w = open();
        // Qt derives this folder from HOME, so it is asked for after the change. The check at the
        // end that it lies in the sandbox shows that the user's real documents were not touched.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(Text(w, ctl::kSavePath),
                 QDir::toNativeSeparators(QDir(documents).filePath(QStringLiteral("鹭影")) + u'/'));
        QVERIFY(QFileInfo(QDir(documents).filePath(QStringLiteral("鹭影"))).isDir());
        QVERIFY(documents.startsWith(m_fx.box().path()));
        // The settings file stays in the program folder.
        QVERIFY(QFile::exists(m_fx.app() + QStringLiteral("soft.dat")));
    }

    void startedFromTheTemporaryFolderWithoutHomeSavesToTheProgramFolder()
    {
#ifdef Q_OS_WIN
        QSKIP("HOME is the Linux program's; on Windows the save folder starts under Pictures "
              "(ProgramFolderWindows.SaveFolderStartsUnderPictures)");
#endif
        // No documents folder can be found without HOME (or with a relative
        // one): the pictures stay in the program folder, and nothing is
        // made under "/" or the current directory.
        qputenv("TMPDIR", m_fx.box().path().toUtf8());
        const QByteArray home = qgetenv("HOME");
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", home); });
        // The folder may already exist on the machine, so its state is noted now and compared at
        // the end. That way the test asks whether the windows created it, not whether it is there.
        const bool rootDocuments = QFileInfo::exists(QStringLiteral("/Documents/鹭影"));
        // The empty string stands for an unset HOME, which is not the same as a HOME set to
        // nothing, hence the two branches.
        for (const char* value : {"", "relative/home"}) {
            if (*value)
                qputenv("HOME", value);
            else
                qunsetenv("HOME");
            MainWindow& w = open();
            QCOMPARE(Text(w, ctl::kSavePath), QDir::toNativeSeparators(m_fx.app()));
            QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));
            // Each value needs a new window, because the save folder is chosen at start-up.
            m_fx.closeWindow();
        }
        QCOMPARE(QFileInfo::exists(QStringLiteral("/Documents/鹭影")), rootDocuments);
    }

    void closingDuringARunWaitsForIt()
    {
        MainWindow& w = open();
        m_fx.server().setLatency(300);
        w.findChild<HistoryComboBox*>(QStringLiteral("c1001"))->setEditText(demoAddress());
        test::Press(w, ctl::kListButton);
        QTRY_VERIFY(w.isListRunning());
        // close() returns false when the window declines. The window remembers the wish: it
        // disappears by itself once the run has ended, with no second call.
        QVERIFY(!w.close()); // refused while the run ends
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 20000);
        QVERIFY(!w.isListRunning());
    }

    void startUpWaitsForTheConfiguration()
    {
        // The first service address is down, the second answers after a
        // delay: the window stays hidden and the list button does nothing
        // until the start-up has ended.
        useConfigService(QStringLiteral("/service/down /service/same?_latency=400"));
        MainWindow& w = start(QStringLiteral("http://photo.localhost:1/demo"));
        QVERIFY(!w.isVisible());
        QVERIFY(!w.isReady());
        // The press comes before the configuration has arrived and must be dropped, not kept for
        // later.
        test::Press(w, ctl::kListButton);
        QVERIFY(!w.isListRunning());
        QTRY_VERIFY_WITH_TIMEOUT(w.isReady() && w.isVisible(), 15000);
        auto* site = qobject_cast<QComboBox*>(w.control(ctl::kSiteCombo));
        QTRY_COMPARE(site->count(), 4);
        QCOMPARE(site->currentIndex(), 2);
        QCOMPARE(site->currentText(), QStringLiteral("网易相册"));
        QTRY_VERIFY(!Text(w, ctl::kVersionLine).isEmpty());
        // The service reports the same version, so the version line appears but the link to an
        // update stays hidden and the program is not ended.
        QVERIFY(!w.control(ctl::kUpdateLink)->isVisible());
        QVERIFY(m_desktop->exitCodes.isEmpty());
    }

    void newerVersionOpensTheUpdatePageAndEnds()
    {
        useConfigService(QStringLiteral("/service/newer"));
        // start() is used because this window ends the program during start-up, so there is no
        // finished start-up to wait for. The desktop records the exit code and the test process
        // goes on.
        MainWindow& w = start();
        QTRY_VERIFY_WITH_TIMEOUT(!m_desktop->exitCodes.isEmpty(), 15000);
        QCOMPARE(m_desktop->exitCodes, QList<int>{0});
        QVERIFY(w.control(ctl::kUpdateLink)->isVisible());
        QCOMPARE(m_desktop->boxes.size(), 1); // the notice
        QCOMPARE(m_desktop->openedUrls.size(), 1);
        QVERIFY(m_desktop->openedUrls.front().endsWith(QStringLiteral("/update.htm")));
    }

    void noConfigurationLeavesTheSiteListEmpty()
    {
        useConfigService(QStringLiteral("/service/down /service/incomplete"));
        MainWindow& w = start();
        QTRY_VERIFY_WITH_TIMEOUT(w.isReady() && w.isVisible(), 15000);
        // An empty list proves little right after start-up; the short pause lets a late reply
        // reach the window before the list is checked.
        QTest::qWait(100);
        QCOMPARE(qobject_cast<QComboBox*>(w.control(ctl::kSiteCombo))->count(), 0);
        QCOMPARE(Text(w, ctl::kVersionLine), QString());
        QVERIFY(m_desktop->exitCodes.isEmpty());
    }

    // The grid keeps the widths of 序号 50, 名称 575, 数量 50 and 备注 100;
    // "本地" follows them, and at the window's first size every column is
    // seen whole without scrolling sideways.
    void gridShowsEveryColumnAtItsWidth()
    {
        MainWindow& w = open();
        listDemo(w);
        QTableView& view = w.albumArea().view();
        // The five widths add up to 845, the least the viewport must offer at the first size. At
        // 700 the grid can no longer hold them, so the scroll bar must get a range.
        const int widths[] = {50, 575, 50, 100, 70};
        int total = 0;
        for (int c = 0; c < 5; ++c) {
            QCOMPARE(view.columnWidth(c), widths[c]);
            total += widths[c];
        }
        QVERIFY2(view.viewport()->width() >= total, qPrintable(QString::number(view.viewport()->width())));
        QCOMPARE(view.horizontalScrollBar()->maximum(), 0);
        // A narrower window scrolls the grid sideways; 名称 stays as wide.
        w.resize(700, w.height());
        QTRY_VERIFY(view.horizontalScrollBar()->maximum() > 0);
        QCOMPARE(view.columnWidth(1), 575);
    }

    // Empty names of the configuration keep their places, so the third
    // entry is the served site and is selected; an empty entry, chosen or
    // selected by default, says "请选择网站" and starts no run.
    void emptySiteNamesKeepTheirPlaces_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("runs");
        // Index 2 is the served site in both lists. In the first it has a name although an entry
        // before it is empty; in the second its own name is empty. Dropping empty names would move
        // it to index 1 in the first list and put another site in its place in the second.
        const QStringList gaps{QString(), QStringLiteral("百度相册"), QStringLiteral("网易相册"), QString(),
                               QStringLiteral("新浪相册")};
        const QStringList unnamed{QStringLiteral("QQ空间"), QStringLiteral("百度相册"), QString(),
                                  QStringLiteral("新浪相册")};
        QTest::newRow("the served site after an empty name") << "gaps" << gaps << 2 << true;
        QTest::newRow("an empty entry chosen") << "gaps" << gaps << 0 << false;
        QTest::newRow("a named entry after an empty one") << "gaps" << gaps << 4 << true;
        QTest::newRow("the served site without a name") << "unnamed" << unnamed << 2 << false;
    }
    void emptySiteNamesKeepTheirPlaces()
    {
        QFETCH(QString, variant);
        QFETCH(QStringList, names);
        QFETCH(int, chosen);
        QFETCH(bool, runs);
        // The variant column picks the service path whose answer holds the names of the row, so a
        // new row needs a matching path on the server.
        useConfigService(QStringLiteral("/service/") + variant);
        MainWindow& w = open();
        auto* site = qobject_cast<QComboBox*>(w.control(ctl::kSiteCombo));
        QTRY_COMPARE(site->count(), int(names.size()));
        QStringList shown;
        for (int i = 0; i < site->count(); ++i) {
            shown.append(site->itemText(i));
            // Said by a screen reader though nothing is shown.
            QCOMPARE(site->itemData(i, Qt::AccessibleTextRole).toString().isEmpty(), !names[i].isEmpty());
        }
        QCOMPARE(shown, names);
        QCOMPARE(site->currentIndex(), 2);

        // The address first: typing one selects the site it names.
        w.findChild<HistoryComboBox*>(QStringLiteral("c1001"))->setEditText(demoAddress());
        // Chosen after the address on purpose: the other way round, the address would select its
        // own site again and every row would run with index 2.
        site->setCurrentIndex(chosen);
        QTest::mouseClick(w.control(ctl::kListButton), Qt::LeftButton);
        // This holds for both kinds of row, whether a run has ended or was refused, so the two
        // cases are told apart by the rows and boxes below.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning() && Text(w, ctl::kListButton) == QStringLiteral("获取相册"), 20000);
        if (runs) {
            QTRY_VERIFY_WITH_TIMEOUT(w.albumArea().model().rowCount() > 0, 15000);
            QVERIFY(m_desktop->boxes.isEmpty());
        } else {
            QCOMPARE(m_desktop->boxes.size(), 1);
            QCOMPARE(m_desktop->boxes[0].text, QStringLiteral("请选择网站"));
            QVERIFY(!w.isListRunning());
            QCOMPARE(Text(w, ctl::kListButton), QStringLiteral("获取相册"));
        }
    }

    void destroyingTheWindowDuringAQuestionDoesNotHang()
    {
        MainWindow& w = open();
        // A question from a worker that nobody answers: destroying the
        // window must still end the run.
        std::thread worker([&w] { w.services().ui().messageBox(QStringLiteral("?"), QString(), MsgButtons::YesNo); });
        // Gives the worker time to reach its question, so that the window is closed while the
        // answer is still awaited.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        m_fx.closeWindow();
        // Returns only when the question has been released. If closing the window left the worker
        // waiting, the test would stop here.
        worker.join();
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
