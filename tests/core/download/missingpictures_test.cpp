// Planning a fetch-what-is-missing download: recorded names kept, new names
// kept clear of them, present pictures left out.

#include "download/missingpictures.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::Sandbox;
using namespace Qt::StringLiterals;

// Checks how a download job is compared with the records of an earlier download to work out what
// still has to be fetched. Records are matched to the job by address, and their files are looked
// for in the job's own folder under the last part of the recorded path, since the root and the
// subfolders built here exist nowhere in the sandbox. The default size of 5 equals the length of
// "12345", the content that counts as complete.
PictureRecord Recorded(const QString& address, const QString& name, PictureState state, qint64 size = 5)
{
    PictureRecord r;
    r.address = address;
    r.root = QStringLiteral("/elsewhere/");
    r.file = QStringLiteral("owner/album/") + name;
    r.size = size;
    r.state = state;
    return r;
}

TEST(MissingPictures, RecordedNamesKeptNewNamesClearPresentLeftOut)
{
    Sandbox album;
    album.write(QStringLiteral("1.jpg"), "12345");   // a: there with its size
    album.write(QStringLiteral("2.jpg"), "1234");    // b: another size
    album.write(QStringLiteral("old.jpg"), "12345"); // d: there, under its first name

    DownloadJob job;
    job.reset(album.path());
    // New pictures were added in front, so the naming rules now number
    // every picture differently from the first download.
    job.append({QStringLiteral("new1"), QStringLiteral("1.jpg"), {}});
    job.append({QStringLiteral("new2"), QStringLiteral("2.JPG"), {}});
    job.append({QStringLiteral("a"), QStringLiteral("3.jpg"), {}});
    job.append({QStringLiteral("b"), QStringLiteral("4.jpg"), {}});
    job.append({QStringLiteral("c"), QStringLiteral("5.jpg"), {}});
    job.append({QStringLiteral("d"), QStringLiteral("6.jpg"), {}});
    job.append({QStringLiteral("e"), QStringLiteral("7.jpg"), {}});

    QHash<QString, PictureRecord> known;
    known.insert(QStringLiteral("a"), Recorded(QStringLiteral("a"), QStringLiteral("1.jpg"), PictureState::Saved));
    known.insert(QStringLiteral("b"), Recorded(QStringLiteral("b"), QStringLiteral("2.jpg"), PictureState::Saved));
    known.insert(QStringLiteral("c"), Recorded(QStringLiteral("c"), QStringLiteral("3.jpg"), PictureState::Failed));
    known.insert(QStringLiteral("d"), Recorded(QStringLiteral("d"), QStringLiteral("old.jpg"), PictureState::Saved));
    known.insert(QStringLiteral("e"), Recorded(QStringLiteral("e"), QStringLiteral("7.jpg"), PictureState::Filtered));
    // A picture the service no longer lists still holds its name.
    known.insert(QStringLiteral("z"), Recorded(QStringLiteral("z"), QStringLiteral("4.jpg"), PictureState::Saved));

    const MissingPlan plan = PlanMissingFetch(job, known);
    EXPECT_EQ(job.fileNames, QStringList({QStringLiteral("1(1).jpg"), QStringLiteral("2(1).JPG"),
                                          QStringLiteral("1.jpg"), QStringLiteral("2.jpg"), QStringLiteral("3.jpg"),
                                          QStringLiteral("old.jpg"), QStringLiteral("7.jpg")}));
    EXPECT_EQ(plan.present, 3); // a, d, e
    // b, of another size, is the user's: left alone.
    EXPECT_EQ(plan.changedLeft, 1);
    EXPECT_EQ(plan.userFiles, std::vector<int>{3});
    EXPECT_EQ(plan.fetch.addresses, QStringList({QStringLiteral("new1"), QStringLiteral("new2"), QStringLiteral("c")}));
    EXPECT_EQ(plan.fetch.fileNames,
              QStringList({QStringLiteral("1(1).jpg"), QStringLiteral("2(1).JPG"), QStringLiteral("3.jpg")}));
    EXPECT_EQ(plan.origin, std::vector<int>({0, 1, 4}));
    EXPECT_EQ(plan.fetch.folder, album.path());
}

