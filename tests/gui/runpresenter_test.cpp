// What the window's controls allow while the runs go: the runs' phases as
// the core reports them, carried into the window's presenter, and the
// state of every control by its number afterwards.

#include "gui/controls.h"
#include "gui/mainwindow.h"
#include "gui/runpresenter.h"
#include "net/cookiejar.h"
#include "support/gui/privatebus.h"
#include "support/gui/recordingdesktop.h"
#include "support/sandbox.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QVariantMap>
#ifndef Q_OS_WIN
#include <QDBusConnection>
#endif

#include <memory>
#include <vector>

using namespace corvina;
using namespace corvina::gui;

// Each test feeds the window's presenter phase, count and progress reports by hand, so no run has
// to take place, and then reads the controls back by number. A fresh window and sandbox for every
// test keep a lasting change, such as the hidden notice, from reaching the next one. The cookie
// jar and the recorded taskbar updates live as long as the test object. Qt Test runs the private
// slots in the order of declaration, and the bus test relies on being the first.
class RunPresenterTest : public QObject {
    Q_OBJECT

public Q_SLOTS:
    // Public on purpose: Qt Test takes the private slots for tests and would otherwise try to run
    // this one. The name and parameter types must agree with the SLOT() text in the bus test,
    // which is matched only at run time.
    void onLauncherUpdate(const QString&, const QVariantMap& properties) { m_launcher.push_back(properties); }

private:
    std::vector<QVariantMap> m_launcher; // the taskbar's Update signals, in order

    // Members are destroyed in reverse order, so the window declared last goes before the jar and
    // the sandbox it was built with.
    std::unique_ptr<test::Sandbox> m_box;
    CookieJar m_cookies;
    std::unique_ptr<MainWindow> m_window;

    RunPresenter& presenter() { return m_window->presenter(); }
    QWidget* control(int number) { return m_window->control(number); }
    // The cast is used unchecked, so the number has to be that of a button; groupTitle() and
    // text() likewise count on a group box and a label.
    QString caption(int number) { return qobject_cast<QAbstractButton*>(control(number))->text(); }
    QString groupTitle() { return qobject_cast<QGroupBox*>(control(ctl::kAlbumGroup))->title(); }
    QString text(int number) { return qobject_cast<QLabel*>(control(number))->text(); }

    // The controls whose enabled state is not as expected.
    QList<int> enabledNot(std::initializer_list<int> numbers, bool expected)
    {
        // An empty result means that all are as expected, so one QCOMPARE with QList<int>() covers
        // a whole set. With expected false, a disabled find link and an enabled filter link give a
        // list holding just the filter link's number. isEnabled() is also false when a parent
        // widget is disabled, so a lock on a surrounding group counts too.
        QList<int> wrong;
        for (int number : numbers)
            if (control(number)->isEnabled() != expected)
                wrong.append(number);
        return wrong;
    }

    // A complete list run as the presenter hears it: the count arrives while the run is still
    // Running, and Idle comes last. Other tests use it with a count above zero to get the download
    // button enabled.
    void listRun(int albums)
    {
        presenter().runPhaseChanged(Run::List, RunPhase::Running);
        presenter().albumListEnded(albums);
        presenter().runPhaseChanged(Run::List, RunPhase::Idle);
    }

private Q_SLOTS:
    void init()
    {
        m_box = std::make_unique<test::Sandbox>();
        m_window = std::make_unique<MainWindow>(m_box->path(), m_cookies, std::make_unique<test::RecordingDesktop>());
    }
    void cleanup()
    {
        // The window was built on the sandbox's path, so it has to be gone before the sandbox is.
        m_window.reset();
        m_box.reset();
    }

    // First of all, so that the process's session bus is the test's own:
    // the taskbar button after downloads, as a dock hears it. A download
    // that failed pictures leaves a full bar marked urgent (Windows: the
    // error state) after the pool's end took the bar away; the next download
    // clears it; a download without failures leaves nothing.
    void taskbarButtonTellsFailedPicturesUntilTheNextDownload()
    {
#ifdef Q_OS_WIN
        QSKIP("the launcher entry is a Linux desktop's");
#else
        if (!test::PrivateBus::available())
            QSKIP("dbus-daemon is not installed (Debian package dbus)");
        test::PrivateBus bus;
        const QByteArray address = bus.start().toUtf8();
        QVERIFY(!address.isEmpty());
        // Kept to be put back at the end; a null array, unlike an empty one, tells that the
        // variable was not set at all.
        const QByteArray oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        {
            // A connection of its own name, apart from the process's shared session bus, so the
            // updates travel through the daemon as they would to another program.
            QDBusConnection dock = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("dock"));
            // The empty service and path match any sender and any object; only the interface and
            // the signal name select.
            QVERIFY(dock.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                 QStringLiteral("Update"), this, SLOT(onLauncherUpdate(QString, QVariantMap))));
            // back() needs at least one update, so the waits after an empty start test empty()
            // first. A key missing from the update reads as false or 0.
            auto last = [&](const char* key) { return m_launcher.back().value(QString::fromLatin1(key)); };
            // The failure count comes last, after 0 of 0 has removed the bar and the run is Idle,
            // so the urgent mark has to bring the bar back by itself.
            auto download = [&](unsigned failed) {
                presenter().runPhaseChanged(Run::Download, RunPhase::Running);
                presenter().downloadProgress(3, 6);
                presenter().downloadProgress(0, 0); // the pool's end
                presenter().runPhaseChanged(Run::Download, RunPhase::Idle);
                presenter().downloadEnded(failed);
            };

