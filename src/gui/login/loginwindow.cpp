#include "login/loginwindow.h"

#include "gui/controls.h"
#include "login/browsercookiebridge.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace corvina::gui {

namespace {

// The window is laid out in dialog units (a quarter of the font's average
// character width, an eighth of its height), so it scales with the font.
struct DialogUnits {
    explicit DialogUnits(const QWidget* widget)
        : baseX(qMax(1, widget->fontMetrics().averageCharWidth())), baseY(qMax(1, widget->fontMetrics().height()))
    {
    }
    int x(int units) const { return (units * baseX + 2) / 4; }
    int y(int units) const { return (units * baseY + 4) / 8; }
    QRect rect(int left, int top, int width, int height) const { return QRect(x(left), y(top), x(width), y(height)); }
    int baseX;
    int baseY;
};

QString controlName(int id)
{
    return gui::ControlName(id);
}

} // namespace

LoginWindow::LoginWindow(CookieJar& jar, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                          Qt::WindowCloseButtonHint),
      m_profile(new QWebEngineProfile(this)), // no storage name: off the record, nothing on disk
      m_bridge(new BrowserCookieBridge(m_profile->cookieStore(), jar, this)), m_label(new QLabel(this)),
      m_address(new QLineEdit(this)), m_open(new QPushButton(this)), m_browser(new QWebEngineView(this)),
      m_owner(parent)
{
    setWindowTitle(QStringLiteral("登录成功后手动关闭对话框"));
    setObjectName(QStringLiteral("loginWindow"));
    setSizeGripEnabled(false);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);

    m_label->setText(QStringLiteral("网址："));
    m_label->setBuddy(m_address);
    m_address->setObjectName(controlName(kAddressEdit));
    m_address->setAccessibleName(QStringLiteral("网址"));
    m_address->setAccessibleDescription(QStringLiteral("要打开的网页地址，按回车打开"));
    m_open->setObjectName(controlName(kOpenButton));
    m_open->setText(QStringLiteral("打开"));
    m_open->setAccessibleName(QStringLiteral("打开"));
    m_open->setAccessibleDescription(QStringLiteral("打开网址栏中的网页"));
    m_open->setDefault(true);
    m_browser->setObjectName(controlName(kBrowser));
    m_browser->setAccessibleName(QStringLiteral("网页"));
    m_browser->setPage(new QWebEnginePage(m_profile, m_browser));
    m_browser->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(m_address, m_open);
    setTabOrder(m_open, m_browser);
    connect(m_open, &QPushButton::clicked, this, &LoginWindow::openTypedAddress);

    const DialogUnits du(this);
    QRect labelRect = du.rect(2, 4, 24, 9);
    labelRect.setSize(labelRect.size().expandedTo(m_label->sizeHint()));
    m_label->setGeometry(labelRect);
    QRect addressRect = du.rect(27, 2, 410, 12);
    addressRect.setLeft(qMax(addressRect.left(), labelRect.right() + 2));
    m_address->setGeometry(addressRect);
    m_open->setGeometry(du.rect(438, 1, 32, 14));
    m_browser->setGeometry(du.rect(0, 17, 470, 364));
    setMinimumSize(m_open->width() + m_address->x() + du.x(40), m_browser->y() + du.y(40));
    resize(du.x(470), du.y(381));

    // The jar's cookies go to the browser before it opens anything.
    m_bridge->copyJarToBrowser();
}

LoginWindow::~LoginWindow()
{
    // The page must go before its profile, and the bridge saves what is
    // still waiting.
    delete m_browser;
    delete m_bridge;
}

void LoginWindow::setStartAddress(const QString& address)
{
    m_startAddress = address;
}

void LoginWindow::openTypedAddress()
{
    const QString text = m_address->text().trimmed();
    if (text.isEmpty())
        return;
    const QUrl url = QUrl::fromUserInput(text);
    if (url.isValid())
        m_browser->load(url);
}

int LoginWindow::runModal(CookieJar& jar, const QString& startAddress, QWidget* owner)
{
    LoginWindow window(jar);
    window.m_owner = owner;
    window.setStartAddress(startAddress);
    return window.exec();
}

void LoginWindow::done(int result)
{
    m_bridge->saveNow();
    QDialog::done(result);
}

void LoginWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        startUp();
    }
}

void LoginWindow::startUp()
{
    // Centred over the owner (for a window without parent, over the owner
    // it was opened for, else over the screen).
    const QWidget* owner = m_owner ? m_owner->window() : nullptr;
    QRect area =
        owner && owner->isVisible() ? owner->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid()) {
        QRect frame = frameGeometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }

    if (!m_startAddress.isEmpty()) {
        m_address->setText(m_startAddress);
        openTypedAddress();
    } else {
        m_address->setText(QGuiApplication::clipboard()->text());
    }
    m_address->setFocus();
}

void LoginWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    placeControls();
}

void LoginWindow::placeControls()
{
    const int cx = width();
    const int cy = height();
    // Browser to the right and bottom edges; "打开" at the right edge; the
    // address line up to a small gap before it.
    m_browser->setGeometry(QRect(m_browser->pos(), QPoint(cx - 1, cy - 1)));
    m_open->move(cx - m_open->width(), m_open->y());
    m_address->setGeometry(m_address->x(), m_address->y(), qMax(0, m_open->x() - kButtonGap - m_address->x()),
                           m_address->height());
}

void LoginWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter opens the address only from the address line (or the button);
    // an Enter the page left unused must not reload the typed address.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !m_address->hasFocus() && !m_open->hasFocus()) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace corvina::gui
