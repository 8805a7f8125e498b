#include "startup/programfolder.h"
#include "startup/startfolders.h"
#include "support/sandbox.h"

#include <QDir>

#include <optional>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::Sandbox;

// An unpacked zip keeps its files beside the program, wherever it was
// started from; a folder where no file can be made (Program Files for a
// user, or a folder that is gone) means installed: APPDATA\Corvina.
TEST(ProgramFolderWindows, OwnFolderWhenWritableElseAppData)
{
    const Sandbox box;
    const QString own = box.file(QStringLiteral("unpacked"));
    QDir().mkpath(own);
    const QString gone = box.file(QStringLiteral("gone"));
    const QString cwd = QStringLiteral("C:/Users/u/Desktop");
    const QString data = QStringLiteral("C:/Users/u/AppData/Roaming/Corvina");

    EXPECT_FALSE(RunsInstalled(own));
    EXPECT_TRUE(RunsInstalled(gone));
    // The probe file is gone again: nothing of ours stays in the folder.
    EXPECT_TRUE(QDir(own).isEmpty());

    EXPECT_EQ(ChooseProgramFolder({}, own, cwd, data), own + QLatin1Char('/'));
    EXPECT_EQ(ChooseProgramFolder({}, gone, cwd, data), data + QLatin1Char('/'));
    EXPECT_EQ(ChooseProgramFolder({}, gone, cwd, {}), QString());
    EXPECT_EQ(ChooseProgramFolder(QStringLiteral("D:/srv/app/../corvina"), gone, cwd, data),
              QStringLiteral("D:/srv/corvina/"));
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
