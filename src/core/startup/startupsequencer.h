#pragma once

// The folder src/core/startup: what happens before the first run: this
// sequencer, the configuration fetch (configfetch.h, startupconfig.h), the
// update check (updatecheck.h), the program folder (programfolder.h) and
// the start folders (startfolders.h).
//
// The start-up worker: fetches the configuration on a thread of its own and
// then drives the window's start-up steps in a fixed order through
// StartupHost.

#include "startup/startupconfig.h"
#include "startup/updatecheck.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

namespace corvina {

class CookieJar;
namespace net {
class Network;
}

// What the start-up worker reports to the window. Every call arrives on the
// worker thread, in this order: configurationObtained, startupFinished,
// then (only when a configuration was obtained) the UpdateActions of the
// update check. The window queues each call onto the UI thread (keeping
// their order), except showUpdateNotice, which must wait for the message
// box.
class StartupHost : public UpdateActions {
public:
    // The configuration fetch is over (obtained or not): the site list it
    // brought and the site to select (-1: none). The splash can go and the
    // window show.
    virtual void configurationObtained(const QStringList& siteNames, int selectIndex) = 0;
    // The start-up is over: runs may start from now on.
    virtual void startupFinished() = 0;
};

class StartupSequencer final {
public:
    // config.serviceAddresses: the configuration service addresses
    // (ServiceHosts::configAddresses); none means the built-in configuration.
    // cookies: the program's jar the fetch uses (none: no cookies), network
    // the program's (none: direct, one per exchange); both must outlive this
    // object.
    StartupSequencer(StartupHost& host, StartupConfig config, CookieJar* cookies, net::Network* network = nullptr);
    // Skips the steps not yet begun and joins the thread (a fetch in
    // progress still runs to its end: its waits are bounded). The window
    // destroys it first in its destructor, while the host is still whole.
    // Never destroy it while the host makes the worker wait for the UI
    // thread (a blocking queued call): the worker could not return.
    ~StartupSequencer();
    StartupSequencer(const StartupSequencer&) = delete;
    StartupSequencer& operator=(const StartupSequencer&) = delete;

    // Starts the worker thread; once only. False when it could not start.
    bool start();
    // Blocks until the worker has ended (tests; see the destructor's note).
    void wait();

    // Test seam: the pause between opening the update page and the exit.
    void setExitDelayForTest(std::chrono::milliseconds delay) { m_exitDelay = delay; }

private:
    void run();

    StartupHost& m_host;
    CookieJar* m_cookies = nullptr;
    net::Network* m_network = nullptr;
    StartupConfig m_config; // the worker's own copy; only the worker touches it after start()
    std::chrono::milliseconds m_exitDelay{1000};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace corvina
