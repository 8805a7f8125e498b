#include "startup/programfolder.h"
#include "startup/startfolders.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>

#include <optional>

#include <gtest/gtest.h>

namespace corvina {
namespace {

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
