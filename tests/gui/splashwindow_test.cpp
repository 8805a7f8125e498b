/*
 * Checks the start-up splash from its picture to its end: the window shape cut from the picture,
 * the place on the screen, the text, and the ways it goes away. Small one-colour pictures with
 * known holes make the expected pixels easy to state. Splashes that are shown are created with new
 * and watched through a QPointer, because a dismissed splash deletes itself later from the event
 * loop; those on the stack are neither shown nor dismissed. Style, picture, timeout and fading are
 * set before showSplash(). The tests without fading expect a platform that cannot change opacity,
 * and the last one turns fading on by force.
 */
#include "gui/splashwindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using corvina::gui::SplashWindow;

namespace {

// Each channel is below the 200 that HasWhiteishPixel() asks for, so the background is not taken
// for text.
constexpr QRgb kBlue = qRgb(20, 40, 120);

// A picture of one colour with the transparent colour at the given pixels.
QImage PictureWithHoles(QSize size, const QList<QPoint>& holes, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(size, format);
    image.fill(kBlue);
    for (const QPoint& p : holes)
        image.setPixel(p, SplashWindow::kTransparentColour);
    return image;
}

bool HasWhiteishPixel(const QImage& image, const QRect& area)
{
    // QRect's bottom() and right() are the last row and column inside it, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The threshold is below 255 so that smoothed glyph edges count as well.
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                return true;
        }
    }
    return false;
}

} // namespace

class TestSplashWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shapeCutsTheTransparentColour_data();
    void shapeCutsTheTransparentColour();
    void builtInPictureIsShaped();
    void nullPictureChangesNothing();
    void centredOnTheScreen();
    void textDrawnInsideItsRectangle();
    void escEndsTheProgram_data();
    void escEndsTheProgram();
    void hideOnClickStyle();
    void timeoutDismisses();
    void withoutFadingShowsAndHidesAtOnce();
    void fadesInAndOutWhenThePlatformCan();
};

void TestSplashWindow::shapeCutsTheTransparentColour_data()
{
    // The format travels as an int and is cast back in the test. The rows differ in pixel layout:
    // four bytes without alpha, four with alpha, and three.
    QTest::addColumn<int>("format");
    QTest::newRow("rgb32") << int(QImage::Format_RGB32);
    QTest::newRow("argb32") << int(QImage::Format_ARGB32);
    QTest::newRow("rgb888") << int(QImage::Format_RGB888);
}

void TestSplashWindow::shapeCutsTheTransparentColour()
{
    QFETCH(int, format);
    // Corners and a hole in the middle are see-through; a colour one step
    // away from the transparent one is not.
    QImage picture =
        PictureWithHoles(QSize(6, 4), {{0, 0}, {5, 0}, {0, 3}, {5, 3}, {2, 1}}, static_cast<QImage::Format>(format));
    // Replaces the solid pixel right of the hole at (2,1), so the match has to be exact and not
    // within a tolerance.
    picture.setPixel(3, 1, qRgb(212, 120, 121));
    SplashWindow splash(QStringLiteral("x"));
    QVERIFY(splash.setPicture(picture));
    // The window takes the size of its picture.
    QCOMPARE(splash.size(), QSize(6, 4));
    const QRegion shape = splash.mask();
    for (const QPoint p : {QPoint(0, 0), QPoint(5, 0), QPoint(0, 3), QPoint(5, 3), QPoint(2, 1)})
        QVERIFY2(!shape.contains(p), qPrintable(QStringLiteral("(%1,%2) is see-through").arg(p.x()).arg(p.y())));
    // These points touch the holes: (1,0) and (5,1) lie beside corners, (1,1) and (3,1) on either
    // side of the middle hole. A shape cut by whole rows or columns would fail here.
    for (const QPoint p : {QPoint(1, 0), QPoint(3, 1), QPoint(1, 1), QPoint(4, 3), QPoint(5, 1)})
        QVERIFY2(shape.contains(p), qPrintable(QStringLiteral("(%1,%2) is solid").arg(p.x()).arg(p.y())));
}

