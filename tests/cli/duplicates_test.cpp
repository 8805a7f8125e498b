// Pictures saved twice by content, through corvina-cli against the stand-in's
// member "copies" (three albums that share pictures under other addresses):
// what each Duplicates choice leaves on disk and in the ledger, the
// duplicates listing, and a folder taken into the ledger by scan.

#include "ledger/sqlite.h"
#include "net/contentprint.h"
#include "support/clirunner.h"
#include "support/qstringprinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace corvina {
namespace {

using test::CliResult;
using test::Sandbox;

class CliDuplicates : public test::CliTest {
protected:
    CliResult cli(const QString& command, const QStringList& args) const
    {
        return test::RunCli(QStringList{QStringLiteral("--app-folder"), m_app.path(), command} + args, m_app.path());
    }
    CliResult download(const QStringList& extra = {}) const
    {
        return cli(QStringLiteral("download"), QStringList{address(), QStringLiteral("--save"), m_save.path()} + extra);
    }
    static QString address() { return photo(QStringLiteral("/copies")); }
    // A picture's path: album 甲, 乙 or 丙, picture n.
    QString picture(const QString& album, int n) const
    {
        return m_save.path() + QStringLiteral("copies/副本%1/副本%1%2.jpg").arg(album).arg(n);
    }
    QStringList savedPictures() const
    {
        QStringList out;
        for (const QString& album : {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")})
            for (const QString& name :
                 QDir(m_save.path() + QStringLiteral("copies/副本") + album).entryList({QStringLiteral("*.jpg")}))
                out << album + QLatin1Char('/') + name;
        return out;
    }
    // file below the save path -> copy_of, for every saved picture record.
    QMap<QString, QString> copiesInLedger() const
    {
        QMap<QString, QString> out;
        SqliteConnection db;
        EXPECT_TRUE(db.open(m_app.file(QStringLiteral("ledger.sqlite")), SqliteAccess::ReadOnly));
        SqliteStatement query(db, "SELECT file, copy_of, hash, size, root FROM pictures WHERE state = 1");
        while (query.next()) {
            // The print recorded while the picture was written is its file's print.
            const QString own = query.text(4) + query.text(0);
            if (QFileInfo::exists(own)) {
                const ContentPrint print = PrintOfFile(own);
                EXPECT_EQ(print.hashText(), query.text(2)) << own.toStdString();
                EXPECT_EQ(print.size, query.integer(3)) << own.toStdString();
            }
            out.insert(query.text(0), query.text(1));
        }
        return out;
    }
    // Pictures of the member requested since the log was cleared.
    int pictureRequests() const
    {
        int count = 0;
        for (const QByteArray& line : server().requestLog().split('\n')) {
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            const QString target = entry.value(QStringLiteral("target")).toString();
            if (entry.value(QStringLiteral("host")).toString().startsWith(QLatin1String("img")) &&
                target.startsWith(QLatin1String("/photo/copies/")) && !target.contains(QLatin1String("covers")))
                ++count;
        }
        return count;
    }
    QStringList statusWords() const
    {
        const CliResult status = cli(QStringLiteral("status"), {address()});
        EXPECT_EQ(status.exitCode, 0) << status.err.toStdString();
        QStringList words;
        for (const QString& line : status.out)
            words << line.section(QLatin1Char('\t'), 4);
        return words;
    }

    Sandbox m_save;
};

const QString kCopiesLine = QStringLiteral("已下载7张，其中3张与已保存的图片相同");

TEST_F(CliDuplicates, SaveWritesEveryPictureAndDuplicatesGroupsExactlyTheIdenticalOnes)
{
    const CliResult run = download();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(kCopiesLine)) << run.out.join(u'\n').toStdString();
    EXPECT_EQ(savedPictures().size(), 7);
    // Each picture has its own file, as without the look-up.
    for (const QString& path : {picture(QStringLiteral("乙"), 1), picture(QStringLiteral("丙"), 1)}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        EXPECT_EQ(info.st_nlink, 1u);
        EXPECT_TRUE(SameBytes(path, picture(QStringLiteral("甲"), 1)));
    }
    const QMap<QString, QString> copies = copiesInLedger();
    EXPECT_EQ(copies.value(QStringLiteral("copies/副本乙/副本乙1.jpg")), picture(QStringLiteral("甲"), 1));
    EXPECT_EQ(copies.value(QStringLiteral("copies/副本乙/副本乙2.jpg")), QString());

    // 甲-3 and 乙-2 have the size of the second group but other bytes.
    const CliResult groups = cli(QStringLiteral("duplicates"), {QStringLiteral("--save"), m_save.path()});
    EXPECT_EQ(groups.exitCode, 0) << groups.err.toStdString();
    const QStringList expected{
        QStringList{QStringLiteral("9000"), QStringLiteral("2"), picture(QStringLiteral("甲"), 2),
                    picture(QStringLiteral("乙"), 3)}
            .join(u'\t'),
        QStringList{QStringLiteral("8500"), QStringLiteral("3"), picture(QStringLiteral("甲"), 1),
                    picture(QStringLiteral("乙"), 1), picture(QStringLiteral("丙"), 1)}
            .join(u'\t'),
    };
    EXPECT_EQ(groups.out.join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    // A file changed since it was saved is no longer in its group; one left alone makes no group.
    QFile changed(picture(QStringLiteral("乙"), 3));
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
    changed.seek(100);
    changed.write("x");
    changed.close();
    const CliResult after = cli(QStringLiteral("duplicates"), {});
    EXPECT_EQ(after.out.join(u'\n').toStdString(), expected.at(1).toStdString());
    // Below another save path there is nothing.
    EXPECT_EQ(cli(QStringLiteral("duplicates"), {QStringLiteral("--save"), m_app.path()}).out, QStringList{QString()});
}

TEST_F(CliDuplicates, SkipLeavesOneFileAndTheLedgerKnowsTheCopies)
{
    const CliResult run = download({QStringLiteral("--duplicates"), QStringLiteral("skip")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(kCopiesLine)) << run.out.join(u'\n').toStdString();
    EXPECT_EQ(savedPictures(), QStringList({QStringLiteral("甲/副本甲1.jpg"), QStringLiteral("甲/副本甲2.jpg"),
                                            QStringLiteral("甲/副本甲3.jpg"), QStringLiteral("乙/副本乙2.jpg")}));
    const QMap<QString, QString> copies = copiesInLedger();
    EXPECT_EQ(copies.value(QStringLiteral("copies/副本乙/副本乙1.jpg")), picture(QStringLiteral("甲"), 1));
    EXPECT_EQ(copies.value(QStringLiteral("copies/副本乙/副本乙3.jpg")), picture(QStringLiteral("甲"), 2));
    EXPECT_EQ(copies.value(QStringLiteral("copies/副本丙/副本丙1.jpg")), picture(QStringLiteral("甲"), 1));

    // A skipped copy counts as present: the albums are complete, they got
    // their marker, and a fetch of what is missing fetches nothing.
    EXPECT_EQ(statusWords(),
              QStringList({QStringLiteral("complete"), QStringLiteral("complete"), QStringLiteral("complete")}));
    EXPECT_TRUE(QFile::exists(m_save.path() + QStringLiteral("copies/副本丙/pic.zmk")));
    server().clearLog();
    const CliResult missing = download({QStringLiteral("--missing")});
    EXPECT_EQ(missing.exitCode, 0) << missing.err.toStdString();
    EXPECT_EQ(pictureRequests(), 0);

    // A skipped copy follows its original: changed with it, deleted with it.
    {
        QFile original(picture(QStringLiteral("甲"), 1));
        ASSERT_TRUE(original.open(QIODevice::Append));
        original.write("edited");
    }
    const QString changed = QStringLiteral("complete,changed 1");
    EXPECT_EQ(statusWords(), QStringList({changed, changed, changed}));
    ASSERT_TRUE(QFile::remove(picture(QStringLiteral("甲"), 1)));
    const QString deleted = QStringLiteral("complete,deleted 1");
    EXPECT_EQ(statusWords(), QStringList({deleted, deleted, deleted}));
}

TEST_F(CliDuplicates, LinkGivesOneFileUnderEveryName)
{
    const CliResult run = download({QStringLiteral("--duplicates"), QStringLiteral("link")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(kCopiesLine)) << run.out.join(u'\n').toStdString();
    EXPECT_EQ(savedPictures().size(), 7);
    auto inode = [](const QString& path) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return std::pair{info.st_ino, info.st_nlink};
    };
    const auto original = inode(picture(QStringLiteral("甲"), 1));
    EXPECT_EQ(original.second, 3u);
    EXPECT_EQ(inode(picture(QStringLiteral("乙"), 1)).first, original.first);
    EXPECT_EQ(inode(picture(QStringLiteral("丙"), 1)).first, original.first);
    EXPECT_EQ(inode(picture(QStringLiteral("乙"), 3)).first, inode(picture(QStringLiteral("甲"), 2)).first);
    EXPECT_EQ(inode(picture(QStringLiteral("乙"), 2)).second, 1u);
    EXPECT_EQ(copiesInLedger().value(QStringLiteral("copies/副本乙/副本乙3.jpg")), picture(QStringLiteral("甲"), 2));
    // No temporary name is left beside the links.
    EXPECT_EQ(QDir(m_save.path() + QStringLiteral("copies/副本乙")).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(CliDuplicates, ScannedFolderIsNotFetchedAgain)
{
    // A folder filled by a program folder whose ledger is gone.
    ASSERT_EQ(download().exitCode, 0);
    for (const QString& name : QDir(m_app.path()).entryList({QStringLiteral("ledger.sqlite*")}))
        ASSERT_TRUE(QFile::remove(m_app.file(name)));
    ASSERT_TRUE(QFile::remove(picture(QStringLiteral("乙"), 2)));
    EXPECT_EQ(statusWords(), QStringList({QStringLiteral("none"), QStringLiteral("none"), QStringLiteral("none")}));

    server().clearLog();
    const CliResult scan = cli(QStringLiteral("scan"), {address(), QStringLiteral("--save"), m_save.path()});
    EXPECT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    EXPECT_EQ(pictureRequests(), 0); // nothing downloaded
    EXPECT_EQ(scan.out.last(),
              QStringLiteral("listed 7, found 6, recorded 6, already known 0, size differs 0, gone 0"));
    EXPECT_EQ(statusWords(),
              QStringList({QStringLiteral("complete"), QStringLiteral("missing 1"), QStringLiteral("complete")}));

    // Run again: nothing new to record.
    const CliResult again = cli(QStringLiteral("scan"), {address(), QStringLiteral("--save"), m_save.path()});
    EXPECT_EQ(again.out.last(),
              QStringLiteral("listed 7, found 6, recorded 0, already known 6, size differs 0, gone 0"));

    server().clearLog();
    const CliResult missing = download({QStringLiteral("--missing")});
    EXPECT_EQ(missing.exitCode, 0) << missing.err.toStdString();
    EXPECT_EQ(pictureRequests(), 1);
    EXPECT_TRUE(QFile::exists(picture(QStringLiteral("乙"), 2)));

    // A recorded picture whose file went is told.
    ASSERT_TRUE(QFile::remove(picture(QStringLiteral("丙"), 1)));
    const CliResult gone = cli(QStringLiteral("scan"), {address(), QStringLiteral("--save"), m_save.path()});
    EXPECT_TRUE(
        gone.out.contains(QStringLiteral("gone: ") + QDir::toNativeSeparators(picture(QStringLiteral("丙"), 1))))
        << gone.out.join(u'\n').toStdString();
}

TEST_F(CliDuplicates, UnknownChoiceIsAUsageError)
{
    const CliResult run = download({QStringLiteral("--duplicates"), QStringLiteral("hardlink")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("--duplicates takes save, skip or link"))) << run.err.toStdString();
}

} // namespace
} // namespace corvina
