#include "startup/programfolder.h"
#include "startup/startfolders.h"
#include "support/sandbox.h"

#include <QDir>

#include <optional>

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
    // Installed without a data folder (HOME has a fault): none, never the
    // current directory; a build tree does not need one.
    EXPECT_EQ(ChooseProgramFolder({}, installed, cwd, {}), QString());
    EXPECT_EQ(ChooseProgramFolder({}, build, cwd, {}), QStringLiteral("/work/here/"));
    EXPECT_EQ(ChooseProgramFolder(QStringLiteral("/srv/corvina"), installed, cwd, {}), QStringLiteral("/srv/corvina/"));
}

// The data folder by the XDG base-directory rules, under sound and hostile
// environments: a relative XDG_DATA_HOME is ignored, a HOME that is unset,
// empty or relative gives no folder at all.
TEST(ProgramFolder, DataFolderOfEnvironments)
{
    struct Case {
        const char* what;
        std::optional<QString> home;
        std::optional<QString> xdg;
        HomeFault fault;
        QString folder;
    };
    const Case cases[] = {
        {"home", QStringLiteral("/home/u"), std::nullopt, HomeFault::None,
         QStringLiteral("/home/u/.local/share/Corvina/")},
        {"home with a slash", QStringLiteral("/home/u/"), QString(), HomeFault::None,
         QStringLiteral("/home/u/.local/share/Corvina/")},
        {"absolute XDG_DATA_HOME", QStringLiteral("/home/u"), QStringLiteral("/data/x/../y"), HomeFault::None,
         QStringLiteral("/data/y/Corvina/")},
        {"relative XDG_DATA_HOME is ignored", QStringLiteral("/home/u"), QStringLiteral("data"), HomeFault::None,
         QStringLiteral("/home/u/.local/share/Corvina/")},
        {"XDG_DATA_HOME of a dot is ignored", QStringLiteral("/home/u"), QStringLiteral("./"), HomeFault::None,
         QStringLiteral("/home/u/.local/share/Corvina/")},
        {"root as home", QStringLiteral("/"), std::nullopt, HomeFault::None, QStringLiteral("/.local/share/Corvina/")},
        {"HOME unset", std::nullopt, std::nullopt, HomeFault::Unset, QString()},
        {"HOME empty", QString(), QStringLiteral("/data"), HomeFault::Unset, QString()},
        {"HOME relative", QStringLiteral("home/u"), std::nullopt, HomeFault::Relative, QString()},
        {"HOME a dot", QStringLiteral("."), QStringLiteral("/data"), HomeFault::Relative, QString()},
        {"HOME a resource path", QStringLiteral(":/home"), std::nullopt, HomeFault::Relative, QString()},
    };
    for (const Case& c : cases) {
        const UserEnvironment env{c.home, c.xdg};
        EXPECT_EQ(HomeFaultIn(env), c.fault) << c.what;
        EXPECT_EQ(UserDataFolderIn(env), c.folder) << c.what;
    }
}

// Each fault is one line naming what is wrong.
TEST(ProgramFolder, FaultTextsNameWhatIsWrong)
{
    const ProgramFolderFault relative{ProgramFolderFault::HomeRelative, QStringLiteral("rel/home"), {}};
    EXPECT_TRUE(ConsoleText(relative).contains(QStringLiteral("HOME is not an absolute path (\"rel/home\")")));
    EXPECT_TRUE(WindowText(relative).contains(QStringLiteral("“rel/home”")));
    const ProgramFolderFault unwritable{ProgramFolderFault::NotWritable,
                                        QStringLiteral("/home/u/.local/share/Corvina/"),
                                        QStringLiteral("Permission denied")};
    EXPECT_EQ(ConsoleText(unwritable),
              QStringLiteral("the program folder /home/u/.local/share/Corvina/ cannot be used: Permission denied"));
    EXPECT_EQ(WindowText(unwritable),
              QStringLiteral("无法使用程序文件夹：\n/home/u/.local/share/Corvina/\n原因：Permission denied"));
    const ProgramFolderFault unset{ProgramFolderFault::HomeUnset, {}, {}};
    for (const QString& text : {ConsoleText(unset), WindowText(unset)}) {
        EXPECT_TRUE(text.contains(QStringLiteral("HOME"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << text.toStdString();
    }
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

    // No documents folder (HOME has a fault): the program folder, never
    // "鹭影/" under "/" or the current directory.
    for (const QString& app : {QStringLiteral("/tmp/x/"), QStringLiteral("/srv/corvina/")}) {
        const StartSaveFolder none =
            InitialSaveFolder(app, QStringLiteral("/tmp"), QString(), QStringLiteral("/srv/corvina/"));
        EXPECT_FALSE(none.inDocuments);
        EXPECT_EQ(none.folder, app);
    }
}

} // namespace
} // namespace corvina
