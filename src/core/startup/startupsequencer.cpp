#include "startup/startupsequencer.h"

#include "settings/siteoptions.h"
#include "startup/configfetch.h"

#include <system_error>

namespace corvina {

StartupSequencer::StartupSequencer(StartupHost& host, StartupConfig config, CookieJar* cookies, net::Network* network)
    : m_host(host), m_cookies(cookies), m_network(network), m_config(std::move(config))
{
}

StartupSequencer::~StartupSequencer()
{
    m_stop.store(true);
    wait();
}

bool StartupSequencer::start()
{
    if (m_thread.joinable())
        return false;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void StartupSequencer::wait()
{
    // A thread cannot join itself, so a call on the worker returns at once.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void StartupSequencer::run()
{
    QStringList siteNames;
    const bool obtained =
        FetchStartupConfig(ProductIdentifier(kCurrentSite), siteNames, m_config, m_cookies, m_network);

    // A stop (the owner is being destroyed) skips every step not yet begun,
    // so the host hears nothing once its teardown has started.
    const auto step = [this](auto&& call) {
        if (!m_stop.load())
            call();
    };
    step([&] { m_host.configurationObtained(siteNames, siteNames.size() > kCurrentSite ? kCurrentSite : -1); });
    step([this] { m_host.startupFinished(); });
    if (obtained)
        step([this] { CheckForUpdate(m_config, m_host, m_exitDelay); });
}

} // namespace corvina
