#pragma once

// Checks that keep every file the program writes inside the folder the user
// chose, whatever names a page supplies. Names are cleaned elsewhere
// (MakeSafeFileName); these are the last guards before a path is used.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace corvina {

// One plain name of a file or folder: not empty, not "." or "..", and free
// of '/', '\\' and NUL, so joining it to a folder names an entry of that
// very folder.
bool IsPlainName(QStringView name);

// The absolute form of path with "." and ".." steps taken and the symbolic
// links of its existing part followed, the way the system will walk it when
// the file is opened; the part that does not exist yet is appended as it
// stands. A relative path counts from the current folder. Empty when the
// path cannot be resolved: empty input, or a link that leads nowhere (a
// write through it would create its target, wherever that is).
QString ResolvedPath(const QString& path);

// True when target lies strictly below folder once both are resolved
// (ResolvedPath): neither ".." steps nor a link that leads out of folder
// count as inside, and folder itself is not inside itself.
bool IsInsideFolder(const QString& target, const QString& folder);

// The first target folder + name (in the order of names) that is not a
// plain name lying strictly below saveFolder, as IsPlainName and
// IsInsideFolder tell; nothing when every one is. For the thousands of
// pictures of an album: folder is resolved once, and its entries are read
// once to find the links among them (only a link is resolved further).
std::optional<QString> FirstTargetOutside(const QString& folder, const QStringList& names, const QString& saveFolder);

} // namespace corvina
