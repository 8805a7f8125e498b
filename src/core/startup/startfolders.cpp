#include "startup/startfolders.h"

#include <QDir>

namespace corvina {

namespace {

constexpr char16_t kDocumentsSubFolder[] = u"鹭影";
constexpr int kClipboardAddressMax = 199;
constexpr int kDroppedPathMax = 511;

bool EndsWithSeparator(const QString& text)
{
    return text.endsWith(u'/') || text.endsWith(u'\\');
}

} // namespace

// Either slash counts as an ending. Empty text becomes "/", so callers must test for emptiness
// first where that matters.
QString WithTrailingSeparator(const QString& text)
{
    return EndsWithSeparator(text) ? text : text + u'/';
}

std::optional<QString> AddressFromClipboard(const QString& clipboardText)
{
    const QString text = clipboardText.trimmed();
    // The limit applies after trimming: 199 characters pass, 200 do not.
    if (text.isEmpty() || text.size() > kClipboardAddressMax)
        return std::nullopt;
    return text;
}

bool InTemporaryFolder(const QString& folder, const QString& tempFolder)
{
    const QString lowered = WithTrailingSeparator(folder).toLower();
    const QString temp = tempFolder.isEmpty() ? QString() : WithTrailingSeparator(tempFolder).toLower();
    if (!temp.isEmpty() && lowered.startsWith(temp))
        return true;
#ifdef Q_OS_WIN
    // Windows' own rule, which also catches an archive tool's folder under
    // "AppData\Local\Temp" while TEMP points elsewhere, and the "Local
    // Settings\Temp" of older profiles.
    const QString native = QDir::toNativeSeparators(lowered);
    return native.contains(u"\\temp\\") || native.contains(u"\\locals");
#else
    return false;
#endif
}

StartSaveFolder InitialSaveFolder(const QString& appFolder, const QString& tempFolder, const QString& documentsFolder,
                                  const QString& userDataFolder)
{
    const bool inTemp = InTemporaryFolder(appFolder, tempFolder);
    const bool inUserData =
        !userDataFolder.isEmpty() && WithTrailingSeparator(appFolder) == WithTrailingSeparator(userDataFolder);
    // Without a documents folder (no usable HOME) the pictures stay in the
    // program folder rather than under "/" or the current directory.
    if ((!inTemp && !inUserData) || documentsFolder.isEmpty())
        return {WithTrailingSeparator(appFolder), false};
    return {WithTrailingSeparator(WithTrailingSeparator(documentsFolder) + QString::fromUtf16(kDocumentsSubFolder)),
            true};
}

QString FolderFromDroppedPath(const QString& droppedPath)
{
    QString path = droppedPath.left(kDroppedPathMax);
    const qsizetype lastSeparator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype lastDot = path.lastIndexOf(u'.');
    // "/a/b.jpg" has its last separator at 2 and dot at 4, giving "/a/"; "/a.b/c" has no later dot
    // and becomes "/a.b/c/".
    if (lastDot > lastSeparator && lastSeparator >= 0)
        path.truncate(lastSeparator + 1);
    if (path.isEmpty())
        return {};
    return WithTrailingSeparator(path);
}

} // namespace corvina