            download(2);
            QTRY_VERIFY_WITH_TIMEOUT(!m_launcher.empty() && last("urgent").toBool(), 5000);
            QCOMPARE(last("progress-visible").toBool(), true);
            // The run only got to 3 of 6, which is 0.5; a value of 1.0 therefore comes from the
            // failure mark and not from leftover progress.
            QCOMPARE(last("progress").toDouble(), 1.0);

            presenter().runPhaseChanged(Run::Download, RunPhase::Running);
            QTRY_VERIFY_WITH_TIMEOUT(!last("urgent").toBool(), 5000);
            QCOMPARE(last("progress-visible").toBool(), false);
            presenter().runPhaseChanged(Run::Download, RunPhase::Idle);

            // Without this the wait below could be met by an update of the run before.
            m_launcher.clear();
            download(0);
            QTRY_VERIFY_WITH_TIMEOUT(!m_launcher.empty() && !last("progress-visible").toBool(), 5000);
            // An early update of this run may already have met the wait; the pause lets later ones
            // arrive, so that the checks see the final state.
            QTest::qWait(100);
            QCOMPARE(last("progress-visible").toBool(), false);
            QCOMPARE(last("urgent").toBool(), false);
        }
        // The block above has ended, so the dock handle no longer holds the connection open when
        // its name is dropped.
        QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
        if (oldAddress.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
#endif
    }

    void beforeAnyRunOnlyTheDownloadButtonIsOff()
    {
        QVERIFY(!control(ctl::kDownloadButton)->isEnabled());
        QCOMPARE(enabledNot({ctl::kSiteCombo, ctl::kAddress, ctl::kListButton, ctl::kSavePath, ctl::kChooseFolder,
                             ctl::kPreview, ctl::kFindLink, ctl::kFilterLink, ctl::kExportLink},
                            true),
                 QList<int>());
        // isHidden() tells whether the widget itself was hidden, and so holds even if the window
        // is not on the screen.
        QVERIFY(!control(ctl::kNotice)->isHidden());
    }

    void listRunLocksItsInputsAndTheAlbumGroup()
    {
        // Checked and counted beforehand, so that the cleared box and the bare title below are the
        // work of the run's start and not just the initial state.
        qobject_cast<QAbstractButton*>(control(ctl::kSelectAll))->setChecked(true);
        presenter().albumListEnded(4); // an earlier count in the caption
        presenter().runPhaseChanged(Run::List, RunPhase::Running);

        QCOMPARE(enabledNot({ctl::kSiteCombo, ctl::kDownloadButton, ctl::kAddress, ctl::kPreview, ctl::kRateLink1,
                             ctl::kRateLink2, ctl::kRateLink3, ctl::kFindLink, ctl::kFilterLink, ctl::kExportLink},
                            false),
                 QList<int>());
        QVERIFY(control(ctl::kListButton)->isEnabled()); // it stops the run
        QCOMPARE(caption(ctl::kListButton), QStringLiteral("终止获取"));
        QCOMPARE(control(ctl::kListButton)->accessibleName(), QStringLiteral("终止获取"));
        QVERIFY(!qobject_cast<QAbstractButton*>(control(ctl::kSelectAll))->isChecked());
        QCOMPARE(groupTitle(), QStringLiteral("相册列表"));
        QVERIFY(control(ctl::kNotice)->isHidden());
        // The save folder belongs to the download run.
        QCOMPARE(enabledNot({ctl::kSavePath, ctl::kChooseFolder}, true), QList<int>());

        // A stop request changes nothing that shows.
        presenter().runPhaseChanged(Run::List, RunPhase::Stopping);
        QCOMPARE(caption(ctl::kListButton), QStringLiteral("终止获取"));
        QVERIFY(!control(ctl::kAddress)->isEnabled());
    }

    void listRunEndsWithTheCountAndTheDownloadButton_data()
    {
        QTest::addColumn<int>("albums");
        QTest::newRow("none") << 0;
        QTest::newRow("fifteen") << 15;
    }
    void listRunEndsWithTheCountAndTheDownloadButton()
    {
        QFETCH(int, albums);
        listRun(albums);
        QCOMPARE(groupTitle(), QStringLiteral("相册列表(共%1个)").arg(albums));
        QCOMPARE(caption(ctl::kListButton), QStringLiteral("获取相册"));
        // Zero is the edge: the title still shows a count of 0, but there is nothing to download
        // and the button stays off.
        QCOMPARE(control(ctl::kDownloadButton)->isEnabled(), albums > 0);
        QCOMPARE(enabledNot({ctl::kSiteCombo, ctl::kAddress, ctl::kPreview, ctl::kRateLink1, ctl::kRateLink2,
                             ctl::kRateLink3, ctl::kFindLink, ctl::kFilterLink, ctl::kExportLink},
                            true),
                 QList<int>());
        // The notice stays hidden from the first list run on.
        QVERIFY(control(ctl::kNotice)->isHidden());
    }

    void downloadRunLocksWhatItReadsAndWrites()
    {
        listRun(3);
        // One list serves both directions, locked during the run and open after it. The download
        // button is left out because it stays enabled to stop the run.
        const std::initializer_list<int> inputs{ctl::kSavePath,     ctl::kAddress,   ctl::kSiteCombo, ctl::kListButton,
                                                ctl::kChooseFolder, ctl::kRateLink1, ctl::kRateLink2, ctl::kRateLink3};
        for (RunPhase phase : {RunPhase::Running, RunPhase::Stopping}) {
            presenter().runPhaseChanged(Run::Download, phase);
            QCOMPARE(enabledNot(inputs, false), QList<int>());
            QCOMPARE(caption(ctl::kDownloadButton), QStringLiteral("终止下载"));
            QVERIFY(control(ctl::kDownloadButton)->isEnabled());
            // The album group stays usable: the grid's selection does not
            // change what this run downloads.
            QCOMPARE(enabledNot({ctl::kPreview, ctl::kFindLink, ctl::kFilterLink, ctl::kExportLink}, true),
                     QList<int>());
        }
        presenter().runPhaseChanged(Run::Download, RunPhase::Idle);
        QCOMPARE(enabledNot(inputs, true), QList<int>());
        QCOMPARE(caption(ctl::kDownloadButton), QStringLiteral("下载"));
        QCOMPARE(control(ctl::kDownloadButton)->accessibleName(), QStringLiteral("下载"));
        QVERIFY(control(ctl::kDownloadButton)->isEnabled());
    }

    void aStopReportedAfterTheEndChangesNothing()
    {
        listRun(2);
        presenter().runPhaseChanged(Run::Download, RunPhase::Running);
        presenter().runPhaseChanged(Run::Download, RunPhase::Idle);
        // A stop report may arrive late; taken at its word, it would lock the inputs again with no
        // Idle to follow.
        presenter().runPhaseChanged(Run::Download, RunPhase::Stopping);
        QCOMPARE(presenter().phase(Run::Download), RunPhase::Idle);
        QCOMPARE(caption(ctl::kDownloadButton), QStringLiteral("下载"));
        QVERIFY(control(ctl::kListButton)->isEnabled());

        presenter().runPhaseChanged(Run::List, RunPhase::Stopping);
        QCOMPARE(caption(ctl::kListButton), QStringLiteral("获取相册"));
        QVERIFY(control(ctl::kAddress)->isEnabled());
    }

    void previewModeTurnsSearchAndFilterOffUntilTheNextListRun()
    {
        // True chooses the preview mode, false leaves it, as the last lines of this test show.
        presenter().gridModeChosen(true);
        QCOMPARE(enabledNot({ctl::kFindLink, ctl::kFilterLink}, false), QList<int>());
        QVERIFY(control(ctl::kExportLink)->isEnabled());
        // The preview fill's own phases change none of the controls.
        presenter().runPhaseChanged(Run::Preview, RunPhase::Running);
        presenter().runPhaseChanged(Run::Preview, RunPhase::Idle);
        QCOMPARE(enabledNot({ctl::kFindLink, ctl::kFilterLink}, false), QList<int>());
        QVERIFY(control(ctl::kListButton)->isEnabled());

        // A list run's end opens every link again, in either mode.
        listRun(1);
        QCOMPARE(enabledNot({ctl::kFindLink, ctl::kFilterLink}, true), QList<int>());

        // Here leaving the mode alone brings the links back, without a list run between.
        presenter().gridModeChosen(true);
        presenter().gridModeChosen(false);
        QCOMPARE(enabledNot({ctl::kFindLink, ctl::kFilterLink}, true), QList<int>());
    }

    void statusLinesAndProgressBar()
    {
        presenter().statusChanged(StatusLine::Phase, QStringLiteral("正在下载第1/3个图集"));
        presenter().statusChanged(StatusLine::Progress, QStringLiteral("已下载3/12......"));
        QCOMPARE(text(ctl::kStatus1), QStringLiteral("正在下载第1/3个图集"));
        QCOMPARE(text(ctl::kStatus2), QStringLiteral("已下载3/12......"));
        presenter().statusChanged(StatusLine::Progress, QString());
        QCOMPARE(text(ctl::kStatus2), QString());

        auto* bar = m_window->findChild<QProgressBar*>(QStringLiteral("progress"));
        QVERIFY(bar);
        QVERIFY(bar->isHidden());
        presenter().downloadProgress(3, 12);
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->maximum(), 12);
        QCOMPARE(bar->value(), 3);
        // A total of 0 means no progress to show; a QProgressBar left visible with the range 0 to
        // 0 would show a busy indicator instead.
        presenter().downloadProgress(0, 0);
        QVERIFY(bar->isHidden());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(RunPresenterTest)
#include "runpresenter_test.moc"