void TestSplashWindow::builtInPictureIsShaped()
{
    const QImage picture = SplashWindow::builtInPicture();
    QVERIFY(!picture.isNull());
    const QRect text = SplashWindow::mainTextRect();
    QVERIFY(QRect(QPoint(0, 0), picture.size()).contains(text));
    const QRegion shape = SplashWindow::shapeOf(picture);
    QVERIFY(!shape.contains(QPoint(0, 0)));                                      // rounded corner
    // The last pixel is at width - 1 and height - 1.
    QVERIFY(!shape.contains(QPoint(picture.width() - 1, picture.height() - 1))); // rounded corner
    // The whole text rectangle is solid picture.
    QCOMPARE(shape.intersected(text), QRegion(text));
}

void TestSplashWindow::nullPictureChangesNothing()
{
    SplashWindow splash(QStringLiteral("x"));
    // A good picture goes in first, so that there is a size and a shape for the refused one to
    // leave alone.
    QVERIFY(splash.setPicture(PictureWithHoles(QSize(8, 8), {{0, 0}})));
    QVERIFY(!splash.setPicture(QImage()));
    QCOMPARE(splash.size(), QSize(8, 8));
    QVERIFY(!splash.mask().contains(QPoint(0, 0)));
}

void TestSplashWindow::centredOnTheScreen()
{
    SplashWindow splash(QStringLiteral("x"));
    QVERIFY(splash.setPicture(PictureWithHoles(QSize(120, 80), {})));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // One pixel of tolerance covers integer rounding. On a screen 801 wide the centre is 400,
    // while a splash of 120 placed at 340 covers 340 to 459 and has its centre at 399.
    QVERIFY(qAbs(splash.geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(splash.geometry().center().y() - screen.center().y()) <= 1);
}

void TestSplashWindow::textDrawnInsideItsRectangle()
{
    SplashWindow splash(QStringLiteral("正在读取配置 WWWW MMMM WWWW MMMM WWWW MMMM"));
    splash.setFadingEnabled(false);
    QVERIFY(splash.setPicture(PictureWithHoles(QSize(160, 120), {})));
    // Both corner points belong to the rectangle: 80 x 60 pixels, too narrow for the text on one
    // line.
    const QRect rect(QPoint(20, 30), QPoint(99, 89));
    splash.setTextRect(rect);
    splash.setTextColour(Qt::white);
    splash.setTextFlags(Qt::AlignVCenter | Qt::TextWordWrap);
    const QImage shot = splash.grab().toImage();
    QVERIFY(HasWhiteishPixel(shot, rect));
    // Word-wrapped and vertically centred: nothing outside the rectangle.
    QImage outside = shot.convertToFormat(QImage::Format_RGB32);
    // Painting over the rectangle removes the text inside it, so any whitish pixel left was drawn
    // outside. The temporary painter ends with this statement, before the image is read.
    QPainter(&outside).fillRect(rect, QColor(kBlue));
    QVERIFY(!HasWhiteishPixel(outside, outside.rect()));
}

void TestSplashWindow::escEndsTheProgram_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("main window style") << int(SplashWindow::FadeIn | SplashWindow::FadeOut |
                                              SplashWindow::CentreOnScreen);
    QTest::newRow("hide on click") << int(SplashWindow::HideOnClick);
}

void TestSplashWindow::escEndsTheProgram()
{
    QFETCH(int, style);
    auto* splash = new SplashWindow(QStringLiteral("x"));
    QPointer<SplashWindow> alive(splash);
    splash->setStyleFlags(style);
    QVERIFY(splash->setPicture(PictureWithHoles(QSize(40, 30), {})));
    QList<int> exits;
    // The handler records the code, so Esc can be checked without ending the test program.
    splash->setExitHandler([&exits](int code) { exits.append(code); });
    splash->showSplash();
    QTest::keyClick(splash, Qt::Key_Escape);
    QCOMPARE(exits, QList<int>{0});
    // Any other key only dismisses the splash, and only with the style.
    QTest::keyClick(splash, Qt::Key_A);
    // Deletion needs the event loop; without this wait the pointer would still be set.
    QTest::qWait(10);
    QCOMPARE(exits, QList<int>{0});
    QCOMPARE(alive.isNull(), bool(style & SplashWindow::HideOnClick));
    // Deletes the splash that stayed; for one already gone the pointer is null and delete does
    // nothing.
    delete alive.data();
}

