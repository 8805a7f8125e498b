#include "gui/splashwindow.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// Q_INIT_RESOURCE must be used outside any namespace; the resources of a
// static library are not registered by themselves.
static void initSplashResources()
{
    Q_INIT_RESOURCE(splash);
}

namespace corvina::gui {

namespace {

void EndProcessNow(int code)
{
    // "At once": no event loop, no destructors that could wait for the
    // start-up worker's network request. Nothing is left unsaved: settings
    // are written at fixed moments, never on close.
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace

QImage SplashWindow::builtInPicture()
{
    initSplashResources();
    return QImage(QStringLiteral(":/splash/splash.png"));
}

QString SplashWindow::defaultText()
{
    return QStringLiteral("正在读取配置，请稍候……");
}

SplashWindow::SplashWindow(const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_text(text),
      m_textFlags(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap), m_canFade(platformCanFade()),
      m_exit(&EndProcessNow)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::ClickFocus); // a click gives it the keyboard, so Esc reaches it
    setCursor(Qt::ArrowCursor);
    setAccessibleName(QStringLiteral("启动画面"));
    setAccessibleDescription(text);
    setWindowTitle(text);
    m_textFont = font();
    m_textFont.setPointSize(10);
    m_textFont.setWeight(QFont::Normal);
    m_textFont.setItalic(false);
    m_textFont.setUnderline(false);
}

SplashWindow::~SplashWindow() = default;

bool SplashWindow::platformCanFade()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("windows") ||
           platform == QLatin1String("cocoa");
}

QRegion SplashWindow::shapeOf(const QImage& picture)
{
    // Each row's runs of pixels that are not the transparent colour become
    // rectangles one pixel high. Colours are compared without alpha, so a
    // picture with an alpha channel marks its see-through parts the same way.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb cut = kTransparentColour & RGB_MASK;
    QList<QRect> runs;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        int x = 0;
        while (x < rgb.width()) {
            while (x < rgb.width() && (line[x] & RGB_MASK) == cut)
                ++x;
            const int start = x;
            while (x < rgb.width() && (line[x] & RGB_MASK) != cut)
                ++x;
            if (x > start)
                runs.append(QRect(start, y, x - start, 1));
        }
    }
    // The runs are already in the row-major, non-overlapping order setRects wants.
    QRegion shape;
    shape.setRects(runs.constData(), static_cast<int>(runs.size()));
    return shape;
}

bool SplashWindow::setPicture(const QImage& picture)
{
    if (picture.isNull())
        return false;
    m_picture = QPixmap::fromImage(picture);
    setFixedSize(picture.size());
    place();
    setMask(shapeOf(picture));
    update();
    return true;
}

void SplashWindow::place()
{
    QRect area;
    if ((m_style & CentreOnParent) && parentWidget())
        area = parentWidget()->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

void SplashWindow::setText(const QString& text)
{
    m_text = text;
    setAccessibleDescription(text);
    update();
}

void SplashWindow::setTextRect(const QRect& rect)
{
    m_textRect = rect;
    update();
}

void SplashWindow::setTextColour(const QColor& colour)
{
    m_textColour = colour;
    update();
}

void SplashWindow::setTextFlags(int flags)
{
    m_textFlags = flags;
    update();
}

void SplashWindow::setTextFont(const QFont& font)
{
    m_textFont = font;
    update();
}

void SplashWindow::showSplash()
{
    place();
    if ((m_style & FadeIn) && m_canFade) {
        setWindowOpacity(0.0);
        show();
        m_fade = new QPropertyAnimation(this, "windowOpacity", this);
        m_fade->setDuration(kFadeInMs);
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        m_fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        show();
    }
    if (m_timeoutMs > 0) {
        m_timeout = new QTimer(this);
        m_timeout->setSingleShot(true);
        connect(m_timeout, &QTimer::timeout, this, &SplashWindow::dismiss);
        m_timeout->start(m_timeoutMs);
    }
}

void SplashWindow::dismiss()
{
    if (m_dismissing)
        return;
    m_dismissing = true;
    if (m_timeout)
        m_timeout->stop();
    if (m_fade) // a fade-in still running
        m_fade->stop();
    if ((m_style & FadeOut) && m_canFade && isVisible()) {
        auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(kFadeOutMs);
        fade->setStartValue(windowOpacity());
        fade->setEndValue(0.0);
        connect(fade, &QPropertyAnimation::finished, this, &SplashWindow::finishDismiss);
        fade->start();
    } else {
        finishDismiss();
    }
}

void SplashWindow::finishDismiss()
{
    hide();
    Q_EMIT dismissed();
    deleteLater();
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    if (!m_text.isEmpty() && m_textRect.isValid()) {
        painter.setFont(m_textFont);
        painter.setPen(m_textColour);
        painter.drawText(m_textRect, m_textFlags, m_text);
    }
}

void SplashWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        m_exit(0);
        return;
    }
    if (m_style & HideOnClick)
        dismiss();
}

void SplashWindow::mousePressEvent(QMouseEvent*)
{
    if (m_style & HideOnClick)
        dismiss();
}

} // namespace corvina::gui
