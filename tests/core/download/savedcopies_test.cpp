// A picture's print is worked out while it is written, and a picture whose
// bytes are already saved is kept, skipped or linked as asked: confirmed
// byte for byte first, and written all the same where no link can be made.

#include "download/downloadpool.h"
#include "net/contentprint.h"
#include "support/sandbox.h"
#include "support/standinsuite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace corvina {
namespace {

using test::Sandbox;

class SavedCopiesTest : public test::StandinSuite<> {
protected:
    void SetUp() override { ASSERT_TRUE(server().ok()); }

    // Downloads the stand-in picture of that size into folder/name.
    PictureResult download(const QString& folder, const QString& name, std::shared_ptr<SavedCopies> copies,
                           const QString& path = QStringLiteral("/pool/pic?size=3000"))
    {
        DownloadJob job;
        job.reset(folder);
        job.append({server().url(QStringLiteral("img.localhost"), path), name, QString()});
        PoolParams params;
        params.copies = std::move(copies);
        return DownloadPicture(job, params, {}, 0);
    }
};

ino_t Inode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(SavedCopiesTest, PrintWhileWritingIsThePrintOfTheFile)
{
    Sandbox box;
    const PictureResult result = download(box.path(), QStringLiteral("a.jpg"), nullptr);
    ASSERT_EQ(result.outcome, PictureOutcome::Saved);
    EXPECT_EQ(result.print.size, 3000);
    EXPECT_EQ(result.print, PrintOfFile(box.file(QStringLiteral("a.jpg"))));
    EXPECT_EQ(result.copy.action, CopyAction::None);
    // The print survives its text form, as the ledger keeps it.
    EXPECT_EQ(ContentPrint::fromText(result.print.size, result.print.hashText()), result.print);
    EXPECT_FALSE(ContentPrint::fromText(3000, QStringLiteral("xyz")).isValid());
}

TEST_F(SavedCopiesTest, EachChoiceWithTheOriginalHereElsewhereOrDifferent)
{
    // The original on another file system cannot be linked to.
    QTemporaryDir otherDevice(QStringLiteral("/dev/shm/corvina-copies-XXXXXX"));
    struct Case {
        const char* what;
        DuplicateMode mode;
        enum { Here, OtherDevice, OtherBytes } original;
        CopyAction action;
        bool written; // the target has a file
        bool linked;  // of the original's inode
    };
    const Case cases[] = {
        {"save keeps the copy", DuplicateMode::Save, Case::Here, CopyAction::Kept, true, false},
        {"skip writes nothing", DuplicateMode::Skip, Case::Here, CopyAction::Skipped, false, false},
        {"link makes a second name", DuplicateMode::Link, Case::Here, CopyAction::Linked, true, true},
        {"link across devices copies", DuplicateMode::Link, Case::OtherDevice, CopyAction::Kept, true, false},
        {"same print, other bytes: no copy", DuplicateMode::Skip, Case::OtherBytes, CopyAction::None, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.original == Case::OtherDevice && !otherDevice.isValid())
            continue; // no second file system here
        Sandbox box;
        const QString folder = c.original == Case::OtherDevice ? otherDevice.path() + QLatin1Char('/') : box.path();
        const QString original = folder + QStringLiteral("original.jpg");
        const PictureResult first = download(folder, QStringLiteral("original.jpg"), nullptr);
        ASSERT_EQ(first.outcome, PictureOutcome::Saved);
        if (c.original == Case::OtherBytes) {
            QFile file(original); // same size, one byte changed
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.seek(2000);
            file.write("!");
        }
        auto copies = std::make_shared<SavedCopies>(c.mode);
        copies->add(first.print, original);

        const QString target = box.file(QStringLiteral("copy.jpg"));
        const PictureResult second = download(box.path(), QStringLiteral("copy.jpg"), copies);
        EXPECT_EQ(second.outcome, PictureOutcome::Saved);
        EXPECT_EQ(second.print, first.print);
        EXPECT_EQ(second.copy.action, c.action);
        EXPECT_EQ(second.copy.original, c.action == CopyAction::None ? QString() : original);
        EXPECT_EQ(QFileInfo::exists(target), c.written);
        if (c.written && c.original != Case::OtherBytes) {
            EXPECT_TRUE(SameBytes(target, original));
        }
        EXPECT_EQ(Inode(target) == Inode(original), c.linked);
        // Nothing but the pictures is left in the folder (no part file, no link name).
        EXPECT_EQ(QDir(box.path()).entryList(QDir::Files | QDir::Hidden).size(),
                  (c.written ? 1 : 0) + (folder == box.path() ? 1 : 0));
        QFile::remove(original);
    }
}

TEST_F(SavedCopiesTest, APicturesOwnEarlierFileIsNotACopyOfIt)
{
    Sandbox box;
    const PictureResult first = download(box.path(), QStringLiteral("a.jpg"), nullptr);
    auto copies = std::make_shared<SavedCopies>(DuplicateMode::Skip);
    copies->add(first.print, box.file(QStringLiteral("a.jpg")));
    const PictureResult again = download(box.path(), QStringLiteral("a.jpg"), copies);
    EXPECT_EQ(again.copy.action, CopyAction::None);
    EXPECT_TRUE(QFileInfo::exists(box.file(QStringLiteral("a.jpg"))));
}

// The byte comparison behind every copy: only a plain file of the size
// given whose bytes are all the same counts, also past the first block.
TEST(SameBytesAs, OnlyAPlainFileOfTheSameSizeAndBytes)
{
    Sandbox box;
    QByteArray big(200 * 1024, 'a');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    QByteArray lateChange = big;
    lateChange[150 * 1024] = char(lateChange[150 * 1024] + 1);
    box.write(QStringLiteral("big.jpg"), big);
    box.write(QStringLiteral("small.jpg"), "12345");
    box.write(QStringLiteral("empty.jpg"), "");
    QDir(box.path()).mkdir(QStringLiteral("folder"));
    struct Case {
        const char* what;
        const char* candidate;
        QByteArray candidateBytes; // written when not empty
        qint64 size;
        const char* bytesAt;
        bool same;
    };
    const Case cases[] = {
        {"the same bytes", "copy.jpg", big, big.size(), "big.jpg", true},
        {"a byte differs in a later block", "late.jpg", lateChange, big.size(), "big.jpg", false},
        {"the candidate is shorter", "short.jpg", big.left(100 * 1024), big.size(), "big.jpg", false},
        {"the candidate is longer", "long.jpg", big + "x", big.size(), "big.jpg", false},
        {"the size given is not the candidate's", "copy.jpg", {}, 5, "small.jpg", false},
        {"the file compared with is longer", "head.jpg", big.left(5), 5, "big.jpg", false},
        {"two empty files", "empty2.jpg", {}, 0, "empty.jpg", true},
        {"a folder", "folder", {}, 0, "empty.jpg", false},
        {"no such file", "missing.jpg", {}, 5, "small.jpg", false},
    };
    box.write(QStringLiteral("empty2.jpg"), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString candidate = box.file(QString::fromLatin1(c.candidate));
        if (!c.candidateBytes.isEmpty())
            box.write(QString::fromLatin1(c.candidate), c.candidateBytes);
        EXPECT_EQ(SameBytesAs(candidate, c.size, box.file(QString::fromLatin1(c.bytesAt))), c.same);
    }
}

} // namespace
} // namespace corvina
