#pragma once

// Saves a picture of a widget into $CORVINA_SCREENSHOT_DIR when that is
// set, so a person can look at what the tests showed. Always checks that
// the widget renders to a picture of some size.

#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace corvina::test {

inline void saveScreenshot(QWidget* widget, const QString& name)
{
    const QPixmap picture = widget->grab();
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() > 50 && picture.height() > 20);
    const QString folder = qEnvironmentVariable("CORVINA_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        QVERIFY(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }
}

} // namespace corvina::test
