// The window for a person who uses a screen reader or only the keyboard,
// driven through Qt's accessibility interfaces (as assistive technology
// does) and real key and drop events, against the stand-in service: status
// lines that expose their changing text, check boxes and links pressed by
// their accessibility actions, Enter and Esc, files dropped on the fields,
// "全选" with the search window shown and a filter confirmed during a fill.

#include "gui/albumarea.h"
#include "gui/albumgrid/albumgridmodel.h"
#include "gui/albumgrid/albumgridview.h"
#include "gui/controls.h"
#include "gui/dialogs/albumsearchdialog.h"
#include "gui/historycombobox.h"
#include "gui/mainwindow.h"
#include "gui/runpresenter.h"
#include "net/cookiejar.h"
#include "state/services.h"
#include "support/gui/recordingdesktop.h"
#include "support/gui/windowactions.h"
#include "support/gui/windowfixture.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace corvina;
using namespace corvina::gui;

namespace {

using FakeDesktop = test::RecordingDesktop;

// The accessibility events the window sends, as assistive technology
// receives them: the object and the kind.
struct EventLog {
    QList<QPair<QObject*, QAccessible::Event>> events;
    int count(QObject* object, QAccessible::Event kind) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.first == object && e.second == kind;
        return n;
    }
};
EventLog* g_log = nullptr;

void RecordEvent(QAccessibleEvent* event)
{
    if (g_log)
        g_log->events.append({event->object(), event->type()});
}

QAccessibleInterface* Accessible(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface)
        qWarning("no accessible interface");
    return iface;
}

// Answers the next modal filter window with a keyword.
void AnswerFilter(const QString& keyword)
{
    QTimer::singleShot(0, [keyword] {
        auto* filter = qobject_cast<AlbumSearchDialog*>(QApplication::activeModalWidget());
        QVERIFY(filter);
        qobject_cast<QLineEdit*>(filter->control(AlbumSearchDialog::kKeyword))->setText(keyword);
        QTest::mouseClick(filter->control(AlbumSearchDialog::kNextOrFilter), Qt::LeftButton);
    });
}

