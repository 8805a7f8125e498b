#include "state/services.h"

#include <QDir>

namespace corvina {

namespace {
QString FolderWithSeparator(const QString& folder)
{
    QString out = QDir::fromNativeSeparators(folder);
    if (!out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}
} // namespace

Services::Services(const QString& folder, CookieJar& cookies, UserInterface* ui, net::WaitClock* clock)
    : m_appFolder(FolderWithSeparator(folder)), m_settings(m_appFolder + QString::fromUtf16(kSettingsFileName)),
      m_programSettings(ProgramSettings::load(folder)),
      m_ledger(std::make_unique<Ledger>(m_appFolder + QString::fromUtf16(kLedgerFileName))), m_cookies(cookies),
      m_network(std::make_unique<net::Network>(m_programSettings.network(), net::Network::ProxyLookup{}, clock)),
      m_ui(ui)
{
    // A wait for the ledger's lock is told by whichever front end is attached.
    m_ledger->setLockNotice([this](const QString& text) {
        if (m_ui)
            m_ui->ledgerNotice(text);
    });
}

ProgramSettings Services::programSettings() const
{
    std::lock_guard lock(m_programMutex);
    return m_programSettings;
}

bool Services::updateProgramSettings(const std::function<void(ProgramSettings&)>& change)
{
    ProgramSettings now;
    std::vector<std::function<void(const ProgramSettings&)>> listeners;
    bool saved = false;
    {
        std::lock_guard lock(m_programMutex);
        m_programSettings = ProgramSettings::load(m_appFolder);
        change(m_programSettings);
        saved = m_programSettings.save(m_appFolder);
        now = m_programSettings;
        for (const auto& entry : m_programListeners)
            listeners.push_back(entry.second);
    }
    // Outside the lock: a listener may read the settings again.
    for (const auto& listener : listeners)
        listener(now);
    return saved;
}

int Services::addProgramSettingsListener(std::function<void(const ProgramSettings&)> listener)
{
    std::lock_guard lock(m_programMutex);
    m_programListeners.emplace_back(m_nextListener, std::move(listener));
    return m_nextListener++;
}

void Services::removeProgramSettingsListener(int id)
{
    std::lock_guard lock(m_programMutex);
    std::erase_if(m_programListeners, [id](const auto& entry) { return entry.first == id; });
}

ExtensionValues Services::loadExtensionSettings()
{
    // Read into copies first so the lock is not held while the file is read.
    ExtensionValues values;
    {
        std::lock_guard lock(m_extMutex);
        values.settings = m_extension.settings;
    }
    LoadExtensionSettings(m_appFolder, values.settings, values.hosts);
    std::lock_guard lock(m_extMutex);
    m_extension = values;
    return values;
}

ServiceHosts Services::hosts() const
{
    std::lock_guard lock(m_extMutex);
    return m_extension.hosts;
}

ExtensionSettings Services::extension() const
{
    std::lock_guard lock(m_extMutex);
    return m_extension.settings;
}

RetryRules Services::retryRules() const
{
    const ProgramSettings settings = programSettings();
    RetryRules rules;
    rules.busyRetries = settings.busyRetries();
    rules.longestWait = settings.longestWait();
    rules.passingRetries = settings.passingRetries();
    return rules;
}

} // namespace corvina
