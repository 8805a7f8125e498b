// Files on disk against what corvina-cli writes: album folders unique the way
// a case-insensitive disk compares names (on a real exFAT where the machine
// can mount one).

#include "support/clirunner.h"
#include "support/fusedisk.h"
#include "support/qstringprinter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::CliResult;
using test::FuseDisk;
using test::Sandbox;

class CliUserFiles : public test::CliTest {
protected:
    void SetUp() override
    {
        test::CliTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_member = QString::fromLatin1(info->name()).toLower();
    }

    CliResult cli(const QString& command, const QStringList& args) const
    {
        return test::RunCli(QStringList{QStringLiteral("--app-folder"), m_app.path(), command} + args, m_app.path());
    }
    // The stand-in's "ledgercase" albums: Trip (2 pictures), trip (2), TRIP (1).
    QString caseAddress() const { return photo(QStringLiteral("/ledgercase") + m_member); }
    QString caseOwner(const QString& save) const { return save + QStringLiteral("ledgercase") + m_member + u'/'; }

    // Every picture below folder, as "album folder/name".
    static QStringList Pictures(const QString& folder)
    {
        QStringList found;
        QDirIterator it(folder, {QStringLiteral("*.jpg")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            found << path.mid(folder.size());
        }
        found.sort();
        return found;
    }

    QString m_member;
};

const QStringList kCaseFolders{QStringLiteral("TRIP (2)/TRIP-1.jpg"), QStringLiteral("Trip/Trip-1.jpg"),
                               QStringLiteral("Trip/Trip-2.jpg"), QStringLiteral("trip (1)/trip-1.jpg"),
                               QStringLiteral("trip (1)/trip-2.jpg")};

TEST_F(CliUserFiles, AlbumsWhoseTitlesDifferInCaseGetFoldersOfTheirOwn)
{
    const auto check = [&](const QString& save) {
        const CliResult run = cli(QStringLiteral("download"), {caseAddress(), QStringLiteral("--save"), save});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(Pictures(caseOwner(save)), kCaseFolders);
        // The grid's titles stay as the service gives them.
        const CliResult status = cli(QStringLiteral("status"), {caseAddress(), QStringLiteral("--save"), save});
        EXPECT_EQ(status.out, QStringList({QStringLiteral("0001\tTrip\t2\t2\tcomplete"),
                                           QStringLiteral("0002\ttrip\t2\t2\tcomplete"),
                                           QStringLiteral("0003\tTRIP\t1\t1\tcomplete")}))
            << status.out.join(u'\n').toStdString();
    };
    {
        SCOPED_TRACE("a case-sensitive disk");
        const Sandbox save;
        check(save.path());
    }
    {
        SCOPED_TRACE("exFAT, which compares names without case");
        const FuseDisk disk(FuseDisk::Kind::Exfat);
        if (!disk.mounted())
            GTEST_SKIP() << "no exFAT: " << disk.skipReason().toStdString();
        check(disk.mountPoint());
    }
}

TEST_F(CliUserFiles, AFolderOnDiskUnderAnotherCaseIsAnAlbumsOnlyWhenTheLedgerSaysSo)
{
    const Sandbox save;
    // The user's own folder, spelt as the second album.
    ASSERT_TRUE(QDir().mkpath(caseOwner(save.path()) + QStringLiteral("trip")));
    QFile mine(caseOwner(save.path()) + QStringLiteral("trip/mine.jpg"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("the user's");
    mine.close();

    ASSERT_EQ(cli(QStringLiteral("download"), {caseAddress(), QStringLiteral("--albums"), QStringLiteral("1"),
                                               QStringLiteral("--save"), save.path()})
                  .exitCode,
              0);
    // "Trip" is not "trip": on a case-insensitive disk they would be one.
    EXPECT_EQ(Pictures(caseOwner(save.path())),
              QStringList({QStringLiteral("Trip (1)/Trip-1.jpg"), QStringLiteral("Trip (1)/Trip-2.jpg"),
                           QStringLiteral("trip/mine.jpg")}));

    // Later runs keep the folder the ledger knows, whatever else is listed;
    // a folder spelt as the album is taken for the album's (a download made
    // before the ledger), and the user's file in it stays.
    ASSERT_EQ(cli(QStringLiteral("download"), {caseAddress(), QStringLiteral("--save"), save.path()}).exitCode, 0);
    EXPECT_EQ(Pictures(caseOwner(save.path())),
              QStringList({QStringLiteral("TRIP (2)/TRIP-1.jpg"), QStringLiteral("Trip (1)/Trip-1.jpg"),
                           QStringLiteral("Trip (1)/Trip-2.jpg"), QStringLiteral("trip/mine.jpg"),
                           QStringLiteral("trip/trip-1.jpg"), QStringLiteral("trip/trip-2.jpg")}));
}

} // namespace
} // namespace corvina
