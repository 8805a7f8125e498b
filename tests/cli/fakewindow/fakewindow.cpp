// A stand-in for the window program beside corvina-cli: writes the
// arguments it was started with into "started.json" in its own folder (a
// JSON array, each argument whole, line breaks and all) and ends. The tests
// of the notices the command line hands to the window (Windows' tray icon)
// read it.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QSaveFile out(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("started.json")));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(QJsonDocument(QJsonArray::fromStringList(QCoreApplication::arguments().mid(1))).toJson());
    return out.commit() ? 0 : 1;
}
