#pragma once

// The album grid written as a comma-separated file for a spreadsheet: one
// line per grid row below the header, in the order the grid shows them;
// every field cleaned (apostrophes removed, double quotes doubled, each
// comma written as "','") and followed by a comma, the last one included;
// no quoting, no header line, no byte-order mark; GBK bytes (characters
// GBK lacks become '?'), lines ended by CR LF. A pure function of the
// cell texts, so any front end's grid can be exported.
//
// Album titles come from the service: a field that would begin with "=",
// "+", "-", "@", a tab or a carriage return gets a leading apostrophe, so
// that a spreadsheet shows it as text instead of running it as a formula.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvina {

// One cell text as it is written, before its trailing comma.
QString CleanCsvField(const QString& text);
// The file's bytes for the given rows of cell texts.
QByteArray AlbumCsvBytes(const QList<QStringList>& rows);
// Writes AlbumCsvBytes(rows) to path, creating or replacing the file. The
// bytes go to a temporary file beside it that replaces the target only when
// everything was written, so a failure leaves no partial file (and an
// existing file as it was). False on any failure; error (when given) then
// says why, as the system put it.
bool WriteAlbumCsv(const QString& path, const QList<QStringList>& rows, QString* error = nullptr);

} // namespace corvina
