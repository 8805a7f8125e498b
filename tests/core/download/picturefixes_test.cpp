// Extension fixes from the picture content and the order fix through file
// times, on real files.

#include "download/picturefixes.h"
#include "support/fusedisk.h"
#include "support/sandbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <iostream>

namespace corvina {
namespace {

using test::Sandbox;

// One row of the table below: the file name to create, the bytes to put in it and the name it must
// have afterwards. Where name and expected are equal, the file has to stay as it is.
struct ExtensionCase {
    const char* name;
    QByteArray content;
    const char* expected;
};

TEST(FixPictureExtension, ExtensionFollowsTheContent)
{
    // The rows cover short and unknown content too. QByteArray("GI\0") is built from a C string
    // and ends at the first zero byte, so p15 holds just the two bytes "GI", too few to tell a
    // GIF, and keeps its name.
    const ExtensionCase cases[] = {
        {"p1.png", QByteArray::fromHex("FFD8FFE000104A46"), "p1.jpg"},
        {"p2.JPG", QByteArray::fromHex("FFD8FFE0"), "p2.jpg"},
        {"p3.jpeg", QByteArray::fromHex("FFD8"), "p3.jpg"}, // shorter than 7 bytes
        {"p4.tif", QByteArray::fromHex("49492A0008000000"), "p4.tiff"},
        {"p5.jpg", QByteArray::fromHex("89504E470D0A1A0A"), "p5.png"},
        {"p6.jpg", QByteArray("GIF89a\x01"), "p6.gif"},
        {"p7.jpg", QByteArray("BM\x36\x00"), "p7.bmp"},
        {"p8.jpg", QByteArray::fromHex("0000020000"), "p8.tga"},
        {"p9.jpg", QByteArray::fromHex("0000100000"), "p9.tga"},
        {"p10.jpg", QByteArray::fromHex("0000020001"), "p10.cur"},
        {"p11.jpg", QByteArray::fromHex("0000010001"), "p11.ico"},
        {"p12.jpg", QByteArray::fromHex("4D4D002A"), "p12.tiff"},
        {"p13.png", QByteArray("hello"), "p13.png"},
        {"p14.png", QByteArray(), "p14.png"},
        {"p15.jpg", QByteArray("GI\0"), "p15.jpg"},
        {"p16.jpg", QByteArray::fromHex("00000A0000"), "p16.jpg"}, // 10, not 16
        {"dot.ted.x.gif", QByteArray::fromHex("FFD8"), "dot.ted.x.jpg"},
    };
    // All rows share one folder, so each needs a stem of its own: a name already taken there would
    // make the fix refuse the rename.
    Sandbox box;
    for (const ExtensionCase& c : cases) {
        SCOPED_TRACE(c.name);
        box.write(QString::fromUtf8(c.name), c.content);
        QString path = box.file(QString::fromUtf8(c.name));
        // The path goes in by reference and comes back holding the name now on disk. True does not
        // mean renamed: p13.png with unknown content and the empty p14.png also return true with
        // the path unchanged.
        EXPECT_TRUE(FixPictureExtension(path));
        EXPECT_EQ(path, box.file(QString::fromUtf8(c.expected)));
        EXPECT_EQ(box.read(QString::fromUtf8(c.expected)), c.content);
        // The comparison minds case, so "p2.JPG" to "p2.jpg" counts as a rename and the old
        // spelling must be gone.
        if (qstrcmp(c.name, c.expected) != 0) {
            // By the folder's own list: on a file system that ignores case
            // ("p2.JPG" -> "p2.jpg") the old name still finds the file.
            EXPECT_FALSE(QDir(box.path()).entryList(QDir::Files).contains(QString::fromUtf8(c.name)));
        }
    }
}

// On failure the path must come back as it was passed in, so that the caller's name still matches
// the file on disk.
TEST(FixPictureExtension, NeverReplacesAFileAndSkipsMissingOnes)
{
    Sandbox box;
    box.write(QStringLiteral("p1.jpg"), "older");
    box.write(QStringLiteral("p1.png"), QByteArray::fromHex("FFD8FF"));
    QString path = box.file(QStringLiteral("p1.png"));
    // The bytes ask for "p1.jpg", which is taken, so the fix gives up rather than choose another
    // name.
    EXPECT_FALSE(FixPictureExtension(path));
    EXPECT_EQ(path, box.file(QStringLiteral("p1.png")));
    EXPECT_EQ(box.read(QStringLiteral("p1.jpg")), QByteArray("older"));
    EXPECT_EQ(box.read(QStringLiteral("p1.png")), QByteArray::fromHex("FFD8FF"));

    // A change of case only: where names keep case, the other "p2.jpg" is
    // not replaced and nothing is left under a name of the move's own.
    box.write(QStringLiteral("p2.jpg"), "older");
    // Where names ignore case, this write lands in "p2.jpg" itself. The read below then returns
    // the new bytes instead of "older", and the block is skipped.
    box.write(QStringLiteral("p2.JPG"), QByteArray::fromHex("FFD8FF"));
    if (box.read(QStringLiteral("p2.jpg")) == "older") {
        QString upper = box.file(QStringLiteral("p2.JPG"));
        EXPECT_FALSE(FixPictureExtension(upper));
        EXPECT_EQ(upper, box.file(QStringLiteral("p2.JPG")));
        EXPECT_EQ(box.read(QStringLiteral("p2.jpg")), QByteArray("older"));
        EXPECT_EQ(box.read(QStringLiteral("p2.JPG")), QByteArray::fromHex("FFD8FF"));
        // The four are p1.jpg, p1.png, p2.jpg and p2.JPG; a fifth would be a leftover of the move.
        EXPECT_EQ(QDir(box.path()).entryList(QDir::Files).size(), 4);
    }

    QString missing = box.file(QStringLiteral("gone.png"));
    EXPECT_FALSE(FixPictureExtension(missing));
    EXPECT_EQ(missing, box.file(QStringLiteral("gone.png")));

    // A dot in the folder name is no extension.
    Sandbox other;
    ASSERT_TRUE(QDir().mkdir(other.file(QStringLiteral("a.b"))));
    // The last dot of the whole path sits in "a.b". Cutting there would yield "a.png" outside the
    // folder, while the right result appends ".png" to "noext".
    other.write(QStringLiteral("a.b/noext"), QByteArray::fromHex("89504E47"));
    QString inFolder = other.file(QStringLiteral("a.b/noext"));
    EXPECT_TRUE(FixPictureExtension(inFolder));
    EXPECT_EQ(inFolder, other.file(QStringLiteral("a.b/noext.png")));
}

TEST(FixPictureFormats, ListKeepsTheNewNames)
{
    Sandbox box;
    DownloadJob job;
    job.folder = box.path();
    job.fileNames = {QStringLiteral("a.png"), QStringLiteral("b.jpg"), QStringLiteral("c.png"),
                     QStringLiteral("missing.png")};
    box.write(QStringLiteral("a.png"), QByteArray::fromHex("FFD8"));
    box.write(QStringLiteral("b.jpg"), QByteArray::fromHex("FFD8"));
    box.write(QStringLiteral("c.png"), QByteArray::fromHex("FFD8"));
    // Blocks the rename of c.png, so its entry must stay "c.png". Entries keep their positions
    // whether the rename worked, was not needed or failed.
    box.write(QStringLiteral("c.jpg"), "taken");
    FixPictureFormats(job);
    EXPECT_EQ(job.fileNames, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.png"),
                                          QStringLiteral("missing.png")}));
}

