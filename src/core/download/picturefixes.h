#pragma once

// Passes over an album's files after its download: extensions corrected from
// the content, and file times that make a date-sorted view show the list
// order. Run on the download run's thread after the pool has ended. No
// rename ever replaces an existing file.

#include "download/downloadjob.h"

#include <QString>

#include <cstdint>

namespace corvina {

// True when the file's first bytes are those of a picture type that
// FixPictureExtension knows (an error page, for one, is not).
bool IsPictureFile(const QString& path);
// The same for bytes in memory.
bool IsPictureBytes(const QByteArray& bytes);

// Detects JPEG, PNG, GIF, BMP, TGA, ICO, CUR and TIFF from the first bytes
// and moves the file to the matching extension; path is updated on success.
// True when the file now carries the name its content calls for (also when
// that was its name already, or the type is unknown); false when the file
// is missing or unreadable or the new name is taken.
bool FixPictureExtension(QString& path);

// FixPictureExtension over every file of the job; the list keeps the new names.
void FixPictureFormats(DownloadJob& job);

// Sets access and modification time (creation time where the platform can)
// to seconds since 1970 UTC. Nothing happens when the file cannot be opened
// or time is not above 0. True when the times were set.
bool SetFileTimes(const QString& path, std::int64_t time);

// Entry i gets now - 60 * i, so the first picture is the newest.
void FixPictureOrder(const DownloadJob& job);

} // namespace corvina
