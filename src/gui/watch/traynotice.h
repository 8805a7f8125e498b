#pragma once

// A scheduled watch run's notice from the tray icon, for a system without
// a notification service on a bus (Windows, where the tray's message is
// shown as a toast): the scheduled run (corvina-watch.exe, or corvina-cli
// watch run --notify) starts the window program with --watch-notice for
// it. A click on the message, or on the icon, starts the program again on
// the run's record; otherwise it ends once the message has gone.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

namespace corvina::gui {

class TrayNotice final : public QObject {
    Q_OBJECT
public:
    // program: the window program a click starts; text: the title, then
    // the notice's lines, separated by '\n'.
    TrayNotice(const QString& program, const QString& appFolder, qint64 record, const QString& text);

    // Shows the icon and its message; false when the desktop has no tray.
    bool show(int shownMs);
    // What a click starts the program with: [--app-folder DIR] --watch-record ID.
    QStringList openArguments() const;
    QSystemTrayIcon& icon() { return m_tray; }

Q_SIGNALS:
    // The person clicked; started: the program could be started.
    void opened(bool started);

private:
    void open();

    QString m_program;
    QString m_appFolder;
    qint64 m_record = 0;
    QString m_title;
    QString m_body;
    QSystemTrayIcon m_tray;
    bool m_opened = false;
};

// The window program's --watch-notice: shows the notice, runs the event
// loop until it is clicked or has gone, returns the exit status (1 when
// there is no tray).
int ShowTrayNotice(const QString& appFolder, qint64 record, const QString& text);

} // namespace corvina::gui
