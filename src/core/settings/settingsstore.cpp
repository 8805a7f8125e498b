/*
 * Holds the settings block in memory and translates between its fixed-width records and the typed
 * options the rest of the program uses. Getters convert a record under m_mutex; setters convert
 * back under it, release it and then tell the listeners. The plain setters change memory alone and
 * need a later save(), while toggling an option or adding to a history writes the file at once.
 * Listeners have a mutex of their own.
 */
#include "settings/settingsstore.h"

#include <algorithm>

namespace corvina {

namespace {

// The file's records and the typed values: the one place that knows both.

std::uint16_t Stored16(qint64 value)
{
    // Clamps instead of letting the cast wrap: 70000 is stored as 65535, where a bare cast would
    // give 4464, and -5 is stored as 0.
    return static_cast<std::uint16_t>(std::clamp<qint64>(value, 0, 0xFFFF));
}

DownloadOptions DownloadOptionsOf(const DownloadParams& params)
{
    DownloadOptions options;
    options.minSizeKiB = params.wMinSizeK;
    options.maxSizeKiB = params.wMaxSizeK;
    options.threads = params.wThreads;
    options.timeout = std::chrono::seconds(params.wTimeout);
    return options;
}

// Limits the numbers to 16 bits and nothing more; the repair of thread count and time-out belongs
// to loading.
void StoreDownloadOptions(DownloadParams& params, const DownloadOptions& options)
{
    params.wMinSizeK = Stored16(options.minSizeKiB);
    params.wMaxSizeK = Stored16(options.maxSizeKiB);
    params.wThreads = Stored16(options.threads);
    params.wTimeout = Stored16(options.timeout.count());
}

// last must be the highest value of the enumeration, with the values running from 0 without gaps.
// With last = 2, a stored 2 is a choice, while 3 or 255 gives none.
template <typename Choice> std::optional<Choice> ChoiceOf(std::uint8_t stored, Choice last)
{
    if (stored > static_cast<std::uint8_t>(last))
        return std::nullopt;
    return static_cast<Choice>(stored);
}

// A choice no value stands for stays the byte the file had; one that was a
// value becomes 255 (what a dialog with nothing chosen left in the record).
template <typename Choice> void StoreChoice(std::uint8_t& stored, std::optional<Choice> choice, Choice last)
{
    // With last = 2 and no choice given, a stored 7 stays 7 and a stored 1 becomes 255. Reading a
    // record and storing it back therefore keeps a byte that has no meaning here.
    if (choice)
        stored = static_cast<std::uint8_t>(*choice);
    else if (ChoiceOf(stored, last))
        stored = 0xFF;
}

template <int N> void StoreText(char16_t (&slot)[N], const QString& text)
{
    // A slot that already holds the text is left untouched, because SetSlotText would zero
    // whatever bytes the file had after the terminator. The comparison uses the first N - 1 units,
    // the most a slot can take beside its terminator.
    if (SlotText(slot) != text.left(N - 1))
        SetSlotText(slot, text);
}

NamingOptions NamingOf(const SiteSettings& site)
{
    NamingOptions naming;
    naming.filePrefix = SlotText(site.szFilePrefix);
    naming.fileSuffix = SlotText(site.szFileSuffix);
    naming.replaceFrom = SlotText(site.szReplaceFrom);
    naming.replaceTo = SlotText(site.szReplaceTo);
    naming.folderPrefix = SlotText(site.szFolderPrefix);
    naming.folderSuffix = SlotText(site.szFolderSuffix);
    naming.nameSource = ChoiceOf(site.nNameSource, NameSource::Address);
    naming.folderNaming = ChoiceOf(site.nFolderName, FolderNaming::NoFolder);
    return naming;
}

void StoreNaming(SiteSettings& site, const NamingOptions& naming)
{
    StoreText(site.szFilePrefix, naming.filePrefix);
    StoreText(site.szFileSuffix, naming.fileSuffix);
    StoreText(site.szReplaceFrom, naming.replaceFrom);
    StoreText(site.szReplaceTo, naming.replaceTo);
    StoreText(site.szFolderPrefix, naming.folderPrefix);
    StoreText(site.szFolderSuffix, naming.folderSuffix);
    StoreChoice(site.nNameSource, naming.nameSource, NameSource::Address);
    StoreChoice(site.nFolderName, naming.folderNaming, FolderNaming::NoFolder);
}

Options OptionsOf(const SiteSettings& site)
{
    // fromInt keeps bits that no Option names, so toggling one option writes the others back as
    // they were.
    return Options::fromInt(site.wFlags);
}

} // namespace

SettingsStore::SettingsStore(QString path) : m_path(std::move(path)) {}

// Keeps array indexes in range: -1 or kSiteCount falls back to kCurrentSite. Setters pass on the
// checked number, so listeners hear of the record that really changed.
int SettingsStore::checkedSite(int site)
{
    return site < 0 || site >= kSiteCount ? kCurrentSite : site;
}

// Writing straight back puts the repaired values, or the first-start defaults, on disk. One lock
// spans both steps because LoadSettings zeroes the block first, and a reader must not see it half
// filled.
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
    // The block is copied while the lock is held, so the fields of the copy belong to the same
    // moment.
    return m_file;
}