void TestSplashWindow::hideOnClickStyle()
{
    for (const bool hideOnClick : {false, true}) {
        auto* splash = new SplashWindow(QStringLiteral("x"));
        QPointer<SplashWindow> alive(splash);
        splash->setStyleFlags(SplashWindow::CentreOnScreen | (hideOnClick ? SplashWindow::HideOnClick : 0));
        QVERIFY(splash->setPicture(PictureWithHoles(QSize(40, 30), {})));
        QSignalSpy dismissed(splash, &SplashWindow::dismissed);
        splash->showSplash();
        // A right click in the middle of the 40 x 30 picture; dismissal is not limited to the left
        // button.
        QTest::mouseClick(splash, Qt::RightButton, {}, QPoint(20, 15));
        QTest::qWait(10);
        QCOMPARE(dismissed.count(), hideOnClick ? 1 : 0);
        QCOMPARE(alive.isNull(), hideOnClick); // a dismissed splash deletes itself
        delete alive.data();
    }
}

void TestSplashWindow::timeoutDismisses()
{
    auto* splash = new SplashWindow(QStringLiteral("x"));
    QPointer<SplashWindow> alive(splash);
    QVERIFY(splash->setPicture(PictureWithHoles(QSize(40, 30), {})));
    // The 50 ms run out only while events are processed, which the waiting check below does.
    splash->setTimeoutMs(50);
    splash->showSplash();
    QVERIFY(splash->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 2000);
}

void TestSplashWindow::withoutFadingShowsAndHidesAtOnce()
{
    // Offscreen cannot change a window's opacity.
    QVERIFY(!SplashWindow::platformCanFade());
    auto* splash = new SplashWindow(QStringLiteral("x"));
    QPointer<SplashWindow> alive(splash);
    QVERIFY(splash->setPicture(PictureWithHoles(QSize(40, 30), {})));
    QSignalSpy dismissed(splash, &SplashWindow::dismissed);
    splash->showSplash();
    QVERIFY(splash->isVisible());
    QCOMPARE(splash->windowOpacity(), 1.0);
    splash->dismiss();
    QCOMPARE(dismissed.count(), 1); // at once, before any event is processed
    QVERIFY(!splash->isVisible());
    // The object still exists here because its deletion waits for the event loop.
    splash->dismiss(); // a second call is harmless
    QCOMPARE(dismissed.count(), 1);
    QTRY_VERIFY(alive.isNull());
}

void TestSplashWindow::fadesInAndOutWhenThePlatformCan()
{
    // Offscreen keeps the opacity value but says at every step that it
    // cannot apply it; that is the point of this test, so keep it quiet.
    static QtMessageHandler previous = nullptr;
    // A message handler is a plain function pointer, so the lambda can capture nothing and reaches
    // the former handler through a static variable.
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QLatin1String("window opacity")))
            previous(type, context, text);
    });
    // A failed check returns from the function early; the guard restores the handler then too.
    const auto restore = qScopeGuard([] { qInstallMessageHandler(previous); });

    auto* splash = new SplashWindow(QStringLiteral("x"));
    QPointer<SplashWindow> alive(splash);
    splash->setFadingEnabled(true);
    QVERIFY(splash->setPicture(PictureWithHoles(QSize(40, 30), {})));
    QSignalSpy dismissed(splash, &SplashWindow::dismissed);
    QElapsedTimer clock;
    clock.start();
    splash->showSplash();
    QVERIFY(splash->isVisible());
    // Read straight after showing, before the fade has had time to get far.
    QVERIFY(splash->windowOpacity() < 0.5);
    QTRY_COMPARE_WITH_TIMEOUT(splash->windowOpacity(), 1.0, 3000);
    // The lower bound shows that the opacity rose over time and did not jump to 1.0.
    QVERIFY(clock.elapsed() >= 400);

    clock.restart();
    splash->dismiss();
    // With fading, the signal waits for the end of the fade, unlike the immediate one in the test
    // above.
    QCOMPARE(dismissed.count(), 0);
    QVERIFY(splash->isVisible()); // still fading out
    QTRY_COMPARE_WITH_TIMEOUT(dismissed.count(), 1, 3000);
    QVERIFY(clock.elapsed() >= 150);
    QTRY_VERIFY(alive.isNull());
}

QTEST_MAIN(TestSplashWindow)
#include "splashwindow_test.moc"
