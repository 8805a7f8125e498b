#include "state/appstate.h"

#include <QDir>

#include <new>
#include <optional>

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

AppState::AppState(const QString& appFolder, UserInterface* ui)
    : m_strAppFolder(FolderWithSeparator(appFolder)),
      m_settings(FolderWithSeparator(appFolder) + QString::fromUtf16(kSettingsFileName)), m_ui(ui)
{
}

void AppState::loadExtensionSettings()
{
    // Read into copies first so the lock is not held while the file is read.
    ExtensionSettings ext;
    ServiceHosts hosts;
    {
        std::lock_guard lock(m_extMutex);
        ext = m_Ext;
    }
    LoadExtensionSettings(m_strAppFolder, ext, hosts);
    std::lock_guard lock(m_extMutex);
    m_Ext = ext;
    m_Hosts = std::move(hosts);
}

ServiceHosts AppState::hosts() const
{
    std::lock_guard lock(m_extMutex);
    return m_Hosts;
}

ExtensionSettings AppState::extension() const
{
    std::lock_guard lock(m_extMutex);
    return m_Ext;
}

void AppState::AddAlbum(const ST_PERLISTRECORD& record)
{
    if (m_bReady.load() != 1)
        return;
    const int count = m_pAlbums->Append(record);
    if (count <= 0) {
        ui().messageBox(QStringLiteral("内存分配失败"), QString(), MsgButtons::Ok);
        return;
    }
    const int index = count - 1;
    // The grid shows at most 80 units of a title and the cut is kept: the
    // download run names the album folder after the stored title.
    m_pAlbums->cutTitle(index, kShownTitleUnits);
    const std::optional<ST_PERLISTRECORD> stored = m_pAlbums->at(index);
    if (!stored)
        return;
    AlbumRow row;
    row.index = index;
    row.title = stored->strTitle;
    row.count = stored->nCount;
    row.countText = AlbumCountText(stored->nCount);
    row.access = stored->nAccess;
    row.accessText = AlbumAccessText(stored->nAccess);
    row.coverUrl = stored->strCoverUrl;
    row.albumId = stored->strAlbumId;
    row.description = stored->strDesc;
    ui().albumAdded(row);
}

void AppState::setPoolFolder(const QString& folder)
{
    std::lock_guard lock(m_poolFolderMutex);
    m_poolFolder = folder;
}

QString AppState::poolFolder() const
{
    std::lock_guard lock(m_poolFolderMutex);
    return m_poolFolder;
}

} // namespace corvina
