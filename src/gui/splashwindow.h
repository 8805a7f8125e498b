#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QPropertyAnimation;
class QTimer;

namespace corvina::gui {

// The borderless picture window shown centred on the screen while the
// configuration is fetched at start-up. Its shape is the picture without
// the pixels of kTransparentColour (those are see-through and do not take
// clicks); the text is drawn on the picture. It fades in when shown and out
// when dismissed where the platform can change a window's opacity, and
// deletes itself once dismissed. Esc typed to it ends the program.
class SplashWindow final : public QWidget {
    Q_OBJECT
public:
    enum StyleFlag : int {
        FadeIn = 0x01,
        FadeOut = 0x02,
        DropShadow = 0x04, // accepted, no effect here (the window system draws shadows, if any)
        CentreOnScreen = 0x08,
        CentreOnParent = 0x10,
        HideOnClick = 0x20, // a mouse button or key press dismisses it
    };

    static constexpr QRgb kTransparentColour = qRgb(212, 120, 120);
    static constexpr int kFadeInMs = 500;
    static constexpr int kFadeOutMs = 200;
    // The text area on the picture the main window uses: (30, 50)-(291, 160).
    static QRect mainTextRect() { return QRect(QPoint(30, 50), QPoint(290, 159)); }
    // The built-in picture (a Qt resource).
    static QImage builtInPicture();
    static QString defaultText();

    // A hidden splash owned by parent (optional), with the text drawn on
    // the picture; style FadeIn | FadeOut | CentreOnScreen, no time-out.
    explicit SplashWindow(const QString& text, QWidget* parent = nullptr);
    ~SplashWindow() override;

    // Takes the window size from the picture, places the window by the
    // centring style and cuts its shape from the transparent colour.
    // False for a null picture (nothing changes then).
    bool setPicture(const QImage& picture);
    // The shape cut from a picture: every run of pixels not of the
    // transparent colour, row by row.
    static QRegion shapeOf(const QImage& picture);

    void setStyleFlags(int flags) { m_style = flags; }
    int styleFlags() const { return m_style; }
    // Milliseconds after show() until the splash dismisses itself; 0 = never.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    void setText(const QString& text);
    QString text() const { return m_text; }
    void setTextRect(const QRect& rect);
    void setTextColour(const QColor& colour);
    // Qt::Alignment and Qt::TextFlag bits; the default centres both ways
    // and wraps words.
    void setTextFlags(int flags);
    void setTextFont(const QFont& font);

    // Shows it where setPicture placed it, without taking the focus; fades
    // in when the style and the platform allow; starts the time-out.
    void showSplash();
    // Fades out (style and platform permitting) or hides at once, then
    // deletes itself. Safe to call more than once.
    void dismiss();

    // Whether fading is used: by default, when the platform changes a
    // window's opacity (not so offscreen, for example).
    static bool platformCanFade();
    void setFadingEnabled(bool enabled) { m_canFade = enabled; }

    // How Esc ends the program; by default the process ends at once with
    // the given code. Tests and the window may replace it.
    void setExitHandler(std::function<void(int)> handler) { m_exit = std::move(handler); }

Q_SIGNALS:
    // Emitted once the splash is hidden, just before it deletes itself.
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void place();
    void finishDismiss();

    QString m_text;
    QPixmap m_picture;
    QRect m_textRect;
    QColor m_textColour = Qt::black;
    int m_textFlags;
    QFont m_textFont;
    int m_style = FadeIn | FadeOut | CentreOnScreen;
    int m_timeoutMs = 0;
    bool m_canFade;
    bool m_dismissing = false;
    QTimer* m_timeout = nullptr;
    QPointer<QPropertyAnimation> m_fade; // the fade-in, while it runs
    std::function<void(int)> m_exit;
};

} // namespace corvina::gui
