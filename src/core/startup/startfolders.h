#pragma once

// The address and folder rules of the window's start and of dropped files:
// pure functions over texts, so the rules are tested without a desktop.

#include <QString>

#include <optional>

namespace corvina {

// The clipboard text as the address field's start value: trimmed, and only
// when it then has 1 to 199 characters. Whether it is a web address is not
// checked.
std::optional<QString> AddressFromClipboard(const QString& clipboardText);

// Whether the program folder is a temporary one, as a program started
// straight out of an archive has it: inside tempFolder (the system's
// temporary folder; compared without regard to case; empty: not used), or
// on Windows, as the system states it, when the lower-cased folder holds
// "\temp\" or "\locals".
bool InTemporaryFolder(const QString& folder, const QString& tempFolder);

// The save folder shown at start before the settings are read: the program
// folder, or documentsFolder + "鹭影/" when the program was started from
// a temporary folder (InTemporaryFolder) or when the program folder is the
// user's data folder of an installed program (a hidden folder is no place
// for pictures). An empty tempFolder or userDataFolder leaves its rule out;
// an empty documentsFolder leaves both out.
// The second element tells whether the documents sub-folder is wanted (the
// caller creates it).
struct StartSaveFolder {
    QString folder;
    bool inDocuments = false;
};
StartSaveFolder InitialSaveFolder(const QString& appFolder, const QString& tempFolder, const QString& documentsFolder,
                                  const QString& userDataFolder = {});

// The folder a dropped path stands for: a path whose last "." stands after
// its last separator names a file and is cut back to the folder holding it;
// a separator is appended when missing. An empty path gives an empty text.
QString FolderFromDroppedPath(const QString& path);

// Appends the platform separator ("/") when text does not end with one.
QString WithTrailingSeparator(const QString& text);

} // namespace corvina
