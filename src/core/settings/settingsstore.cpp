/*
 * Holds one settings block in memory and routes reads and changes through m_mutex. Readers copy
 * out under the lock; changers edit in a nested scope so the lock is gone before notify runs. The
 * listener list has its own mutex, and no method here takes both at once, so a listener may call
 * back into the store.
 */
#include "settings/settingsstore.h"

#include <algorithm>

namespace corvina {

SettingsStore::SettingsStore(QString path) : m_path(std::move(path)) {}

// Valid indexes are 0 to kSiteCount - 1; -1 and kSiteCount both fall back to kCurrentSite, so the
// array accesses below stay in bounds.
int SettingsStore::checkedSite(int site)
{
    return site < 0 || site >= kSiteCount ? kCurrentSite : site;
}

void SettingsStore::loadAndRewrite()
{
    {
        std::lock_guard lock(m_mutex);
        LoadSettings(m_file, m_path);
        SaveSettings(m_file, m_path);
    }
    notify(SettingsChange::Loaded, kCurrentSite);
}

bool SettingsStore::save() const
{
    std::lock_guard lock(m_mutex);
    return SaveSettings(m_file, m_path);
}

SettingsFile SettingsStore::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return m_file;
}

DownloadParams SettingsStore::downloadParams(int site) const
{
    std::lock_guard lock(m_mutex);
    return m_file.download[checkedSite(site)];
}

SiteSettings SettingsStore::siteSettings(int site) const
{
    std::lock_guard lock(m_mutex);
    return m_file.sites[checkedSite(site)];
}

void SettingsStore::updateDownloadParams(int site, const std::function<void(DownloadParams&)>& change)
{
    // Resolved before the change so that listeners are told the index of the record actually
    // edited.
    site = checkedSite(site);
    {
        std::lock_guard lock(m_mutex);
        // change runs with the non-recursive m_mutex held, so it must not call a store method that
        // locks it: that would deadlock.
        change(m_file.download[site]);
    }
    notify(SettingsChange::DownloadParams, site);
}

void SettingsStore::updateSite(int site, const std::function<void(SiteSettings&)>& change)
{
    site = checkedSite(site);
    {
        std::lock_guard lock(m_mutex);
        change(m_file.sites[site]);
    }
    notify(SettingsChange::SiteSettings, site);
}

bool SettingsStore::option(int site, std::uint16_t bit) const
{
    std::lock_guard lock(m_mutex);
    return (m_file.sites[checkedSite(site)].wFlags & bit) != 0;
}

bool SettingsStore::toggleOption(int site, std::uint16_t bit)
{
    site = checkedSite(site);
    bool set;
    {
        std::lock_guard lock(m_mutex);
        std::uint16_t& flags = m_file.sites[site].wFlags;
        // The XOR is computed as int, hence the cast. Flags 0x0005 with bit 0x0004 become 0x0001,
        // and the result is false.
        flags = static_cast<std::uint16_t>(flags ^ bit);
        set = (flags & bit) != 0;
        SaveSettings(m_file, m_path);
    }
    notify(SettingsChange::Options, site);
    return set;
}

bool SettingsStore::addToHistory(int kind, const QString& text)
{
    {
        std::lock_guard lock(m_mutex);
        // Returning here releases the lock and skips both the save and the notification.
        if (!AddToHistory(kind, m_file, text))
            return false;
        SaveSettings(m_file, m_path);
    }
    notify(kind == kAddressHistory ? SettingsChange::AddressHistory : SettingsChange::FolderHistory, kCurrentSite);
    return true;
}

QStringList SettingsStore::history(int kind) const
{
    std::lock_guard lock(m_mutex);
    return HistoryEntries(m_file, kind);
}

int SettingsStore::addListener(Listener listener)
{
    std::lock_guard lock(m_listenerMutex);
    const int id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void SettingsStore::removeListener(int id)
{
    std::lock_guard lock(m_listenerMutex);
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

void SettingsStore::notify(SettingsChange change, int site) const
{
    // Listeners run from a copy, so they may add or remove listeners meanwhile; one removed during
    // a round can still be called in it.
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(m_listenerMutex);
        for (const auto& entry : m_listeners)
            listeners.push_back(entry.second);
    }
    for (const Listener& listener : listeners)
        listener(change, site);
}

} // namespace corvina
