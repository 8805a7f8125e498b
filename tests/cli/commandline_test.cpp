// The command line of every corvina-cli command, read from one table: the
// same mistake ends the same way in every command (the reason, that
// command's usage, status 2, nothing touched), every command has its own
// help, and "--option VALUE" and "--option=VALUE" mean the same.

#include "support/clirunner.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::CliResult;
using test::RunCli;
using test::Sandbox;

class CliCommandLine : public test::CliTest {
protected:
    CliResult cli(const QStringList& args) const
    {
        return RunCli(QStringList{QStringLiteral("--app-folder"), m_app.path()} + args, m_cwd.path());
    }
    // Nothing was started: no settings file was written.
    bool untouched() const { return !QFileInfo::exists(m_app.file(QStringLiteral("soft.dat"))); }

    Sandbox m_cwd;
};

struct CommandCase {
    QStringList name;      // "watch", "add"
    QStringList arguments; // a well-formed set of positional arguments
    bool takesSave;
};

const CommandCase kCommands[] = {
    {{QStringLiteral("list")}, {QStringLiteral("http://x/a")}, false},
    {{QStringLiteral("download")}, {QStringLiteral("http://x/a")}, true},
    {{QStringLiteral("status")}, {QStringLiteral("http://x/a")}, true},
    {{QStringLiteral("duplicates")}, {}, true},
    {{QStringLiteral("scan")}, {QStringLiteral("http://x/a")}, true},
    {{QStringLiteral("watch"), QStringLiteral("add")}, {QStringLiteral("http://x/a")}, true},
    {{QStringLiteral("watch"), QStringLiteral("remove")}, {QStringLiteral("http://x/a")}, false},
    {{QStringLiteral("watch"), QStringLiteral("list")}, {}, false},
    {{QStringLiteral("watch"), QStringLiteral("check")}, {}, false},
    {{QStringLiteral("watch"), QStringLiteral("run")}, {}, false},
};

TEST_F(CliCommandLine, EveryCommandAnswersTheSameMistakeTheSameWay)
{
    for (const CommandCase& c : kCommands) {
        const QString usage = QStringLiteral("usage: corvina-cli [--app-folder DIR] ") + c.name.join(u' ');
        QList<QStringList> mistakes = {
            c.name + c.arguments + QStringList{QStringLiteral("--bogus")},
            c.name + c.arguments + QStringList{QStringLiteral("--bogus=1")},
            c.name + c.arguments + QStringList{QStringLiteral("-b")},
            c.name + c.arguments + QStringList{QStringLiteral("extra")},
        };
        if (!c.arguments.isEmpty())
            mistakes << c.name;
        if (c.takesSave)
            mistakes << c.name + c.arguments + QStringList{QStringLiteral("--save")};
        else
            mistakes << c.name + c.arguments + QStringList{QStringLiteral("--save"), m_cwd.path()};
        for (const QStringList& args : mistakes) {
            SCOPED_TRACE(args.join(u' ').toStdString());
            const CliResult r = cli(args);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("corvina-cli: "))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(u'\n' + usage)) << r.err.toStdString();
            EXPECT_TRUE(untouched());
        }
    }
}

TEST_F(CliCommandLine, EveryCommandHasItsOwnHelp)
{
    for (const CommandCase& c : kCommands) {
        SCOPED_TRACE(c.name.join(u' ').toStdString());
        // The help wins over anything else on the line, even a mistake.
        const CliResult r = cli(c.name + QStringList{QStringLiteral("--bogus"), QStringLiteral("--help")});
        EXPECT_EQ(r.exitCode, 0);
        const QString out = r.out.join(u'\n');
        EXPECT_TRUE(out.startsWith(QStringLiteral("usage: corvina-cli [--app-folder DIR] ") + c.name.join(u' ')))
            << out.toStdString();
        EXPECT_EQ(out.contains(QStringLiteral("--save DIR")), c.takesSave) << out.toStdString();
        // One command's usage, not the whole list.
        EXPECT_EQ(out.count(QStringLiteral("corvina-cli [--app-folder DIR]")), 1) << out.toStdString();
        EXPECT_TRUE(untouched());
    }
    // A group without its verb: the group's usage, every verb.
    for (const QStringList& args :
         {QStringList{QStringLiteral("watch")}, QStringList{QStringLiteral("watch"), QStringLiteral("x")}}) {
        const CliResult r = cli(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err.count(QStringLiteral("corvina-cli [--app-folder DIR] watch ")), 7) << r.err.toStdString();
    }
}

// The value arrives whichever way it is written: the save folder the ledger
// records for a watched member.
TEST_F(CliCommandLine, AnOptionsValueMayFollowAnEqualsSign)
{
    const QString spaced = m_cwd.path() + QStringLiteral("spaced");
    const QString joined = m_cwd.path() + QStringLiteral("joined, with = and blanks");
    ASSERT_EQ(RunCli({QStringLiteral("--app-folder=") + m_app.path(), QStringLiteral("watch"), QStringLiteral("add"),
                      photo(QStringLiteral("/one")), QStringLiteral("--save"), spaced},
                     m_cwd.path())
                  .exitCode,
              0);
    ASSERT_EQ(cli({QStringLiteral("watch"), QStringLiteral("add"), QStringLiteral("--save=") + joined,
                   photo(QStringLiteral("/two"))})
                  .exitCode,
              0);
    const CliResult list = cli({QStringLiteral("watch"), QStringLiteral("list")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    ASSERT_EQ(list.out.size(), 2);
    // The folders as the system writes them (with backslashes on Windows).
    EXPECT_TRUE(list.out[0].startsWith(photo(QStringLiteral("/one")) + u'\t' + QDir::toNativeSeparators(spaced + u'/')))
        << list.out[0].toStdString();
    EXPECT_TRUE(list.out[1].startsWith(photo(QStringLiteral("/two")) + u'\t' + QDir::toNativeSeparators(joined + u'/')))
        << list.out[1].toStdString();
    // A switch takes no value.
    const CliResult r =
        cli({QStringLiteral("download"), photo(QStringLiteral("/demo")), QStringLiteral("--missing=yes")});
    EXPECT_EQ(r.exitCode, 2);
}

} // namespace
} // namespace corvina
