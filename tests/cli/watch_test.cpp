// Watched members through corvina-cli: a check reports exactly the new
// albums and the pictures added to known ones, a run fetches exactly those
// (the stand-in's request log) and a second run nothing; an unreadable
// member is reported and the next one still checked.

#include "support/clirunner.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::CliResult;
using test::Sandbox;

class CliWatch : public test::CliTest {
protected:
    // Each test watches members of its own, so a shared stand-in keeps tests apart.
    void SetUp() override
    {
        test::CliTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_member = QStringLiteral("ledgerwatch") + QString::fromLatin1(info->name()).toLower();
    }

    CliResult watch(const QStringList& args) const
    {
        return test::RunCli(QStringList{QStringLiteral("--app-folder"), m_app.path(), QStringLiteral("watch")} + args,
                            m_app.path());
    }
    QString address(const QString& member) const { return photo(QLatin1Char('/') + member); }
    QString control(const QString& name, const QString& argument) const
    {
        return QString::fromUtf8(server().sendControl(QStringLiteral("%1?member=%2&%3").arg(name, m_member, argument)));
    }
    // The check lines of a run's output: those with two tabs.
    static QStringList checkLines(const CliResult& run)
    {
        QStringList lines;
        for (const QString& line : run.out)
            if (line.count(QLatin1Char('\t')) == 2)
                lines << line;
        return lines;
    }
    // Picture requests of the member since the log was cleared, as "album/n", sorted.
    QStringList pictureRequests() const
    {
        QStringList pictures;
        const QRegularExpression path(QStringLiteral("^/photo/%1/(\\d+/\\d+)\\.jpg$").arg(m_member));
        for (const QByteArray& line : server().requestLog().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            const auto match = path.match(entry.value(QStringLiteral("target")).toString());
            if (match.hasMatch() && entry.value(QStringLiteral("host")).toString().startsWith(QLatin1String("img")))
                pictures << match.captured(1);
        }
        pictures.sort();
        return pictures;
    }

    QString m_member;
    Sandbox m_save;
};

