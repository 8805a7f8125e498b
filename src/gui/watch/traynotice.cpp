#include "gui/watch/traynotice.h"

#include <QApplication>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>

namespace corvina::gui {

namespace {

// How long the message may wait for the person before the program ends.
constexpr int kNoticeMs = 10 * 60 * 1000;

} // namespace

int ShowTrayNotice(const QString& appFolder, qint64 record, const QString& text)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return 1;
    const QString title = text.section(QLatin1Char('\n'), 0, 0);
    const QString body = text.section(QLatin1Char('\n'), 1);
    QSystemTrayIcon tray(QApplication::windowIcon());
    tray.setToolTip(QStringLiteral("Corvina 关注列表"));
    QObject::connect(&tray, &QSystemTrayIcon::messageClicked, [&] {
        QStringList args;
        if (!appFolder.isEmpty())
            args << QStringLiteral("--app-folder") << appFolder;
        args << QStringLiteral("--watch-record") << QString::number(record);
        QProcess::startDetached(QApplication::applicationFilePath(), args);
        QApplication::quit();
    });
    QObject::connect(&tray, &QSystemTrayIcon::activated, [&] { Q_EMIT tray.messageClicked(); });
    tray.show();
    tray.showMessage(title.isEmpty() ? QStringLiteral("关注列表") : title, body, QSystemTrayIcon::Information,
                     kNoticeMs);
    QTimer::singleShot(kNoticeMs, qApp, &QApplication::quit);
    return QApplication::exec();
}

} // namespace corvina::gui
