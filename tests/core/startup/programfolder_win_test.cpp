#include "startup/programfolder.h"
#include "startup/startfolders.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>

#include <optional>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using namespace Qt::StringLiterals;
using test::Sandbox;

// An unpacked zip keeps its files beside the program, wherever it was
// started from. Installed (the installer's marker beside the program,
// whatever the program's rights, or a folder where no file can be made:
// Program Files for a user, or a folder that is gone), it keeps them in
// APPDATA\Corvina.
TEST(ProgramFolderWindows, OwnFolderOnlyForTheUnpackedZip)
{
    const Sandbox box;
    const QString zip = box.file(QStringLiteral("unpacked"));
    const QString setup = box.file(QStringLiteral("installed"));
    const QString gone = box.file(QStringLiteral("gone"));
    QDir().mkpath(zip);
    QDir().mkpath(setup);
    QFile marker(QDir(setup).filePath(QString::fromUtf16(kInstalledMarkerName)));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    const QString cwd = QStringLiteral("C:/Users/u/Desktop");
    const QString data = QStringLiteral("C:/Users/u/AppData/Roaming/Corvina");

    const struct {
        const char* what;
        QString binaryFolder;
        bool installed;
    } cases[] = {
        {"the zip unpacked into a folder of the user's", zip, false},
        {"installed: the marker, in a folder the program may write", setup, true},
        {"a folder where no file can be made", gone, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunsInstalled(c.binaryFolder), c.installed);
        EXPECT_EQ(ChooseProgramFolder({}, c.binaryFolder, cwd, data),
                  c.installed ? data + QLatin1Char('/') : c.binaryFolder + QLatin1Char('/'));
        // A folder given on the command line wins over both.
        EXPECT_EQ(ChooseProgramFolder(QStringLiteral("D:/srv/app/../corvina"), c.binaryFolder, cwd, data),
                  QStringLiteral("D:/srv/corvina/"));
    }
    // The probe file is gone again: nothing of ours stays in the folder.
    EXPECT_TRUE(QDir(zip).isEmpty());
    EXPECT_EQ(ChooseProgramFolder({}, gone, cwd, {}), QString());
}

// An update of a per-user install: the earlier version kept its files
// beside itself, the new one uses APPDATA\Corvina. At its first start there
// the files are copied over (the originals stay); a data folder that holds
// any of them already is left as it is, and so is the program's own folder.
TEST(ProgramFolderWindows, AnUpdateTakesTheFilesKeptBesideTheProgram)
{
    const struct {
        const char* what;
        QStringList beside;
        QStringList inData;
        QStringList copied;
    } cases[] = {
        {"settings, cookies and a ledger with its log beside the program",
         {u"soft.dat"_s, u"cookies.txt"_s, u"ledger.sqlite"_s, u"ledger.sqlite-wal"_s, u"下载器扩展设置.ini"_s},
         {},
         {u"soft.dat"_s, u"下载器扩展设置.ini"_s, u"cookies.txt"_s, u"ledger.sqlite"_s, u"ledger.sqlite-wal"_s}},
        {"the data folder has a ledger of its own", {u"soft.dat"_s, u"ledger.sqlite"_s}, {u"ledger.sqlite"_s}, {}},
        {"nothing beside the program", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Sandbox box;
        const QString program = box.file(QStringLiteral("program"));
        const QString data = box.file(QStringLiteral("data"));
        QDir().mkpath(program);
        QDir().mkpath(data);
        for (const QString& name : c.beside)
            box.write(QStringLiteral("program/") + name, "old " + name.toUtf8());
        for (const QString& name : c.inData)
            box.write(QStringLiteral("data/") + name, "new " + name.toUtf8());
        EXPECT_EQ(AdoptEarlierFiles(program, data), c.copied);
        for (const QString& name : c.copied)
            EXPECT_EQ(box.read(QStringLiteral("data/") + name), "old " + name.toUtf8());
        for (const QString& name : c.inData)
            EXPECT_EQ(box.read(QStringLiteral("data/") + name), "new " + name.toUtf8());
        EXPECT_EQ(QDir(program).entryList(QDir::Files).size(), c.beside.size()); // the originals stay
    }
    const Sandbox box;
    box.write(QStringLiteral("soft.dat"), "x");
    EXPECT_EQ(AdoptEarlierFiles(box.path(), box.path()), QStringList());
}

// APPDATA must be a full path: a drive with its root or a network share.
TEST(ProgramFolderWindows, DataFolderOfEnvironments)
{
    struct Case {
        const char* what;
        std::optional<QString> appData;
        HomeFault fault;
        QString folder;
    };
    const Case cases[] = {
        {"drive path", QStringLiteral("C:\\Users\\u\\AppData\\Roaming"), HomeFault::None,
         QStringLiteral("C:/Users/u/AppData/Roaming/Corvina/")},
        {"forward slashes and a trailing one", QStringLiteral("C:/Users/u/AppData/Roaming/"), HomeFault::None,
         QStringLiteral("C:/Users/u/AppData/Roaming/Corvina/")},
        {"network share", QStringLiteral("\\\\server\\profiles\\u"), HomeFault::None,
         QStringLiteral("//server/profiles/u/Corvina/")},
        {"unset", std::nullopt, HomeFault::Unset, QString()},
        {"empty", QString(), HomeFault::Unset, QString()},
        {"relative", QStringLiteral("AppData"), HomeFault::Relative, QString()},
        {"root of the current drive", QStringLiteral("\\Users\\u"), HomeFault::Relative, QString()},
        {"drive-relative", QStringLiteral("C:Users"), HomeFault::Relative, QString()},
        {"resource path", QStringLiteral(":/home"), HomeFault::Relative, QString()},
    };
    for (const Case& c : cases) {
        const UserEnvironment env{c.appData, std::nullopt};
        EXPECT_EQ(HomeFaultIn(env), c.fault) << c.what;
        EXPECT_EQ(UserDataFolderIn(env), c.folder) << c.what;
    }
}

TEST(ProgramFolderWindows, FaultTextsNameAppData)
{
    const ProgramFolderFault relative{ProgramFolderFault::HomeRelative, QStringLiteral("AppData"), {}};
    EXPECT_TRUE(ConsoleText(relative).contains(QStringLiteral("APPDATA is not a full path (\"AppData\")")));
    EXPECT_TRUE(WindowText(relative).contains(QStringLiteral("“AppData”")));
    const ProgramFolderFault unwritable{ProgramFolderFault::NotWritable, QStringLiteral("C:/Users/u/Corvina/"),
                                        QStringLiteral("no file can be created in it")};
    EXPECT_EQ(
        ConsoleText(unwritable),
        QStringLiteral("the program folder C:\\Users\\u\\Corvina\\ cannot be used: no file can be created in it"));
}

// Installed, pictures start under the user's Pictures (or Documents).
TEST(ProgramFolderWindows, SaveFolderStartsUnderPictures)
{
    const QString pictures = DocumentsFolder();
    ASSERT_FALSE(pictures.isEmpty());
    const QString data = QStringLiteral("C:/Users/u/AppData/Roaming/Corvina/");
    const StartSaveFolder installed = InitialSaveFolder(data, QDir::tempPath(), pictures, data);
    EXPECT_TRUE(installed.inDocuments);
    EXPECT_EQ(installed.folder, pictures + QStringLiteral("/鹭影/"));
}

} // namespace
} // namespace corvina
