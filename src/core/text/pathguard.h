#pragma once

// Checks that keep every file the program writes inside the folder the user
// chose, whatever names a page supplies. Names are cleaned elsewhere
// (MakeSafeFileName); these are the last guards before a path is used.

#include <QString>
#include <QStringView>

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

} // namespace corvina
