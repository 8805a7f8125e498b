// Where an installed corvina-cli keeps its files under hostile
// environments: a relative XDG_DATA_HOME is ignored, a missing, empty or
// relative HOME is one clear error, and a data folder that cannot be made
// is named once with its cause. Nothing lands in the current directory, in
// "/.local/share" or in "/Documents".

#include "support/qstringprinter.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <optional>

namespace corvina {
namespace {

using test::Sandbox;

// An installed tree: the built program copied to usr/bin with
// usr/share/corvina beside it, the shape the program takes for installed.
class InstalledCli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_tree = new Sandbox;
        QDir().mkpath(s_tree->file(QStringLiteral("usr/bin")));
        QDir().mkpath(s_tree->file(QStringLiteral("usr/share/corvina")));
        QFile::copy(QStringLiteral(CORVINA_BINARY_DIR "/bin/corvina-cli"), program());
    }
    static void TearDownTestSuite()
    {
        delete s_tree;
        s_tree = nullptr;
    }
    void SetUp() override
    {
#ifdef Q_OS_WIN
        GTEST_SKIP() << "HOME and the XDG folders are the Linux program's; on Windows an installed program "
                        "is one whose folder cannot be written, which Wine cannot make (it keeps no access "
                        "rules), and APPDATA is checked by the ProgramFolderWindows tests";
#endif
    }
    static QString program()
    {
        return s_tree->file(QStringLiteral("usr/bin/corvina-cli"));
    }

    struct Result {
        int exitCode = -1;
        QString err;
    };
    // Runs "corvina-cli [args] watch list" in the current directory m_cwd
    // with HOME and XDG_DATA_HOME as given (nullopt: unset).
    Result run(const std::optional<QString>& home, const std::optional<QString>& xdgDataHome,
               const QStringList& args = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            env.remove(QString::fromLatin1(name));
        if (home)
            env.insert(QStringLiteral("HOME"), *home);
        if (xdgDataHome)
            env.insert(QStringLiteral("XDG_DATA_HOME"), *xdgDataHome);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_cwd.path());
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(program(), args + QStringList{QStringLiteral("watch"), QStringLiteral("list")});
        Result result;
        if (!p.waitForFinished(60000)) {
            ADD_FAILURE() << "corvina-cli did not finish";
            p.kill();
            p.waitForFinished();
            return result;
        }
        result.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        result.err = QString::fromUtf8(p.readAllStandardError());
        return result;
    }
    QStringList cwdEntries() const
    {
        return QDir(m_cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    static Sandbox* s_tree;
    Sandbox m_cwd;  // the current directory
    Sandbox m_home; // an absolute HOME
};

Sandbox* InstalledCli::s_tree = nullptr;

// Sound and hostile values of XDG_DATA_HOME beside a sound HOME: the
// settings land in the data folder the base-directory rules name.
TEST_F(InstalledCli, TheDataFolderFollowsTheBaseDirectoryRules)
{
    ASSERT_TRUE(QFileInfo::exists(program()));
    const Sandbox xdg;
    const QString homeData = m_home.file(QStringLiteral(".local/share/Corvina/soft.dat"));
    struct Case {
        const char* what;
        std::optional<QString> xdgDataHome;
        QString settings; // where soft.dat must be written
    };
    const Case cases[] = {
        {"unset", std::nullopt, homeData},
        {"empty", QString(), homeData},
        {"relative: ignored", QStringLiteral("rel/data"), homeData},
        {"dot: ignored", QStringLiteral("."), homeData},
        {"absolute", xdg.path() + QStringLiteral("data"), xdg.file(QStringLiteral("data/Corvina/soft.dat"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(c.settings);
        const Result r = run(m_home.path(), c.xdgDataHome);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(c.settings));
        EXPECT_EQ(cwdEntries(), QStringList());
    }
}

// A HOME that cannot serve is one line on standard error naming what is
// wrong, exit status 1, and no file anywhere; --app-folder still works.
TEST_F(InstalledCli, AMissingOrRelativeHomeIsOneClearError)
{
    ASSERT_TRUE(QFileInfo::exists(program()));
    const bool rootDataBefore = QFileInfo::exists(QStringLiteral("/.local/share/Corvina"));
    const bool rootDocumentsBefore = QFileInfo::exists(QStringLiteral("/Documents/鹭影"));
    m_home.write(QStringLiteral("file"), "not a folder");
    struct Case {
        const char* what;
        std::optional<QString> home;
        std::optional<QString> xdgDataHome;
        QString message;
    };
    const QString notSet = QStringLiteral("HOME is not set");
    const Case cases[] = {
        {"unset", std::nullopt, std::nullopt, notSet},
        {"empty", QString(), std::nullopt, notSet},
        {"unset beside an absolute XDG_DATA_HOME", std::nullopt, m_home.path(), notSet},
        {"relative", QStringLiteral("rel/home"), std::nullopt,
         QStringLiteral("HOME is not an absolute path (\"rel/home\")")},
        {"a file", m_home.file(QStringLiteral("file")), std::nullopt,
         QStringLiteral("the program folder %1/.local/share/Corvina/ cannot be used: Not a directory")
             .arg(m_home.file(QStringLiteral("file")))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = run(c.home, c.xdgDataHome);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("corvina-cli: ") + c.message)) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_EQ(cwdEntries(), QStringList());
    }
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("/.local/share/Corvina")), rootDataBefore);
    EXPECT_EQ(QFileInfo::exists(QStringLiteral("/Documents/鹭影")), rootDocumentsBefore);

    const Sandbox app;
    const Result r = run(std::nullopt, std::nullopt, {QStringLiteral("--app-folder"), app.path()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(app.file(QStringLiteral("soft.dat"))));
}

} // namespace
} // namespace corvina