// On the local disk and on the FUSE disks of USB drives (exFAT, FAT), which
// keep only the last time set when the two are set one call each.
TEST(FixPictureOrder, OneMinuteApartInListOrderOnEveryDisk)
{
    const auto check = [](const QString& folder, bool accessTimes) {
        DownloadJob job;
        job.folder = folder;
        // The names are not in alphabetical order, so times given out by name would fail the
        // check.
        job.fileNames = {QStringLiteral("z.jpg"), QStringLiteral("a.jpg"), QStringLiteral("missing.jpg"),
                         QStringLiteral("m.jpg")};
        for (const QString& name : {QStringLiteral("z.jpg"), QStringLiteral("a.jpg"), QStringLiteral("m.jpg")}) {
            // The file closes at the end of each pass, before the fix runs; data flushed later
            // could overwrite the modified time just set.
            QFile file(folder + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }

        // The clock is read on both sides of the call, since the time the fix counts back from
        // lies somewhere between the two.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        FixPictureOrder(job);
        const qint64 after = QDateTime::currentSecsSinceEpoch();

        // Index 2 is the missing file, which still uses up its minute: m.jpg at index 3 must be
        // 180 seconds back, not 120.
        for (int i : {0, 1, 3}) {
            SCOPED_TRACE(i);
            const QFileInfo info(folder + job.fileNames.at(i));
            const qint64 modified = info.lastModified().toSecsSinceEpoch();
            // FAT keeps times in steps of two seconds.
            EXPECT_GE(modified, before - 60 * i - 2);
            // No slack on this side: for index 1 the time must lie from before - 62 to after - 60.
            EXPECT_LE(modified, after - 60 * i);
            if (accessTimes) {
                EXPECT_EQ(info.lastRead().toSecsSinceEpoch(), modified);
            }
        }
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("missing.jpg")));
    };
    {
        SCOPED_TRACE("local disk");
        Sandbox box;
        check(box.path(), true);
    }
    for (const auto kind : {test::FuseDisk::Kind::Exfat, test::FuseDisk::Kind::Fat}) {
        SCOPED_TRACE(kind == test::FuseDisk::Kind::Exfat ? "exFAT" : "FAT");
        const test::FuseDisk disk(kind, 8);
        // A disk that cannot be mounted here is noted and passed over, so the test does not fail
        // for it.
        if (!disk.mounted()) {
            std::cout << "[   NOTE   ] not tried: " << disk.skipReason().toStdString() << std::endl;
            continue;
        }
        // FAT keeps the day of the last access only.
        check(disk.mountPoint(), false);
    }
}

TEST(SetFileTimes, ExactTimesAndNothingForBadInput)
{
    Sandbox box;
    box.write(QStringLiteral("f"), "x");
    ASSERT_TRUE(SetFileTimes(box.file(QStringLiteral("f")), 1'000'000'000));
    const QFileInfo info(box.file(QStringLiteral("f")));
    EXPECT_EQ(info.lastModified().toSecsSinceEpoch(), 1'000'000'000);
    EXPECT_EQ(info.lastRead().toSecsSinceEpoch(), 1'000'000'000);

    EXPECT_FALSE(SetFileTimes(box.file(QStringLiteral("f")), 0));
    // Read through a new QFileInfo, because the one above caches what it has already read. The
    // refused zero must leave the earlier time in place.
    EXPECT_EQ(QFileInfo(box.file(QStringLiteral("f"))).lastModified().toSecsSinceEpoch(), 1'000'000'000);
    EXPECT_FALSE(SetFileTimes(box.file(QStringLiteral("none")), 1'000'000'000));
    // Setting times on a missing file must not create it.
    EXPECT_FALSE(QFileInfo::exists(box.file(QStringLiteral("none"))));
}

} // namespace
} // namespace corvina
