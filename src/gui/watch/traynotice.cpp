#include "gui/watch/traynotice.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

namespace corvina::gui {

namespace {

// How long the message may wait for the person before the program ends.
constexpr int kNoticeMs = 10 * 60 * 1000;

} // namespace

TrayNotice::TrayNotice(const QString& program, const QString& appFolder, qint64 record, const QString& text)
    : m_program(program), m_appFolder(appFolder), m_record(record), m_title(text.section(QLatin1Char('\n'), 0, 0)),
      m_body(text.section(QLatin1Char('\n'), 1)), m_tray(QApplication::windowIcon())
{
    if (m_title.isEmpty())
        m_title = QStringLiteral("关注列表");
    m_tray.setToolTip(QStringLiteral("Corvina 关注列表：") + m_title);
    connect(&m_tray, &QSystemTrayIcon::messageClicked, this, &TrayNotice::open);
    // A click on the icon itself after the message went away.
    connect(&m_tray, &QSystemTrayIcon::activated, this, &TrayNotice::open);
}

bool TrayNotice::show(int shownMs)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_tray.show();
    m_tray.showMessage(m_title, m_body, QSystemTrayIcon::Information, shownMs);
    return true;
}

QStringList TrayNotice::openArguments() const
{
    QStringList args;
    if (!m_appFolder.isEmpty())
        args << QStringLiteral("--app-folder") << m_appFolder;
    args << QStringLiteral("--watch-record") << QString::number(m_record);
    return args;
}

void TrayNotice::open()
{
    // The message's click and the icon's activation may both come.
    if (m_opened)
        return;
    m_opened = true;
    m_tray.hide();
    Q_EMIT opened(QProcess::startDetached(m_program, openArguments()));
}

int ShowTrayNotice(const QString& appFolder, qint64 record, const QString& text)
{
    TrayNotice notice(QApplication::applicationFilePath(), appFolder, record, text);
    if (!notice.show(kNoticeMs))
        return 1;
    QObject::connect(&notice, &TrayNotice::opened, qApp, [] { QApplication::quit(); });
    QTimer::singleShot(kNoticeMs, qApp, &QApplication::quit);
    return QApplication::exec();
}

} // namespace corvina::gui
