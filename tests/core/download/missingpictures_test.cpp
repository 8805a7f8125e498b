// Planning a fetch-what-is-missing download: recorded names kept, new names
// kept clear of them, present pictures left out.

#include "download/missingpictures.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::Sandbox;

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
    album.write(QStringLiteral("1.jpg"), "12345");       // a: there with its size
    album.write(QStringLiteral("2.jpg"), "1234");        // b: another size
    album.write(QStringLiteral("old.jpg"), "12345");     // d: there, under its first name

    DownloadJob job;
    job.reset(album.path());
    // New pictures were added in front, so the naming rules now number
    // every picture differently from the first download.
    job.append({QStringLiteral("new1"), QStringLiteral("1.jpg"), {}});
    // Differs from b's recorded "2.jpg" in case only, yet has to give way and become "2(1).JPG",
    // keeping its own spelling of the extension.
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
    // No "7.jpg" is on disk, but a filtered picture still counts as present, so it is not fetched
    // again.
    known.insert(QStringLiteral("e"), Recorded(QStringLiteral("e"), QStringLiteral("7.jpg"), PictureState::Filtered));
    // A picture the service no longer lists still holds its name.
    known.insert(QStringLiteral("z"), Recorded(QStringLiteral("z"), QStringLiteral("4.jpg"), PictureState::Saved));

    // The plan also renames inside the job itself: b was appended as "4.jpg" and goes back to its
    // recorded "2.jpg", while z, which is not in the job, adds no entry.
    const MissingPlan plan = PlanMissingFetch(job, known);
    EXPECT_EQ(job.fileNames,
              QStringList({QStringLiteral("1(1).jpg"), QStringLiteral("2(1).JPG"), QStringLiteral("1.jpg"),
                           QStringLiteral("2.jpg"), QStringLiteral("3.jpg"), QStringLiteral("old.jpg"),
                           QStringLiteral("7.jpg")}));
    EXPECT_EQ(plan.present, 3); // a, d, e
    EXPECT_EQ(plan.fetch.addresses, QStringList({QStringLiteral("new1"), QStringLiteral("new2"), QStringLiteral("b"),
                                                 QStringLiteral("c")}));
    EXPECT_EQ(plan.fetch.fileNames, QStringList({QStringLiteral("1(1).jpg"), QStringLiteral("2(1).JPG"),
                                                 QStringLiteral("2.jpg"), QStringLiteral("3.jpg")}));
    // Maps each fetch entry back to its index in the job: fetch entry 2 is b, which sits at job
    // index 3.
    EXPECT_EQ(plan.origin, std::vector<int>({0, 1, 3, 4}));
    EXPECT_EQ(plan.fetch.folder, album.path());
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
