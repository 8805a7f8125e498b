#pragma once

// The update check at the end of start-up: a published version greater
// than the running one shows the update link, tells the user, opens the
// update page and ends the program.

#include "startup/startupconfig.h"

#include <QString>
#include <QStringView>

#include <chrono>

namespace corvina {

namespace net {
class WaitClock;
}

// What the update check does to the program; the window implements it.
// Called on the start-up worker thread, in this order for an update:
// showUpdateLink, showUpdateNotice (returns once the user closed it),
// openUpdatePage (skipped for an empty address), exitProgram; otherwise
// only setVersionLine.
class UpdateActions {
public:
    virtual ~UpdateActions() = default;
    // A newer version is published: the front end offers "程序有更新",
    // which opens updatePage.
    virtual void showUpdateLink(const QString& updatePage) = 0;
    // A plain OK message box; blocks until it was closed.
    virtual void showUpdateNotice(const QString& text) = 0;
    virtual void openUpdatePage(const QString& url) = 0;
    // Ends the whole program with this exit code.
    virtual void exitProgram(int code) = 0;
    // The text of the version line.
    virtual void setVersionLine(const QString& text) = 0;
};

// "版本号：" + latest version, cut before its first "#".
QString PublishedVersionText(const QString& latestVersion);
// Ordinal comparison by UTF-16 code units: the first differing unit
// decides, a proper prefix is smaller. True when published > own.
bool IsNewerVersion(QStringView published, QStringView own = kOwnVersionText);

// Whether an update page address may be opened: an http or https address
// with a host. The address comes from the configuration service over plain
// HTTP, so anything else (file:, a local path, smb:, javascript:, ...) is
// ignored rather than handed to the desktop's opener.
bool IsOpenableUpdatePage(const QString& address);

// Texts the check shows.
QString UpdateNoticeText();
QString UpToDateText();

// Compares config.latestVersion with the own version and acts through
// actions. For an update, waits exitDelay on clock after opening the page
// and then calls exitProgram(0). An update page that IsOpenableUpdatePage
// refuses is treated as an empty one: the link shows but opens nothing, and
// no page is opened. clock: none waits on the steady clock (tests: a
// simulated one).
void CheckForUpdate(const StartupConfig& config, UpdateActions& actions,
                    std::chrono::milliseconds exitDelay = std::chrono::milliseconds(1000),
                    net::WaitClock* clock = nullptr);

} // namespace corvina
