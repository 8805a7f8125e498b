// The record of the cover files this program wrote into tmp/: what an
// album list run removes (only what the record names, whatever else stands
// there), which name a cover gets when the user's file holds its usual
// one, and a record that is not the program's.

#include "state/coverfiles.h"
#include "support/qstringprinter.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace corvina {
namespace {

using test::Sandbox;

const QByteArray kHeader = QByteArrayLiteral("corvina cover files\n");

QStringList TmpFiles(const Sandbox& box)
{
    return QDir(box.path() + QStringLiteral("tmp"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

struct RemovalCase {
    const char* what;
    QByteArray record; // the record's bytes; empty: no record
    QStringList files; // in tmp/ before
    QStringList after; // in tmp/ after removeAll
};

// Every case holds user files named like covers beside the record's.
TEST(CoverFiles, AListRunRemovesExactlyWhatTheRecordNames)
{
    const std::vector<RemovalCase> cases{
        {"a record of an earlier start",
         kHeader + "5.jpg\n7-2.jpg\n",
         {"5.jpg", "7-2.jpg", "6.jpg", "5.jpg.bak"},
         {"5.jpg.bak", "6.jpg"}},
        {"no record: nothing is the program's", {}, {"0.jpg", "1.jpg", "2.jpg.x1"}, {"0.jpg", "1.jpg", "2.jpg.x1"}},
        {"a line cut by a crash names nothing", kHeader + "5.jpg\n8.jpg", {"5.jpg", "8.jpg"}, {"8.jpg"}},
        {"names no cover has are never removed",
         kHeader + "../out.jpg\nkeep.txt\n.covers-written\n4.jpg\n",
         {"keep.txt", "4.jpg"},
         {"keep.txt"}},
        {"only digits, a copy number of one or two digits and \".jpg\" make a cover's name",
         kHeader + "1234567890.jpg\n5-123.jpg\n5-.jpg\n5.JPG\n5.jpg.jpg\n\u0663.jpg\n-1.jpg\n123456789-12.jpg\n",
         {"1234567890.jpg", "5-123.jpg", "5-.jpg", "5.JPG", "5.jpg.jpg", "\u0663.jpg", "-1.jpg", "123456789-12.jpg"},
         {"-1.jpg", "1234567890.jpg", "5-.jpg", "5-123.jpg", "5.JPG", "5.jpg.jpg", "\u0663.jpg"}},
        {"a record without the header is the user's file",
         "5.jpg\n6.jpg\n",
         {"5.jpg", "6.jpg"},
         {".covers-written", "5.jpg", "6.jpg"}},
        {"a record the file of which is gone", kHeader + "9.jpg\n", {"10.jpg"}, {"10.jpg"}},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        box.write(QStringLiteral("out.jpg"), "outside");
        for (const QString& name : c.files)
            box.write(QStringLiteral("tmp/") + name, name.toUtf8());
        if (!c.record.isEmpty())
            box.write(QStringLiteral("tmp/.covers-written"), c.record);
        CoverFiles(box.path()).removeAll();
        QStringList left = TmpFiles(box);
        QStringList expected = c.after;
        left.sort();
        expected.sort();
        EXPECT_EQ(left, expected);
        EXPECT_TRUE(QFile::exists(box.path() + QStringLiteral("out.jpg")));
    }
}

// A recorded name that is now a folder or a link is no longer the
// program's: neither removed nor written through, and dropped from the record.
TEST(CoverFiles, ARecordedNameTakenByAFolderOrLinkIsLeftAlone)
{
    Sandbox box;
    box.write(QStringLiteral("target.txt"), "the user's");
    box.write(QStringLiteral("tmp/.covers-written"), kHeader + "1.jpg\n2.jpg\n");
    ASSERT_TRUE(QDir().mkpath(box.path() + QStringLiteral("tmp/1.jpg")));
    ASSERT_TRUE(QFile::link(box.path() + QStringLiteral("target.txt"), box.path() + QStringLiteral("tmp/2.jpg")));

    CoverFiles covers(box.path());
    EXPECT_EQ(covers.claim(2), box.path() + QStringLiteral("tmp/2-1.jpg"));
    covers.removeAll();
    EXPECT_EQ(TmpFiles(box), (QStringList{"1.jpg", "2.jpg"}));
    EXPECT_EQ(box.read(QStringLiteral("target.txt")), "the user's");
}

// The usual name when it is free or the program's, the next free stand-in
// when the user's file holds it, none when the record cannot be the
// program's.
TEST(CoverFiles, ACoverTakesAFreeNameAndRecordsItFirst)
{
    Sandbox box;
    const QString tmp = box.path() + QStringLiteral("tmp/");
    CoverFiles covers(box.path());
    EXPECT_EQ(covers.claim(3), tmp + QStringLiteral("3.jpg")); // creates tmp/
    box.write(QStringLiteral("tmp/3.jpg"), "cover");
    EXPECT_EQ(covers.claim(3), tmp + QStringLiteral("3.jpg")); // the program's, again
    box.write(QStringLiteral("tmp/4.jpg"), "the user's");
    box.write(QStringLiteral("tmp/4-1.jpg"), "the user's");
    EXPECT_EQ(covers.claim(4), tmp + QStringLiteral("4-2.jpg"));
    EXPECT_EQ(box.read(QStringLiteral("tmp/.covers-written")), kHeader + "3.jpg\n4-2.jpg\n");

    Sandbox foreign;
    foreign.write(QStringLiteral("tmp/.covers-written"), "my notes\n");
    EXPECT_TRUE(CoverFiles(foreign.path()).claim(0).isEmpty());
    EXPECT_EQ(foreign.read(QStringLiteral("tmp/.covers-written")), "my notes\n");

    Sandbox unwritable;
    unwritable.write(QStringLiteral("tmp"), "a file where the folder would be");
    EXPECT_TRUE(CoverFiles(unwritable.path()).claim(0).isEmpty());
}

// The record is remembered between claims; a record changed on
// disk meanwhile (another instance of the program on the same folder, the
// user) is read again, so a name another instance recorded is its, a name
// no longer recorded is not, and a record that became the user's file is
// never written into.
TEST(CoverFiles, ARecordChangedBetweenClaimsIsReadAgain)
{
    struct Case {
        const char* what;
        QByteArray record; // the record's bytes written between the claims; empty: removed
        QByteArray cover;  // tmp/7.jpg written between the claims; empty: none
        QString claimed;   // the name claimed for album 7 afterwards; empty: none
        QByteArray after;  // the record's bytes afterwards
    };
    const std::vector<Case> cases{
        {"another instance recorded 7.jpg and wrote it", kHeader + "1.jpg\n7.jpg\n", "its cover", "7.jpg",
         kHeader + "1.jpg\n7.jpg\n"},
        {"the record was removed: 7.jpg is the user's", {}, "the user's", "7-1.jpg", kHeader + "7-1.jpg\n"},
        {"the user replaced the record", "my notes\n", {}, {}, "my notes\n"},
        {"the record names 7.jpg no more", kHeader + "1.jpg\n", "the user's", "7-1.jpg", kHeader + "1.jpg\n7-1.jpg\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        const QString tmp = box.path() + QStringLiteral("tmp/");
        CoverFiles covers(box.path());
        ASSERT_EQ(covers.claim(1), tmp + QStringLiteral("1.jpg"));
        ASSERT_EQ(covers.claim(7), tmp + QStringLiteral("7.jpg"));
        QFile::remove(tmp + QStringLiteral(".covers-written"));
        if (!c.record.isEmpty())
            box.write(QStringLiteral("tmp/.covers-written"), c.record);
        if (!c.cover.isEmpty())
            box.write(QStringLiteral("tmp/7.jpg"), c.cover);
        EXPECT_EQ(covers.claim(7), c.claimed.isEmpty() ? QString() : tmp + c.claimed);
        EXPECT_EQ(box.read(QStringLiteral("tmp/.covers-written")), c.after);
        if (!c.cover.isEmpty()) {
            EXPECT_EQ(box.read(QStringLiteral("tmp/7.jpg")), c.cover);
        }
    }
}

// The preview's fetchers claim at once: every name reaches the record, so
// the next list run removes every cover.
TEST(CoverFiles, ClaimsFromManyThreadsAreAllRecorded)
{
    Sandbox box;
    CoverFiles covers(box.path());
    constexpr int kThreads = 6;
    constexpr int kEach = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&covers, t] {
            for (int i = 0; i < kEach; ++i) {
                QFile cover(covers.claim(t * kEach + i));
                if (cover.open(QIODevice::WriteOnly))
                    cover.write("jpg");
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(TmpFiles(box).size(), kThreads * kEach + 1);
    covers.removeAll();
    EXPECT_TRUE(TmpFiles(box).isEmpty());
}

// Two records of one program folder in one process (two front ends, two
// tests) keep nothing in common but the file: what one claimed or removed
// is what the other finds at its next claim.
TEST(CoverFiles, TwoRecordsOfOneFolderShareOnlyTheFile)
{
    Sandbox box;
    const QString tmp = box.path() + QStringLiteral("tmp/");
    CoverFiles first(box.path());
    CoverFiles second(box.path());
    ASSERT_EQ(first.claim(1), tmp + QStringLiteral("1.jpg"));
    box.write(QStringLiteral("tmp/1.jpg"), "cover");
    EXPECT_EQ(second.claim(1), tmp + QStringLiteral("1.jpg")); // the program's: in the record
    EXPECT_EQ(second.claim(2), tmp + QStringLiteral("2.jpg"));
    first.release();
    second.removeAll();
    EXPECT_TRUE(TmpFiles(box).isEmpty());
    box.write(QStringLiteral("tmp/3.jpg"), "the user's");
    EXPECT_EQ(first.claim(3), tmp + QStringLiteral("3-1.jpg"));
    EXPECT_EQ(box.read(QStringLiteral("tmp/.covers-written")), kHeader + "3-1.jpg\n");
}

} // namespace
} // namespace corvina
