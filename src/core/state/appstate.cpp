/*
 * Holds the state that the runs and the front end share, and guards its strings, structs and lists
 * with two mutexes. One covers the extension values and hosts, the other the pool folder, the
 * failures and the ledger shortfall. Getters return copies made under the lock, so a caller keeps
 * a stable value while other threads write. Albums pass from a parser through addAlbum into the
 * album list and then, as stored there, to the front end.
 */
#include "state/appstate.h"

#include <QDir>

#include <new>
#include <optional>

namespace corvina {

namespace {
// On Windows "C:\app" becomes "C:/app/"; a folder already ending in '/' gains no second one, and
// an empty text becomes "/".
QString FolderWithSeparator(const QString& folder)
{
    QString out = QDir::fromNativeSeparators(folder);
    if (!out.endsWith(QLatin1Char('/')))
        out += QLatin1Char('/');
    return out;
}
} // namespace

AppState::AppState(const QString& folder, UserInterface* ui)
    : appFolder(FolderWithSeparator(folder)),
      m_settings(FolderWithSeparator(folder) + QString::fromUtf16(kSettingsFileName)),
      m_programSettings(ProgramSettings::load(folder)),
      m_ledger(std::make_unique<Ledger>(FolderWithSeparator(folder) + QString::fromUtf16(kLedgerFileName))), m_ui(ui)
{
    // A wait for the ledger's lock is told by whichever front end is attached.
    m_ledger->setLockNotice([this](const QString& text) {
        // m_ui is read at the time of the notice, so a front end attached later through setUi is
        // the one told; with none attached the text is dropped.
        if (m_ui)
            m_ui->ledgerNotice(text);
    });
}

void AppState::loadExtensionSettings()
{
    // Read into copies first so the lock is not held while the file is read.
    ExtensionSettings ext;
    // Starts from defaults, whereas ext starts from the values now in force.
    ServiceHosts hosts;
    {
        std::lock_guard lock(m_extMutex);
        ext = extensionValues;
    }
    LoadExtensionSettings(appFolder, ext, hosts);
    std::lock_guard lock(m_extMutex);
    extensionValues = ext;
    serviceHosts = std::move(hosts);
}

ServiceHosts AppState::hosts() const
{
    std::lock_guard lock(m_extMutex);
    return serviceHosts;
}

ExtensionSettings AppState::extension() const
{
    std::lock_guard lock(m_extMutex);
    return extensionValues;
}

void AppState::addAlbum(const AlbumRecord& record)
{
    if (ready.load() != 1)
        return;
    const int count = albums->append(record);
    if (count <= 0) {
        ui().messageBox(QStringLiteral("内存分配失败"), QString(), MsgButtons::Ok);
        return;
    }
    // The returned count includes the new album: a count of 5 means it sits at index 4.
    const int index = count - 1;
    // The grid shows at most 80 units of a title and the cut is kept: the
    // download run names the album folder after the stored title.
    albums->cutTitle(index, kShownTitleUnits);
    // Read back because the stored title may differ from record's after cleaning, numbering and
    // the cut; the grid must show the stored one.
    const std::optional<AlbumRecord> stored = albums->at(index);
    if (!stored)
        return;
    ui().albumAdded(ShownAlbumRow(index, *stored));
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

void AppState::recordPageFailure(const QString& reason)
{
    std::lock_guard lock(m_poolFolderMutex);
    // The first reason stays. An empty one is replaced by a text, since an empty m_pageFailure
    // means no failure.
    if (m_pageFailure.isEmpty())
        m_pageFailure = reason.isEmpty() ? QStringLiteral("未知错误") : reason;
}

QString AppState::pageFailure() const
{
    std::lock_guard lock(m_poolFolderMutex);
    return m_pageFailure;
}

void AppState::setLedgerShortfall(const LedgerLoss& loss)
{
    std::lock_guard lock(m_poolFolderMutex);
    m_ledgerShortfall = loss;
}

LedgerLoss AppState::ledgerShortfall() const
{
    std::lock_guard lock(m_poolFolderMutex);
    return m_ledgerShortfall;
}

void AppState::recordPageErrorStatus(int status)
{
    std::lock_guard lock(m_poolFolderMutex);
    // With 200, 404 and 500 in turn, 404 is kept.
    if (m_pageErrorStatus == 0 && status >= 400)
        m_pageErrorStatus = status;
}

int AppState::pageErrorStatus() const
{
    std::lock_guard lock(m_poolFolderMutex);
    return m_pageErrorStatus;
}

void AppState::clearPageFailure()
{
    // Both values are reset under one lock, which lets the next failure and status count as first
    // again; picture failures have their own clearing.
    std::lock_guard lock(m_poolFolderMutex);
    m_pageFailure.clear();
    m_pageErrorStatus = 0;
}

} // namespace corvina

namespace corvina {

RetryRules AppState::retryRules() const
{
    RetryRules rules;
    rules.busyRetries = m_programSettings.busyRetries();
    rules.longestWait = m_programSettings.longestWait();
    rules.passingRetries = m_programSettings.passingRetries();
    return rules;
}

void AppState::recordPictureFailure(const QString& path, const QString& reason)
{
    std::lock_guard lock(m_poolFolderMutex);
    m_pictureFailures.push_back({path, reason});
}

std::vector<AppState::PictureFailure> AppState::pictureFailures() const
{
    // The lock spans the whole copy, as a concurrent push_back could move the elements.
    std::lock_guard lock(m_poolFolderMutex);
    return m_pictureFailures;
}

void AppState::clearPictureFailures()
{
    std::lock_guard lock(m_poolFolderMutex);
    m_pictureFailures.clear();
}

} // namespace corvina
