/*
 * Tests the album list and the texts the grid shows for it. append cleans a title, makes it unique
 * among those stored, sets the record's index and returns the new number of albums; cutTitle
 * shortens a stored title and keeps it unique. AddListedAlbum joins the two steps and then tells
 * the UI the index. One thread may append while another reads, so a reader asks by index and gets
 * an empty optional for an album that is not there yet.
 */
#include "state/albumlist.h"
#include "support/recordingui.h"
#include "support/sandbox.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

namespace corvina {
namespace {

AlbumRecord Album(const QString& title, std::int32_t count = 1)
{
    AlbumRecord r;
    r.title = title;
    r.photoListUrl = QStringLiteral("http://photo.localhost/pl/") + title + QStringLiteral(".js");
    r.count = count;
    r.index = 99; // the list sets its own index
    return r;
}

// Fourteen digits starting with 19 or 20. The pattern is anchored at both ends, so a stamp with "
// (1)" behind it does not match.
bool IsTimeStamp(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^(19|20)\\d{12}$"));
    return re.match(s).hasMatch();
}

TEST(AlbumList, AppendCleansTitlesAndMakesThemUnique)
{
    struct Case {
        const char* name;
        QStringList titles;
        QStringList expected;
    };
    // A title already in the list gets a number in brackets, starting at 1 and passing over
    // numbers in use. In the fourth row the last "A" finds "A (1)" and "A (2)" taken and becomes
    // "A (3)".
    const Case cases[] = {
        {"three equal titles", {"Travel", "Travel", "Travel"}, {"Travel", "Travel (1)", "Travel (2)"}},
        {"comparison is case-sensitive", {"Travel", "travel", "Travel"}, {"Travel", "travel", "Travel (1)"}},
        {"a taken candidate is skipped", {"Travel (1)", "Travel", "Travel"}, {"Travel (1)", "Travel", "Travel (2)"}},
        {"a candidate that was taken later is skipped", {"A", "A", "A (2)", "A"}, {"A", "A (1)", "A (2)", "A (3)"}},
        {"cleaning happens before the comparison", {"a/b", "ab", " ab  "}, {"ab", "ab (1)", "ab (2)"}},
        {"cleaned characters", {"旅行/2013: 夏?", "x  y", "...dots..."}, {"旅行2013 夏", "x y", "dots"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AlbumList list;
        for (int i = 0; i < c.titles.size(); ++i)
            EXPECT_EQ(list.append(Album(c.titles[i])), i + 1);
        EXPECT_EQ(list.titles(), c.expected);
        for (int i = 0; i < c.titles.size(); ++i)
            EXPECT_EQ(list.at(i)->index, i);
    }
}

TEST(AlbumList, TitlesThatCleanToNothingBecomeUniqueTimeStamps)
{
    AlbumList list;
    list.append(Album(QStringLiteral("???")));
    list.append(Album(QString()));
    // A title of 1000 characters is replaced by a time stamp, while one of 999 is kept whole.
    list.append(Album(QString(1000, QLatin1Char('x'))));
    list.append(Album(QString(999, QLatin1Char('x'))));
    const QStringList titles = list.titles();
    EXPECT_TRUE(IsTimeStamp(titles[0])) << titles[0].toStdString();
    // Within one second the second stamp equals the first and gets " (1)";
    // across a second boundary it is a stamp of its own.
    EXPECT_TRUE(titles[1] == titles[0] + QStringLiteral(" (1)") || IsTimeStamp(titles[1])) << titles[1].toStdString();
    EXPECT_NE(titles[1], titles[0]);
    // Only the first eight digits are compared, because the later ones may move on between two
    // appends.
    EXPECT_TRUE(titles[2].startsWith(titles[0].left(8))) << titles[2].toStdString();
    EXPECT_EQ(titles[3], QString(999, QLatin1Char('x')));
}

TEST(AlbumList, ClearEmptiesTheListAndForgetsTheTitles)
{
    AlbumList list;
    list.append(Album(QStringLiteral("Travel")));
    list.append(Album(QStringLiteral("Travel")));
    list.clear();
    EXPECT_EQ(list.size(), 0);
    EXPECT_FALSE(list.at(0).has_value());
    // Had clear() kept the old names, this title would come back as "Travel (2)".
    EXPECT_EQ(list.append(Album(QStringLiteral("Travel"))), 1);
    EXPECT_EQ(list.append(Album(QStringLiteral("Travel"))), 2);
    EXPECT_EQ(list.titles(), (QStringList{"Travel", "Travel (1)"}));
}

TEST(AlbumList, CutTitleKeepsTitlesUniqueWithinTheLimit)
{
    AlbumList list;
    // Each long title has 78 + 5 = 83 units. Cut to 80 they would be equal, so the second gives up
    // four more units for " (1)": 76 + 4 = 80.
    const QString base(78, QChar(u'长'));
    list.append(Album(base + QStringLiteral("甲甲甲甲甲")));
    list.append(Album(base + QStringLiteral("甲甲乙乙乙"))); // the same first 80 units
    list.append(Album(QStringLiteral("short")));
    EXPECT_TRUE(list.cutTitle(0, 80));
    EXPECT_TRUE(list.cutTitle(1, 80));
    // A title already within the limit also returns true and stays as it is; false means that
    // there is no album at that index.
    EXPECT_TRUE(list.cutTitle(2, 80));
    EXPECT_FALSE(list.cutTitle(3, 80));
    const QStringList titles = list.titles();
    EXPECT_EQ(titles[0], base + QStringLiteral("甲甲"));
    EXPECT_EQ(titles[1], base.left(76) + QStringLiteral(" (1)"));
    EXPECT_EQ(titles[1].size(), 80);
    EXPECT_EQ(titles[2], QStringLiteral("short"));
    // The long title has left the list: a new album may take it.
    list.append(Album(base + QStringLiteral("甲甲甲甲甲")));
    EXPECT_EQ(list.titles()[3], base + QStringLiteral("甲甲甲甲甲"));
}

TEST(AlbumList, CountAndAccessTexts)
{
    // Only -1 means unknown. Other counts are padded with blanks to four places and longer ones
    // are not cut. Negative ones are read as unsigned 32-bit numbers, so -2 gives 4294967296 - 2 =
    // 4294967294.
    const std::pair<std::int32_t, QString> counts[] = {
        {-1, QStringLiteral("未知")},     {5, QStringLiteral("   5")},        {0, QStringLiteral("   0")},
        {12345, QStringLiteral("12345")}, {-2, QStringLiteral("4294967294")},
    };
    for (const auto& [count, text] : counts)
        EXPECT_EQ(AlbumCountText(count), text) << count;

    // The lowest of the bits 1, 2 and 4 decides: 3 reads like 1, and 6 reads like 2. A negative
    // value skips the names: its top bit is dropped and the rest is printed in decimal with at
    // least eight digits, so 0x80000005 gives 00000005 and 0xFFFFFFFF gives 2147483647.
    const std::pair<std::int32_t, QString> access[] = {
        {0, QString()},
        {1, QStringLiteral("加密相册")},
        {2, QStringLiteral("私密相册")},
        {3, QStringLiteral("加密相册")},
        {4, QStringLiteral("好友可见")},
        {6, QStringLiteral("私密相册")},
        {8, QString()},
        {static_cast<std::int32_t>(0x80000005u), QStringLiteral("00000005")},
        {static_cast<std::int32_t>(0xFFFFFFFFu), QStringLiteral("2147483647")},
    };
    for (const auto& [flags, text] : access)
        EXPECT_EQ(AlbumAccessText(flags), text) << flags;
}

// Before start-up has finished no list run starts at all (the list button
// is ignored then), so adding needs no gate of its own.
TEST(AddAlbum, TellsTheGridEveryAlbumWithItsUniqueTitle)
{
    test::RecordingUi ui;
    AlbumList albums;
    AddListedAlbum(albums, Album(QStringLiteral("first")), ui);
    AddListedAlbum(albums, Album(QStringLiteral("first")), ui);
    EXPECT_EQ(ui.addedIndices(), (std::vector<int>{0, 1}));
    EXPECT_EQ(albums.titles(), (QStringList{"first", "first (1)"}));
}

TEST(AddAlbum, StoresTheTitleCutToWhatTheGridShows)
{
    test::RecordingUi ui;
    AlbumList albums;
    QString title;
    for (int i = 0; i < 100; ++i)
        title += QChar(u'a' + i % 26);
    // The UI is told only after the cut, so whatever shows the album sees
    // the stored title.
    QString seen;
    // The hook reads the list from inside the notification, so the list must be readable again by
    // the time the UI is told.
    ui.setHook([&](const QString& event) {
        if (event.startsWith(QStringLiteral("added ")))
            seen = albums.at(0)->title;
    });
    AddListedAlbum(albums, Album(title), ui);
    EXPECT_EQ(albums.at(0)->title, title.left(80));
    EXPECT_EQ(seen, title.left(80));
}

// Run under ThreadSanitizer (CORVINA_TSAN): the album list thread appends
// while the UI thread reads records to show them.
TEST(AddAlbum, ReadersOnAnotherThreadSeeWholeRecords)
{
    test::RecordingUi ui;
    AlbumList albums;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Only 100 different titles occur, each 20 times, so most appends have to find a free
        // number. The count equals the index, which lets the reader notice a mixed or misplaced
        // record.
        for (int i = 0; i < 2000; ++i)
            AddListedAlbum(albums, Album(QStringLiteral("album %1").arg(i % 100), i), ui);
        done = true;
    });
    int checked = 0;
    // The writer sets done after its last append, so once done is seen the size is final and the
    // loop ends when every record has been checked. Until then an empty result just means that the
    // reader is ahead, and it asks again.
    while (!done.load() || checked < albums.size()) {
        const std::optional<AlbumRecord> r = albums.at(checked);
        if (!r)
            continue;
        EXPECT_EQ(r->index, checked);
        EXPECT_EQ(r->count, checked);
        ++checked;
    }
    writer.join();
    EXPECT_EQ(checked, 2000);
    const QStringList titles = albums.titles();
    // A set drops duplicates, so 2000 entries prove that all the titles differ.
    EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), 2000);
}

} // namespace
} // namespace corvina
