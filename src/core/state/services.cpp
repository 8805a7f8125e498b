#include "state/services.h"

#include "state/coverfiles.h"

#include <QDir>
#include <QUrl>

namespace corvina {

namespace {
QString FolderWithSeparator(const QString& folder)
{
    QString out = QDir::fromNativeSeparators(folder);
    if (!out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}

// A proxy address with a password in it (written into corvina.ini by
// hand, or given to the window): the login goes to the secret store and the
// address is kept without it. The network finds the login there when the
// proxy asks (service/servicerequests.cpp). False when there was none to
// move or the store took none.
bool MoveProxyPasswordOut(ProgramSettings& settings, SecretStore& secrets)
{
    NetworkSettings network = settings.network();
    const QUrl url(network.proxyUrl);
    if (network.mode != ProxyMode::Manual || url.password().isEmpty())
        return false;
    if (!SaveProxyLogin(secrets, net::ProxyShownName(network.proxyUrl), {url.userName(), url.password()}))
        return false;
    network.proxyUrl = url.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded);
    settings.setNetwork(network);
    return true;
}

} // namespace

Services::Services(const QString& folder, CookieJar& cookies, UserInterface* ui, net::WaitClock* clock)
    : m_appFolder(FolderWithSeparator(folder)), m_settings(m_appFolder + QString::fromUtf16(kSettingsFileName)),
      m_programSettings(ProgramSettings::load(folder)),
      m_ledger(std::make_unique<Ledger>(m_appFolder + QString::fromUtf16(kLedgerFileName))), m_cookies(cookies),
      m_network(std::make_unique<net::Network>(m_programSettings.network(), net::Network::ProxyLookup{}, clock)),
      m_coverFiles(std::make_unique<CoverFiles>(m_appFolder)), m_ui(ui)
{
    // The network keeps the password in memory for this program; the file
    // is written again without it.
    if (MoveProxyPasswordOut(m_programSettings, m_secrets))
        m_programSettings.save(m_appFolder);
    // A wait for the ledger's lock is told by whichever front end is attached.
    m_ledger->setLockNotice([this](const QString& text) {
        if (m_ui)
            m_ui->ledgerNotice(text);
    });
}

Services::~Services() = default;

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
        MoveProxyPasswordOut(m_programSettings, m_secrets);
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
