#include "text/pathguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#ifndef _WIN32
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace corvina {

namespace {

// A link inside a link chain may point at another link; the system gives up
// after 40 steps, and so do we.
constexpr int kMaxLinkSteps = 40;

QString ParentOf(const QString& absolute)
{
    const qsizetype slash = absolute.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : absolute.left(slash);
}

QString Joined(const QString& folder, QStringView name)
{
    return folder.endsWith(u'/') ? folder + name.toString() : folder + u'/' + name.toString();
}

// The names of the links among a folder's entries, read in one pass over
// the folder rather than with a look-up per picture. Nothing when the
// folder cannot be read whole (or off Unix): each name is then looked at
// on its own.
std::optional<QSet<QString>> LinkNamesIn(const QString& folder)
{
#ifdef _WIN32
    Q_UNUSED(folder);
    return std::nullopt;
#else
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    QSet<QString> links;
    bool whole = true;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            whole = errno == 0;
            break;
        }
        bool link = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) { // file systems that do not say
            struct stat st;
            link = fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        }
        if (link)
            links.insert(QFile::decodeName(entry->d_name));
    }
    closedir(dir);
    if (!whole)
        return std::nullopt;
    return links;
#endif
}

} // namespace

bool IsPlainName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.isNull())
            return false;
    }
    return true;
}

QString ResolvedPath(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return {};
    const QString absolute = QDir::isAbsolutePath(path) ? path : Joined(QDir::currentPath(), path);

    // Step by step, as the kernel does: ".." goes to the parent of what has
    // been resolved so far (after links), not of the text before it.
    QString resolved = QStringLiteral("/");
    bool existing = true; // whether resolved still names an existing entry
    int linkSteps = 0;
    for (const QStringView step : QStringView(absolute).split(u'/', Qt::SkipEmptyParts)) {
        if (step == u".")
            continue;
        if (step == u"..") {
            resolved = ParentOf(resolved);
            continue;
        }
        resolved = Joined(resolved, step);
        if (!existing)
            continue;
        const QFileInfo info(resolved);
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            if (target.isEmpty() || ++linkSteps > kMaxLinkSteps)
                return {}; // a dangling link or a loop
            resolved = target;
        } else if (!info.exists()) {
            existing = false;
        }
    }
    return resolved;
}

bool IsInsideFolder(const QString& target, const QString& folder)
{
    const QString resolvedTarget = ResolvedPath(target);
    const QString resolvedFolder = ResolvedPath(folder);
    if (resolvedTarget.isEmpty() || resolvedFolder.isEmpty())
        return false;
    const QString prefix = resolvedFolder.endsWith(u'/') ? resolvedFolder : resolvedFolder + u'/';
    return resolvedTarget.size() > prefix.size() && resolvedTarget.startsWith(prefix);
}

std::optional<QString> FirstTargetOutside(const QString& folder, const QStringList& names, const QString& saveFolder)
{
    const QString resolvedFolder = ResolvedPath(folder);
    const QString resolvedSave = ResolvedPath(saveFolder);
    const QString prefix = resolvedSave.endsWith(u'/') ? resolvedSave : resolvedSave + u'/';
    // Below a folder that does not exist no entry exists: nothing to look at.
    const bool folderExists = !resolvedFolder.isEmpty() && QFileInfo::exists(resolvedFolder);
    const std::optional<QSet<QString>> links = folderExists ? LinkNamesIn(resolvedFolder) : std::nullopt;
    for (const QString& name : names) {
        const QString target = Joined(folder, name);
        if (!IsPlainName(name) || resolvedFolder.isEmpty() || resolvedSave.isEmpty())
            return target;
        const QString resolvedTarget = Joined(resolvedFolder, name);
        const bool isLink = folderExists && (links ? links->contains(name) : QFileInfo(resolvedTarget).isSymLink());
        if (isLink) {
            // Where a link leads is resolved the long way.
            if (!IsInsideFolder(target, saveFolder))
                return target;
            continue;
        }
        if (resolvedTarget.size() <= prefix.size() || !resolvedTarget.startsWith(prefix))
            return target;
    }
    return std::nullopt;
}

} // namespace corvina
