#include "state/albumcsv.h"

#include "text/encoding.h"
#include "text/wholefile.h"

namespace corvina {

QString CleanCsvField(const QString& text)
{
    QString field = text;
    field.remove(QLatin1Char('\''));
    field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // After the apostrophes went: the ones added here stay.
    field.replace(QLatin1Char(','), QStringLiteral("','"));
    // A spreadsheet would run a field starting like this as a formula.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!field.isEmpty() && formulaStarts.contains(field.front()))
        field.prepend(QLatin1Char('\''));
    return field;
}

QByteArray AlbumCsvBytes(const QList<QStringList>& rows)
{
    QByteArray bytes;
    for (const QStringList& row : rows) {
        QString line;
        for (const QString& cell : row) {
            line += CleanCsvField(cell);
            line += QLatin1Char(',');
        }
        bytes += WideToGbk(line);
        bytes += "\r\n";
    }
    return bytes;
}

bool WriteAlbumCsv(const QString& path, const QList<QStringList>& rows, QString* error)
{
    return WriteWholeFile(path, AlbumCsvBytes(rows), error);
}

} // namespace corvina
