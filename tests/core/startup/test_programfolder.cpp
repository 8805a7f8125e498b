#include "startup/programfolder.h"
#include "startup/startfolders.h"
#include "support/sandbox.h"

#include <QDir>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::Sandbox;

// A build tree keeps the current directory; an installed tree (bin/ beside
// share/corvina/, as the package unpacks it, even when writable) uses the
// user's data folder; the command line wins over both.
TEST(ProgramFolder, InstalledTreeUsesTheUserDataFolder)
{
    const Sandbox box;
    QDir().mkpath(box.file(QStringLiteral("build/bin")));
    QDir().mkpath(box.file(QStringLiteral("usr/bin")));
    QDir().mkpath(box.file(QStringLiteral("usr/share/corvina/help")));
    QDir().mkpath(box.file(QStringLiteral("other/tools")));
    QDir().mkpath(box.file(QStringLiteral("other/share/corvina")));
    const QString build = box.file(QStringLiteral("build/bin"));
    const QString installed = box.file(QStringLiteral("usr/bin"));
    const QString cwd = QStringLiteral("/work/here");
    const QString data = QStringLiteral("/home/u/.local/share/Corvina");

    EXPECT_FALSE(RunsInstalled(build));
    EXPECT_TRUE(RunsInstalled(installed));
    EXPECT_TRUE(RunsInstalled(installed + QLatin1Char('/')));
    // share/corvina beside a folder that is not "bin" is no installed tree.
    EXPECT_FALSE(RunsInstalled(box.file(QStringLiteral("other/tools"))));
    // A folder that does not exist cannot be written: treated as installed.
    EXPECT_TRUE(RunsInstalled(box.file(QStringLiteral("gone/bin"))));

    EXPECT_EQ(ChooseProgramFolder({}, build, cwd, data), QStringLiteral("/work/here/"));
    EXPECT_EQ(ChooseProgramFolder({}, installed, cwd, data), QStringLiteral("/home/u/.local/share/Corvina/"));
    EXPECT_EQ(ChooseProgramFolder(QStringLiteral("/srv/app/../corvina"), installed, cwd, data),
              QStringLiteral("/srv/corvina/"));
    EXPECT_EQ(ChooseProgramFolder(QStringLiteral("/srv/corvina/"), build, cwd, data), QStringLiteral("/srv/corvina/"));
    // Without a data folder (no home) the current directory still serves.
    EXPECT_EQ(ChooseProgramFolder({}, installed, cwd, {}), QStringLiteral("/work/here/"));
}

// Installed, pictures start in the documents folder, not in the hidden
// data folder that holds the settings.
TEST(ProgramFolder, UserDataFolderSavesToDocuments)
{
    const QString data = QStringLiteral("/home/u/.local/share/Corvina/");
    const StartSaveFolder installed =
        InitialSaveFolder(data, QStringLiteral("/tmp"), QStringLiteral("/home/u/Documents"), data);
    EXPECT_TRUE(installed.inDocuments);
    EXPECT_EQ(installed.folder, QStringLiteral("/home/u/Documents/鹭影/"));

    const StartSaveFolder other = InitialSaveFolder(QStringLiteral("/work/here"), QStringLiteral("/tmp"),
                                                    QStringLiteral("/home/u/Documents"), data);
    EXPECT_FALSE(other.inDocuments);
    EXPECT_EQ(other.folder, QStringLiteral("/work/here/"));
}

} // namespace
} // namespace corvina
