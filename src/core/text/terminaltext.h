#pragma once

// Texts from web pages made harmless for a terminal.

#include <QString>
#include <QStringView>

namespace corvina {

// The text with every control character written out as an escape: C0
// controls (tab and line breaks included, which would break a line of
// columns) and DEL as "\x1B", C1 controls and the bidirectional overrides
// and isolates (which reorder what follows them on screen) as "\u202E".
// Everything else, a backslash included, stays as it is.
QString EscapeForTerminal(QStringView text);

} // namespace corvina
