#pragma once

// The form of a path the Win32 wide functions take at any length. Qt's own
// file functions do this themselves; the direct calls (MoveFileExW, the
// attribute and file-time calls) need it: past MAX_PATH they take a path
// only with the "\\?\" prefix, unless the machine's registry allows long
// paths, which it does not by default.

#ifdef Q_OS_WIN

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <string>

namespace corvina {

// Native separators; a full path of 248 units or more (the limit of a
// folder's path) gets "\\?\" ("\\?\UNC\" for a network share), which also
// turns off the cleaning of "." and ".." steps, so the path is made absolute
// and clean first.
inline std::wstring WindowsApiPath(const QString& path)
{
    constexpr qsizetype kShortPathMax = 248;
    QString native = QDir::toNativeSeparators(path);
    if (native.size() >= kShortPathMax && !native.startsWith(QLatin1String("\\\\?\\"))) {
        native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
        if (native.startsWith(QLatin1String("\\\\")))
            native = QStringLiteral("\\\\?\\UNC\\") + native.mid(2);
        else if (native.size() >= 3 && native.at(1) == QLatin1Char(':'))
            native = QStringLiteral("\\\\?\\") + native;
    }
    return native.toStdWString();
}

} // namespace corvina

#endif