// Sends a whole drag of mime onto widget: enter, move, drop. True when the
// drop was accepted.
bool DropOn(QWidget* widget, const QMimeData& mime)
{
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private:
    test::WindowFixture m_fx;
    FakeDesktop* m_desktop = nullptr;
    EventLog m_log;

    MainWindow& open()
    {
        auto desktop = std::make_unique<FakeDesktop>();
        m_desktop = desktop.get();
        return m_fx.open(std::move(desktop));
    }
    HistoryComboBox* field(MainWindow& w, int number)
    {
        return w.findChild<HistoryComboBox*>(QStringLiteral("c%1").arg(number));
    }
    void typeAddress(MainWindow& w, const QString& member)
    {
        field(w, ctl::kAddress)
            ->setEditText(m_fx.server().url(QStringLiteral("photo.localhost"), QStringLiteral("/") + member));
    }
    // Lists the member "covertraps" in preview mode: its fill is held by a
    // cover that drips for ever and still runs after waitMs.
    void startHeldFill(MainWindow& w, int waitMs)
    {
        QTest::mouseClick(w.control(ctl::kPreview), Qt::LeftButton);
        QTRY_VERIFY(!w.isPreviewRunning());
        typeAddress(w, QStringLiteral("covertraps"));
        test::Press(w, ctl::kListButton);
        QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning(), 20000);
        QTRY_VERIFY(w.isPreviewRunning());
        QTest::qWait(waitMs);
        QVERIFY(w.isPreviewRunning());
    }
    // Waits for a list run that was started to end with its rows shown.
    void waitForList(MainWindow& w, int rows)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning(), 20000);
        QTRY_COMPARE(w.albumArea().model().rowCount(), rows);
        QCoreApplication::processEvents();
    }
    MainWindow& openAndList(const QString& member = QStringLiteral("thirteen"), int rows = 13)
    {
        MainWindow& w = open();
        typeAddress(w, member);
        test::Press(w, ctl::kListButton);
        waitForList(w, rows);
        return w;
    }
    QAccessibleActionInterface* actions(MainWindow& w, int number)
    {
        QAccessibleInterface* iface = Accessible(w.control(number));
        return iface ? iface->actionInterface() : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fx.startServer());
        g_log = &m_log;
        QAccessible::installUpdateHandler(RecordEvent);
        QAccessible::setActive(true);
    }
    void cleanupTestCase()
    {
        QAccessible::installUpdateHandler(nullptr);
        g_log = nullptr;
    }
    void init()
    {
        m_fx.setUp();
        m_log.events.clear();
    }
    void cleanup() { m_fx.tearDown(); }

    // A status line's accessible name is its text, and a change of it is
    // announced; the role word is its description.
    void statusLinesExposeTheirChangingText()
    {
        MainWindow& w = openAndList();
        struct Line {
            int number;
            QString description;
        };
        for (const Line& line :
             {Line{ctl::kStatus1, QStringLiteral("状态")}, Line{ctl::kStatus2, QStringLiteral("进度")},
              Line{ctl::kVersionLine, QStringLiteral("版本")}}) {
            QAccessibleInterface* iface = Accessible(w.control(line.number));
            QVERIFY(iface);
            QCOMPARE(iface->text(QAccessible::Description), line.description);
            QCOMPARE(iface->text(QAccessible::Name), qobject_cast<QLabel*>(w.control(line.number))->text());
        }
        QCOMPARE(Accessible(w.control(ctl::kStatus1))->text(QAccessible::Name),
                 QStringLiteral("获取相册列表完成，共13个"));
        QCOMPARE(Accessible(w.control(ctl::kAlbumGroup))->text(QAccessible::Name), QStringLiteral("相册列表(共13个)"));
        QVERIFY(!Accessible(w.control(ctl::kVersionLine))->text(QAccessible::Name).isEmpty());

        // A change: the new text is read, and assistive technology is told.
        QWidget* status2 = w.control(ctl::kStatus2);
        m_log.events.clear();
        w.presenter().statusChanged(StatusLine::Progress, QStringLiteral("其中3张下载失败"));
        QCOMPARE(Accessible(status2)->text(QAccessible::Name), QStringLiteral("其中3张下载失败"));
        // Qt hands events on only while a platform bridge listens (not on
        // the offscreen platform); then the change is announced once.
        if (QAccessible::isActive())
            QCOMPARE(m_log.count(status2, QAccessible::NameChanged), 1);
        QAccessibleTextInterface* text = Accessible(status2)->textInterface();
        if (text)
            QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("其中3张下载失败"));
    }

    // "全选" and "预览图" do through their accessibility action what a click
    // does.
    void checkBoxesReactToTheirAction()
    {
        MainWindow& w = openAndList();
        QAccessibleActionInterface* selectAll = actions(w, ctl::kSelectAll);
        QVERIFY(selectAll);
        QVERIFY(selectAll->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        selectAll->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(qobject_cast<QAbstractButton*>(w.control(ctl::kSelectAll))->isChecked());
        QVERIFY(Accessible(w.control(ctl::kSelectAll))->state().checked);
        QCOMPARE(w.albumArea().view().selectedAlbums().size(), 13);
        selectAll->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(w.albumArea().view().selectedAlbums().size(), 0);

        // "预览图": the grid turns into cover cells, as after a click.
        auto* preview = qobject_cast<QAbstractButton*>(w.control(ctl::kPreview));
        actions(w, ctl::kPreview)->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(preview->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isPreviewRunning(), 20000);
        QVERIFY(w.previewMode());
        QCoreApplication::processEvents();
        w.albumArea().model().flushPending();
        QCOMPARE(w.albumArea().model().rowCount(), 3); // 13 cells in rows of 6
        // And back, by the action again.
        actions(w, ctl::kPreview)->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isPreviewRunning(), 20000);
        QVERIFY(!w.previewMode());
        QVERIFY(!preview->isChecked());
    }

    // The links are links with a press action that follows them.
    void linksArePressedByTheirAction()
    {
        MainWindow& w = openAndList();
        for (int number : {ctl::kExportLink, ctl::kFilterLink, ctl::kFindLink, ctl::kUpdateLink}) {
            QAccessibleInterface* iface = Accessible(w.control(number));
            QVERIFY(iface);
            QCOMPARE(iface->role(), QAccessible::Link);
            QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        }
        QCOMPARE(Accessible(w.control(ctl::kExportLink))->text(QAccessible::Name), QStringLiteral("导出"));

        actions(w, ctl::kExportLink)->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_desktop->saveFilters.size(), 1);

        actions(w, ctl::kFindLink)->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(w.albumArea().searchWindow() && w.albumArea().searchWindow()->isVisible());

        AnswerFilter(QStringLiteral("封面1"));
        actions(w, ctl::kFilterLink)->doAction(QAccessibleActionInterface::pressAction());
        w.albumArea().model().flushPending();
        QTRY_COMPARE(w.albumArea().model().rowCount(), 4); // 封面01, 封面10..封面13

        w.showUpdateLink(QStringLiteral("http://config.localhost/update.htm"));
        actions(w, ctl::kUpdateLink)->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_desktop->openedUrls, QStringList{QStringLiteral("http://config.localhost/update.htm")});
        // Another scheme is not opened, however the link is followed.
        w.showUpdateLink(QStringLiteral("file:///etc/passwd"));
        actions(w, ctl::kUpdateLink)->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_desktop->openedUrls.size(), 1);

        // A disabled link does nothing.
        w.control(ctl::kExportLink)->setEnabled(false);
        actions(w, ctl::kExportLink)->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_desktop->saveFilters.size(), 1);
    }

    // Enter presses "获取相册" from anywhere in the window (once), except on
    // controls that take Enter themselves.
    void enterStartsTheListRun_data()
    {
        QTest::addColumn<int>("focus");
        QTest::newRow("address field") << ctl::kAddress;
        QTest::newRow("save-folder field") << ctl::kSavePath;
        QTest::newRow("grid") << ctl::kGrid;
        QTest::newRow("select all box") << ctl::kSelectAll;
    }
    void enterStartsTheListRun()
    {
        QFETCH(int, focus);
        MainWindow& w = open();
        typeAddress(w, QStringLiteral("thirteen"));
        QWidget* target = w.control(focus);
        if (auto* combo = qobject_cast<HistoryComboBox*>(target))
            target = combo->lineEdit();
        QVERIFY(target);
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        waitForList(w, 13);
        // One run that went to its end: not started and stopped again.
        QCOMPARE(qobject_cast<QLabel*>(w.control(ctl::kStatus1))->text(), QStringLiteral("获取相册列表完成，共13个"));
    }
    void enterStaysWithControlsThatUseIt()
    {
        MainWindow& w = openAndList();
        // A focused link follows itself.
        w.control(ctl::kExportLink)->setFocus();
        QTest::keyClick(w.control(ctl::kExportLink), Qt::Key_Return);
        QCOMPARE(m_desktop->saveFilters.size(), 1);
        QVERIFY(!w.isListRunning());
        // A focused push button is pressed itself.
        w.control(ctl::kOpenFolder)->setFocus();
        QTest::keyClick(w.control(ctl::kOpenFolder), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_desktop->openedFolders.size(), 1);
        QVERIFY(!w.isListRunning());
    }

    // Esc closes the window through its close path.
    void escapeClosesTheWindow()
    {
        MainWindow& w = openAndList();
        w.albumArea().view().setFocus();
        QTest::keyClick(&w.albumArea().view(), Qt::Key_Escape);
        QTRY_VERIFY(!w.isVisible());
    }
    void escapeDuringARunStopsItThenCloses()
    {
        MainWindow& w = open();
        m_fx.server().setLatency(400);
        typeAddress(w, QStringLiteral("thirteen"));
        test::Press(w, ctl::kListButton);
        QVERIFY(w.isListRunning());
        field(w, ctl::kSavePath)->lineEdit()->setFocus();
        QTest::keyClick(field(w, ctl::kSavePath)->lineEdit(), Qt::Key_Escape);
        QVERIFY(w.isVisible()); // not before the run has ended
        QTRY_VERIFY_WITH_TIMEOUT(!w.isListRunning(), 10000);
        QTRY_VERIFY(!w.isVisible());
    }

    // Closing while covers drip: the fetches in flight are abandoned and the
    // window closes within about a second.
    void closingDuringAHeldFillIsQuick()
    {
        MainWindow& w = open();
        startHeldFill(w, 500);
        if (QTest::currentTestFailed())
            return;
        w.close();
        // Closed by abandoning the drips: they would go on until the
        // covers' deadline (a minute) otherwise.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 5000);
    }

    // A file dragged from a file manager onto either field reaches the
    // window's drop handler (the save folder becomes its folder); the field
    // keeps its text.
    void filesDroppedOnTheFields_data()
    {
        QTest::addColumn<int>("number");
        QTest::newRow("address field") << ctl::kAddress;
        QTest::newRow("save-folder field") << ctl::kSavePath;
    }
    void filesDroppedOnTheFields()
    {
        QFETCH(int, number);
        MainWindow& w = open();
        typeAddress(w, QStringLiteral("thirteen"));
        const QString address = field(w, ctl::kAddress)->currentText();
        const QString folder = m_fx.box().path() + QStringLiteral("drop/");
        m_fx.box().write(QStringLiteral("drop/a.jpg"), "x");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(folder + QStringLiteral("a.jpg"))});
        mime.setText(folder + QStringLiteral("a.jpg"));
        QVERIFY(DropOn(field(w, number)->lineEdit(), mime));
        QCOMPARE(field(w, ctl::kSavePath)->currentText(), QDir::toNativeSeparators(folder));
        if (number == ctl::kAddress)
            QCOMPARE(field(w, ctl::kAddress)->currentText(), address);
        QCOMPARE(w.historyEntries(kFolderHistory).value(0), QDir::toNativeSeparators(folder));
    }

    // "全选" with the search window shown selects every row.
    void selectAllWithTheSearchWindowShown()
    {
        MainWindow& w = openAndList();
        test::FollowLink(w, ctl::kFindLink);
        QVERIFY(w.albumArea().searchWindow()->isVisible());
        QTest::mouseClick(w.control(ctl::kSelectAll), Qt::LeftButton);
        QCOMPARE(w.albumArea().view().selectedAlbums().size(), 13);
    }

    // A filter confirmed while a fill runs is applied once the fill has
    // ended: here the fill of a list run in preview mode, held by a cover
    // that drips for ever, is stopped and the refill follows.
    void aFilterConfirmedDuringAFillIsApplied()
    {
        MainWindow& w = open();
        startHeldFill(w, 300);
        if (QTest::currentTestFailed())
            return;
        m_fx.server().clearLog();
        AnswerFilter(QStringLiteral("陷阱"));
        test::FollowLink(w, ctl::kFilterLink);
        // The fill stops, and the refill asks again for the covers that
        // did not come (the dripping one among them).
        QTRY_VERIFY_WITH_TIMEOUT(m_fx.server().requestLog().contains("/covers/600000103.jpg"), 5000);
        QVERIFY(w.isPreviewRunning());
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
