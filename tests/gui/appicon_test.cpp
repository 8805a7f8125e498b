// The application icon is built into the program at every size it is drawn in.

#include "gui/appicon.h"

#include <QTest>

class AppIconTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everySizeIsEmbedded()
    {
        const QIcon icon = corvina::gui::applicationIcon();
        QVERIFY(!icon.isNull());
        for (const int size : {16, 32, 48, 256}) {
            QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
            const QImage image = icon.pixmap(size).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            // Transparent corners, an opaque middle.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
        }
    }
};

QTEST_MAIN(AppIconTest)
#include "appicon_test.moc"
