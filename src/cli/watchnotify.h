#pragma once

#include "runs/watchrun.h"

namespace corvina {
class Services;
}

namespace corvina::cli {

// The end of "watch run --notify": a desktop notification when the
// setting (corvina.ini [watch] Notify) asks for what the run found. Started
// by the system's timer (systemd's INVOCATION_ID), it waits a while for the
// person to click it and then opens the window on the run's record; on
// Windows the window program shows it from its tray icon. A notification
// that cannot be shown is said on standard error and changes no status.
void TellDesktop(const Services& services, const WatchRunOutcome& outcome, const QString& appFolder);

} // namespace corvina::cli
