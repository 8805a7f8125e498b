#pragma once

// Which installed Chromium-family browser the login starts. On Windows
// Microsoft Edge (on every Windows 10 and 11), else Google Chrome, else
// Chromium; elsewhere Chromium, else Google Chrome. A person may name one
// ("edge", "chrome", "chromium") or give a program's path.

#include <QString>
#include <QStringList>

namespace corvina {

struct BrowserChoice {
    QString path;  // absolute path of the program; empty when none was found
    QString name;  // "Microsoft Edge", "Google Chrome", "Chromium" or the file's name
    QString error; // why none was found (Chinese), when path is empty
};

// wanted: empty (the first one installed), a name above (any case) or a
// path. Windows looks in the folders of ProgramFiles, ProgramFiles(x86)
// and LOCALAPPDATA; other systems search PATH.
BrowserChoice FindChromiumBrowser(const QString& wanted);

// The arguments of CORVINA_BROWSER_ARGS (split as a shell would: quotes
// group, no other expansion); empty when it is not set.
QStringList ExtraBrowserArguments();

} // namespace corvina