DownloadOptions SettingsStore::downloadOptions(int site) const
{
    std::lock_guard lock(m_mutex);
    return DownloadOptionsOf(m_file.download[checkedSite(site)]);
}

NamingOptions SettingsStore::naming(int site) const
{
    std::lock_guard lock(m_mutex);
    return NamingOf(m_file.sites[checkedSite(site)]);
}

Options SettingsStore::options(int site) const
{
    std::lock_guard lock(m_mutex);
    return OptionsOf(m_file.sites[checkedSite(site)]);
}

bool SettingsStore::option(int site, Option option) const
{
    return options(site).testFlag(option);
}

void SettingsStore::setDownloadOptions(int site, const DownloadOptions& options)
{
    site = checkedSite(site);
    {
        std::lock_guard lock(m_mutex);
        StoreDownloadOptions(m_file.download[site], options);
    }
    // Called after the lock is released, so a listener may read the new values from the store
    // without waiting on a mutex its own thread holds.
    notify(SettingsChange::Download, site);
}

void SettingsStore::setNaming(int site, const NamingOptions& naming)
{
    site = checkedSite(site);
    {
        std::lock_guard lock(m_mutex);
        StoreNaming(m_file.sites[site], naming);
    }
    notify(SettingsChange::Naming, site);
}

void SettingsStore::setOptions(int site, Options options)
{
    site = checkedSite(site);
    {
        std::lock_guard lock(m_mutex);
        m_file.sites[site].wFlags = static_cast<std::uint16_t>(options.toInt());
    }
    notify(SettingsChange::Toggles, site);
}

bool SettingsStore::toggleOption(int site, Option option)
{
    site = checkedSite(site);
    bool set;
    {
        // Reading, flipping and storing share one lock; otherwise two toggles at the same time
        // could both start from the old flags and one would be lost.
        std::lock_guard lock(m_mutex);
        Options options = OptionsOf(m_file.sites[site]);
        options.setFlag(option, !options.testFlag(option));
        m_file.sites[site].wFlags = static_cast<std::uint16_t>(options.toInt());
        set = options.testFlag(option);
        SaveSettings(m_file, m_path);
    }
    notify(SettingsChange::Toggles, site);
    return set;
}

bool SettingsStore::addToHistory(int kind, const QString& text)
{
    {
        std::lock_guard lock(m_mutex);
        // A refused text (empty, too long, already present or of an unknown kind) causes neither a
        // write nor a notification.
        if (!AddToHistory(kind, m_file, text))
            return false;
        SaveSettings(m_file, m_path);
    }
    // AddToHistory has refused unknown kinds by now, so whatever is not the address history is the
    // folder history. Histories belong to no site; kCurrentSite merely fills the argument.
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
    // Ids count up and are not handed back on removal, so an old id does not come to mean a newer
    // listener.
    const int id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void SettingsStore::removeListener(int id)
{
    std::lock_guard lock(m_listenerMutex);
    std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; });
}

// Runs the listeners on the calling thread, in the order they were added. They are called from a
// copy with m_listenerMutex released, so one may add or remove listeners meanwhile; a listener
// removed after the copy was made can still get this one call.
void SettingsStore::notify(SettingsChange change, int site) const
{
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
