// The taskbar button's progress on Linux: the launcher entry's Update
// signals on a private bus of the test's own (a dbus-daemon it starts), as
// a dock receives them: the program's desktop entry, the progress, shown
// or not, urgent after failures; no signal for a step too small to show.
// Windows' ITaskbarList3 has no test here (no taskbar under Wine's
// offscreen platform).

#include "notify/taskbarprogress.h"
#include "support/gui/privatebus.h"

#include <QTest>
#include <QVariantMap>
#ifndef Q_OS_WIN
#include <QDBusConnection>
#endif

#include <vector>

class TaskbarProgressTest : public QObject {
    Q_OBJECT

public:
    struct Update {
        QString app;
        QVariantMap properties;
    };
    std::vector<Update> updates;

public Q_SLOTS:
    void onUpdate(const QString& app, const QVariantMap& properties) { updates.push_back({app, properties}); }

private Q_SLOTS:
    void theDockHearsTheProgressOfTheDesktopEntry()
    {
#ifdef Q_OS_WIN
        QSKIP("the launcher entry is a Linux desktop's");
#else
        if (!corvina::test::PrivateBus::available())
            QSKIP("dbus-daemon is not installed (Debian package dbus)");
        corvina::test::PrivateBus bus;
        const QString address = bus.start();
        QVERIFY(!address.isEmpty());
        {
            QDBusConnection dock = QDBusConnection::connectToBus(address, QStringLiteral("dock"));
            QVERIFY(dock.isConnected());
            QVERIFY(dock.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                 QStringLiteral("Update"), this, SLOT(onUpdate(QString, QVariantMap))));
            corvina::notify::TaskbarProgress bar(address);
            bar.show(0, 600);
            bar.show(0, 600); // nothing changed
            bar.show(300, 600);
            bar.show(301, 601); // the same thousandth
            bar.setFailed(true);
            bar.clear();
            QTRY_COMPARE_WITH_TIMEOUT(updates.size(), std::size_t{4}, 5000);
            QTest::qWait(200);
            QCOMPARE(updates.size(), std::size_t{4});
            for (const Update& u : updates)
                QCOMPARE(u.app, QStringLiteral("application://org.corvina.Corvina.desktop"));
            auto at = [&](std::size_t i, const char* key) {
                return updates[i].properties.value(QString::fromLatin1(key));
            };
            QCOMPARE(at(0, "progress").toDouble(), 0.0);
            QCOMPARE(at(0, "progress-visible").toBool(), true);
            QCOMPARE(at(1, "progress").toDouble(), 0.5);
            QCOMPARE(at(1, "urgent").toBool(), false);
            QCOMPARE(at(2, "urgent").toBool(), true);
            QCOMPARE(at(3, "progress-visible").toBool(), false);
            QCOMPARE(at(3, "urgent").toBool(), false);
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("dock"));
#endif
    }
};

QTEST_GUILESS_MAIN(TaskbarProgressTest)
#include "taskbarprogress_test.moc"
