#pragma once

// What the desktop notification at the end of a watch run says, from the
// run's outcome and the user's setting (corvina.ini [watch] Notify): new
// pictures ("新增N张图片（M个相册）") and problems ("N张下载失败", "登录已失效",
// no member read). The front ends show it: over D-Bus on Linux, from the
// tray icon on Windows (src/notify).

#include "runs/watchrun.h"
#include "settings/programsettings.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace corvina {

struct WatchNotice {
    QString summary;   // the title
    QStringList lines; // the body, one fact a line
    bool problem = false;
    qint64 record = 0; // the run's record (watchruns.h), which the notification's action opens
};

// The notice, or none when there is nothing the setting asks to tell (or
// the run was stopped: the person who stopped it knows).
std::optional<WatchNotice> NoticeOfWatchRun(const WatchRunOutcome& outcome, NotifyWhen when);

} // namespace corvina
