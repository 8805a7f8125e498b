#pragma once

// A scheduled watch run's notice from the tray icon, for a system without
// a notification service on a bus (Windows, where the tray's message is
// shown as a toast): corvina-cli watch run --notify starts the window
// program with --watch-notice for it. A click on the message starts the
// program again on the run's record; otherwise it ends once the message
// has gone.

#include <QString>

namespace corvina::gui {

// text: the title, then the notice's lines, separated by '\n'. Runs the
// event loop; returns the program's exit status.
int ShowTrayNotice(const QString& appFolder, qint64 record, const QString& text);

} // namespace corvina::gui