// What each kind of run does with a picture the user changed or deleted.
TEST(MissingPictures, ChangedAndDeletedFilesByTheRulesOfEachRun)
{
    Sandbox album;
    album.write(QStringLiteral("same.jpg"), "12345");
    album.write(QStringLiteral("edited.jpg"), "12345 and more");
    album.write(QStringLiteral("flipped.jpg"), "12X45");
    DownloadJob listed;
    listed.reset(album.path());
    QHash<QString, PictureRecord> known;
    for (const char* name : {"same", "edited", "flipped", "deleted"}) {
        const QString file = QString::fromLatin1(name) + QStringLiteral(".jpg");
        listed.append({QString::fromLatin1(name), file, {}});
        known.insert(QString::fromLatin1(name), Recorded(QString::fromLatin1(name), file, PictureState::Saved));
    }
    known[QStringLiteral("flipped")].changed = true; // found so by a look at its bytes

    const struct {
        const char* run;
        bool full;
        FetchRules rules;
        QStringList fetched;
        int changedLeft;
        int deletedLeft;
        int deletedFetched;
        std::vector<int> repairs;
    } cases[] = {
        {"download", true, {false, false, false}, {u"same"_s, u"deleted"_s}, 2, 0, 0, {}},
        {"download --missing", false, {true, false, false}, {u"deleted"_s}, 2, 0, 1, {}},
        {"watch run", false, {true, true, false}, {}, 2, 1, 0, {}},
        {"download --repair", false, {true, false, true}, {u"edited"_s, u"flipped"_s, u"deleted"_s}, 0, 0, 1, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        DownloadJob job = listed;
        const MissingPlan plan =
            c.full ? PlanFullFetch(job, known, c.rules.repair) : PlanMissingFetch(job, known, c.rules);
        EXPECT_EQ(plan.fetch.addresses, c.fetched);
        EXPECT_EQ(plan.changedLeft, c.changedLeft);
        EXPECT_EQ(plan.deletedLeft, c.deletedLeft);
        EXPECT_EQ(plan.deletedFetched, c.deletedFetched);
        EXPECT_EQ(plan.repairs, c.repairs);
    }
}

// A whole album fetched again reads its folder once: a recorded name that
// is not there is fetched without a look, but a skipped copy, whose bytes
// are the original's elsewhere, is still looked at (a changed original is
// the user's), and a folder that is not there fetches everything.
TEST(MissingPictures, AFullFetchLooksOnlyAtRecordedNamesTheFolderHolds)
{
    Sandbox album;
    Sandbox elsewhere;
    elsewhere.write(QStringLiteral("original.jpg"), "12345 and more"); // changed since it was saved
    album.write(QStringLiteral("kept.jpg"), "12345");
    QHash<QString, PictureRecord> known;
    known.insert(QStringLiteral("kept"),
                 Recorded(QStringLiteral("kept"), QStringLiteral("kept.jpg"), PictureState::Saved));
    known.insert(QStringLiteral("gone"),
                 Recorded(QStringLiteral("gone"), QStringLiteral("gone.jpg"), PictureState::Saved));
    PictureRecord copy = Recorded(QStringLiteral("copy"), QStringLiteral("copy.jpg"), PictureState::Saved);
    copy.copyOf = elsewhere.file(QStringLiteral("original.jpg"));
    known.insert(QStringLiteral("copy"), copy);
    for (const bool folderThere : {true, false}) {
        SCOPED_TRACE(folderThere ? "album folder there" : "album folder missing");
        DownloadJob job;
        job.reset(folderThere ? album.path() : album.path() + QStringLiteral("missing/"));
        for (const char* name : {"kept", "gone", "copy"})
            job.append({QString::fromLatin1(name), QString::fromLatin1(name) + QStringLiteral(".jpg"), {}});
        const MissingPlan plan = PlanFullFetch(job, known);
        EXPECT_EQ(plan.fetch.addresses, QStringList({QStringLiteral("kept"), QStringLiteral("gone")}));
        EXPECT_EQ(plan.changedLeft, 1);
        EXPECT_EQ(plan.userFiles, std::vector<int>{2});
    }
}

TEST(MissingPictures, AReplacedFileIsKeptUnderAFreeName)
{
    Sandbox album;
    EXPECT_EQ(ReplacedFileName(album.path(), u"照片.jpg"_s), u"照片 (修改前).jpg"_s);
    album.write(u"照片 (修改前).jpg"_s, "x");
    EXPECT_EQ(ReplacedFileName(album.path(), u"照片.jpg"_s), u"照片 (修改前 2).jpg"_s);
    EXPECT_EQ(ReplacedFileName(album.path(), u"noext"_s), u"noext (修改前)"_s);
    const QString longName = QString(120, QChar(u'图')) + u".jpg"_s;
    const QString kept = ReplacedFileName(album.path(), longName);
    EXPECT_LE(kept.toUtf8().size(), 255);
    EXPECT_TRUE(kept.endsWith(u" (修改前).jpg"_s));
}

TEST(MissingPictures, NothingKnownFetchesEverythingAsNamed)
{
    DownloadJob job;
    job.reset(QStringLiteral("/save/"));
    job.append({QStringLiteral("a"), QStringLiteral("x.jpg"), {}});
    job.append({QStringLiteral("b"), QStringLiteral("y.jpg"), {}});
    const MissingPlan plan = PlanMissingFetch(job, {});
    EXPECT_EQ(plan.present, 0);
    EXPECT_EQ(plan.fetch.fileNames, QStringList({QStringLiteral("x.jpg"), QStringLiteral("y.jpg")}));
    // A full fetch leaves nothing out, so each entry maps to its own index.
    EXPECT_EQ(PlanFullFetch(job).origin, std::vector<int>({0, 1}));
}

} // namespace
} // namespace corvina