TEST_F(CliWatch, RunFetchesExactlyTheNewAlbumsAndPicturesOnce)
{
    const QString member = address(m_member);
    ASSERT_EQ(watch({QStringLiteral("add"), member, QStringLiteral("--save"), m_save.path()}).exitCode, 0);
    // The failing picture of 账本甲 answers, so the first run completes.
    ASSERT_EQ(control(QStringLiteral("ledger-heal"), QStringLiteral("album=700000001&picture=3")),
              QStringLiteral("ok"));

    // Never downloaded: every album is new.
    const CliResult first = watch({QStringLiteral("check")});
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(checkLines(first), QStringList{member + QStringLiteral("\t3\t608")});
    const CliResult fetched = watch({QStringLiteral("run")});
    EXPECT_EQ(fetched.exitCode, 0) << fetched.err.toStdString();
    EXPECT_EQ(QDir(m_save.path() + m_member + QStringLiteral("/账本大")).entryList(QDir::Files).size(), 601);

    // Two pictures added to 账本乙, one album of four added.
    ASSERT_EQ(control(QStringLiteral("ledger-grow"), QStringLiteral("album=700000002&count=2")), QStringLiteral("ok"));
    ASSERT_EQ(control(QStringLiteral("ledger-add"), QStringLiteral("count=4")), QStringLiteral("700000011"));
    // A file deleted by hand is no news: the watch fetches only what the service added.
    ASSERT_TRUE(QFile::remove(m_save.path() + m_member + QStringLiteral("/账本甲/账本甲-2.jpg")));

    server().clearLog();
    const CliResult check = watch({QStringLiteral("check")});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(checkLines(check), QStringList{member + QStringLiteral("\t1\t6")});
    EXPECT_EQ(pictureRequests(), QStringList{});

    const CliResult run = watch({QStringLiteral("run")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(checkLines(run), QStringList{member + QStringLiteral("\t1\t6")});
    EXPECT_EQ(pictureRequests(), QStringList({QStringLiteral("700000002/4"), QStringLiteral("700000002/5"),
                                              QStringLiteral("700000011/1"), QStringLiteral("700000011/2"),
                                              QStringLiteral("700000011/3"), QStringLiteral("700000011/4")}));
    EXPECT_TRUE(QFile::exists(m_save.path() + m_member + QStringLiteral("/账本新1/账本新1-4.jpg")));
    EXPECT_TRUE(QFile::exists(m_save.path() + m_member + QStringLiteral("/账本乙/账本乙-5.jpg")));

    server().clearLog();
    const CliResult again = watch({QStringLiteral("run")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(checkLines(again), QStringList{member + QStringLiteral("\t0\t0")});
    EXPECT_EQ(pictureRequests(), QStringList{});

    // The list keeps the member's folder and what its last check found.
    const CliResult list = watch({QStringLiteral("list")});
    ASSERT_EQ(list.out.size(), 1) << list.out.join(u'\n').toStdString();
    const QStringList fields = list.out[0].split(QLatin1Char('\t'));
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields[0], member);
    EXPECT_EQ(fields[1], QDir(m_save.path()).absolutePath() + QLatin1Char('/'));
    EXPECT_NE(fields[3], QStringLiteral("-"));
    EXPECT_EQ(fields.mid(4), QStringList({QStringLiteral("0"), QStringLiteral("0")}));
}

TEST_F(CliWatch, UnreadableMemberIsReportedAndTheNextOneChecked)
{
    const QString missing = address(QStringLiteral("nosuchwatchedmember"));
    const QString silent = QStringLiteral("http://127.0.0.1:1/nobody"); // nothing answers there
    const QString member = address(m_member);
    ASSERT_EQ(watch({QStringLiteral("add"), missing}).exitCode, 0);
    ASSERT_EQ(watch({QStringLiteral("add"), silent}).exitCode, 0);
    ASSERT_EQ(watch({QStringLiteral("add"), member, QStringLiteral("--save"), m_save.path()}).exitCode, 0);

    const CliResult check = watch({QStringLiteral("check")});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(checkLines(check), QStringList({missing + QStringLiteral("\t-\t-"), silent + QStringLiteral("\t-\t-"),
                                              member + QStringLiteral("\t3\t608")}));
    EXPECT_TRUE(check.err.contains(missing + QStringLiteral(": 无法读取：服务器回答 HTTP 404")))
        << check.err.toStdString();
    EXPECT_TRUE(check.err.contains(silent + QStringLiteral(": 无法读取："))) << check.err.toStdString();
    const CliResult list = watch({QStringLiteral("list")});
    ASSERT_EQ(list.out.size(), 3);
    EXPECT_TRUE(list.out[0].contains(QStringLiteral("\t-\t-\t")) && list.out[0].contains(QStringLiteral("404")))
        << list.out[0].toStdString();

    // Removed, it is no longer checked; removing it again is an error.
    EXPECT_EQ(watch({QStringLiteral("remove"), missing}).exitCode, 0);
    EXPECT_EQ(watch({QStringLiteral("remove"), missing}).exitCode, 1);
    EXPECT_EQ(watch({QStringLiteral("remove"), silent}).exitCode, 0);
    const CliResult after = watch({QStringLiteral("check")});
    EXPECT_EQ(after.exitCode, 0) << after.err.toStdString();
    EXPECT_EQ(checkLines(after), QStringList{member + QStringLiteral("\t3\t608")});
}

TEST_F(CliWatch, BadCommandLinesAreUsageErrors)
{
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("add")},
                                    QStringList{QStringLiteral("add"), QStringLiteral("no-address")},
                                    QStringList{QStringLiteral("list"), QStringLiteral("extra")},
                                    QStringList{QStringLiteral("check"), QStringLiteral("--save"), QStringLiteral("x")},
                                    QStringList{QStringLiteral("watchall")}})
        EXPECT_EQ(watch(args).exitCode, 2) << args.join(u' ').toStdString();
}

} // namespace
} // namespace corvina
