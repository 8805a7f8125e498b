#pragma once

// The files around an album download that are not pictures: the save
// folder preparation, the download list for an external download manager,
// the description file and the download marker. All run on the download
// run's thread; none keeps state between calls.
//
// Paths use '/' as separator (Qt form); folders end in '/'.

#include "download/downloadjob.h"

#include <QString>

namespace corvina {

class UserInterface;

inline constexpr char16_t kMarkerFileName[] = u"pic.zmk";

// Normalises the save folder in place (blanks trimmed, native separators
// turned into '/', one trailing '/') and creates every missing level below
// the root (an absolute path keeps its root; a relative one is taken from
// the current directory). When a level neither exists nor can be created,
// its path is shown alone in a message box (when ui is given) and the
// result is false.
bool CreateFolderPath(QString& path, UserInterface* ui);

// True when the text from the last '.' on, lower-cased, is one of .jpeg,
// .jpg, .bmp, .gif, .png, .tif.
bool IsPictureExtension(QString name);

// Writes the job's addresses, one per line, as GBK bytes with CR LF line
// ends, to path (created or truncated). False when the file cannot be
// created.
bool WriteDownloadList(const DownloadJob& job, const QString& path);

// Writes the UTF-16LE description file: FF FE, then one line
// "<description>\r\n" per entry, replacing any earlier file whole (written
// beside and renamed). False when it cannot be written completely; the
// earlier file, if any, is then left as it was.
bool WriteDescriptionFile(const QString& path, const QStringList& descriptions);

// The first line of "<folder>pic.zmk" (UTF-16LE, no byte-order mark);
// empty when the file is missing or unreadable.
QString ReadDownloadMarker(const QString& folder);

// Replaces "<folder>pic.zmk" with the address as UTF-16LE units, no
// terminator. On Windows the file is then hidden; Linux has no such
// attribute and the name stays. False when it cannot be written.
bool WriteDownloadMarker(const QString& address, const QString& folder);

} // namespace corvina
