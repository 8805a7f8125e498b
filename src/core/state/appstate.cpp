#include "state/appstate.h"

#include <QDir>

namespace corvina {

AppState::AppState(const QString& appFolder, UserInterface* ui) : m_ui(ui)
{
    m_strAppFolder = QDir::fromNativeSeparators(appFolder);
    if (!m_strAppFolder.endsWith(QLatin1Char('/')))
        m_strAppFolder += QLatin1Char('/');
}

void AppState::loadSettings()
{
    std::lock_guard lock(m_settingsMutex);
    LoadSettings(m_Settings, settingsPath());
    SaveSettings(m_Settings, settingsPath());
}

bool AppState::saveSettings()
{
    std::lock_guard lock(m_settingsMutex);
    return SaveSettings(m_Settings, settingsPath());
}

void AppState::loadExtensionSettings()
{
    LoadExtensionSettings(m_strAppFolder, m_Ext, m_Hosts);
}

} // namespace corvina
