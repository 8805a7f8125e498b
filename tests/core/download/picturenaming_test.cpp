// Picture naming while an album is listed: name sources, escape codes,
// album folders, uniqueness, the marker stop, length limits and the
// description file, with real folders in a sandbox.

#include "download/outputfiles.h"
#include "download/picturenaming.h"
#include "net/cookiejar.h"
#include "state/services.h"
#include "support/recordingui.h"
#include "support/sandbox.h"
#include "text/safefilename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace corvina {
namespace {

using test::RecordingUi;
using test::Sandbox;

class NamingTest : public ::testing::Test {
protected:
    NamingTest() : services(box.path(), cookies, &ui) { job.reset(box.path()); }

    int addAlbum(const QString& title)
    {
        AlbumRecord record;
        record.title = title;
        return albums.append(record) - 1;
    }
    void updateNaming(const std::function<void(NamingOptions&)>& change)
    {
        NamingOptions settings = services.settings().naming(services.siteIndex());
        change(settings);
        services.settings().setNaming(services.siteIndex(), settings);
    }
    void setOptions(Options options) { services.settings().setOptions(services.siteIndex(), options); }
    // One picture of the album, named with the site's settings as they
    // stand; the album's listing stop (naming.albumStopped) carries over.
    void add(const QString& url, const QString& desc, int album = 0)
    {
        naming.settings = services.settings().naming(services.siteIndex());
        naming.options = services.settings().options(services.siteIndex());
        naming.album = *albums.at(album);
        naming.chosenAlbums = chosenAlbums;
        naming.listedAlbums = static_cast<std::uint32_t>(albums.size());
        naming.ownerFolder = ownerFolder;
        naming.ui = &ui;
        AddPicture(naming, job, url, desc, {});
    }

    Sandbox box;
    RecordingUi ui;
    CookieJar cookies;
    Services services;
    AlbumList albums;
    std::uint32_t chosenAlbums = 0;
    QString ownerFolder;
    NamingContext naming;
    DownloadJob job;
};

struct SourceCase {
    std::optional<NameSource> source; // none: a stored value no choice stands for
    const char16_t* url;
    const char16_t* description;
    const char16_t* expected;
};

TEST_F(NamingTest, NameSourcesAndCleaning)
{
    const SourceCase cases[] = {
        {NameSource::Description, u"http://h/a/1.jpg", u"风景 照片.jpg", u"风景 照片.jpg"},
        {NameSource::Description, u"http://h/a/1.jpg", u"", u"旅行.jpg"},
        {NameSource::Description, u"http://h/a/1.jpg", u"x:y*z?w", u"xyzw.jpg"},
        {NameSource::Description, u"http://h/a/1.jpg", u"a\tb", u"a_b.jpg"},
        {NameSource::Description, u"http://h/a/1.jpg", u"..", u"。。.jpg"},
        {NameSource::Description, u"http://h/a/1.jpg", u"x.webp", u"x.webp.jpg"},
        {NameSource::Description, u"http://h/a/1.jpg", u"a.JPEG", u"a.JPEG"},
        // Paths in a description never leave the album folder.
        {NameSource::Description, u"http://h/a/1.jpg", u"C:\\pics\\evil.png", u"Cpicsevil.png"},
        {NameSource::Description, u"http://h/a/1.jpg", u"/etc/cron.d/job", u"etccron.djob.jpg"},
        {NameSource::Description, u"http://h/a/1.jpg", u"../../up.png", u"up.png"},
        {NameSource::Number, u"http://h/a/x.png", u"desc", u"1.jpg"},
        {NameSource::Address, u"http://h/abc/x1.png", u"desc", u"x1.png"},
        {NameSource::Address, u"/x1.png", u"desc", u"1.jpg"},
        {NameSource::Address, u"no-slash.png", u"desc", u"1.jpg"},
        {NameSource::Address, u"http://h/p?id=7", u"desc", u"pid=7.jpg"},
        {std::nullopt, u"http://h/abc/x1.png", u"desc", u"1.jpg"},
    };
    addAlbum(QStringLiteral("旅行"));
    updateNaming([&](NamingOptions& s) { s.folderNaming = FolderNaming::NoFolder; });
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.description).toStdString());
        job.reset(box.path());
        updateNaming([&](NamingOptions& s) { s.nameSource = c.source; });
        add(QString::fromUtf16(c.url), QString::fromUtf16(c.description));
        ASSERT_EQ(job.size(), 1);
        EXPECT_EQ(job.fileNames.at(0), QString::fromUtf16(c.expected));
        EXPECT_EQ(job.addresses.at(0), QString::fromUtf16(c.url));
        EXPECT_EQ(job.folder, box.path());
    }
}

TEST_F(NamingTest, EscapeCodesAndReplaceListInFileNames)
{
    addAlbum(QStringLiteral("A"));
    addAlbum(QStringLiteral("B"));
    const int third = addAlbum(QStringLiteral("标题"));
    chosenAlbums = 4;
    ownerFolder = QStringLiteral("alice/");
    updateNaming([&](NamingOptions& s) { s.folderNaming = FolderNaming::NoFolder; });
    updateNaming([&](NamingOptions& s) { s.nameSource = NameSource::Number; });

    updateNaming([&](NamingOptions& s) { s.filePrefix = QStringLiteral("?9_"); });
    updateNaming([&](NamingOptions& s) { s.fileSuffix = QStringLiteral("_?2"); });
    add(QStringLiteral("http://h/1"), {}, third);
    EXPECT_EQ(job.fileNames.value(0), QStringLiteral("0003_1_1.jpg"));

    job.reset(box.path());
    updateNaming([&](NamingOptions& s) { s.filePrefix = QStringLiteral("?1-?3-?4-?5-?6-?7-?8-"); });
    updateNaming([&](NamingOptions& s) { s.fileSuffix = QStringLiteral("-?2-?9"); });
    add(QStringLiteral("http://h/1"), {}, third);
    add(QStringLiteral("http://h/2"), {}, third);
    EXPECT_EQ(job.fileNames, (QStringList{QStringLiteral("标题-3-0-0-4-3-alice-1-1-0003.jpg"),
                                          QStringLiteral("标题-3-0-0-4-3-alice-2-2-0003.jpg")}));

    job.reset(box.path());
    updateNaming([&](NamingOptions& s) { s.filePrefix = QStringLiteral("ab"); });
    updateNaming([&](NamingOptions& s) { s.fileSuffix = QString(); });
    updateNaming([&](NamingOptions& s) { s.replaceFrom = QStringLiteral("a|1"); });
    updateNaming([&](NamingOptions& s) { s.replaceTo = QStringLiteral("x|one"); });
    add(QStringLiteral("http://h/1"), {}, third);
    EXPECT_EQ(job.fileNames.value(0), QStringLiteral("xbone.jpg"));
}

struct FolderCase {
    std::optional<FolderNaming> mode;
    const char16_t* prefix;
    const char16_t* suffix;
    const char16_t* expected; // folder below the save folder, empty for none
};

TEST_F(NamingTest, AlbumFolderModesAndEscapeCodes)
{
    const FolderCase cases[] = {
        {FolderNaming::AlbumTitle, u"", u"", u"我的相册"},
        {FolderNaming::NoFolder, u"", u"", u""},
        {std::nullopt, u"", u"", u""}, // a stored value no choice stands for
        {FolderNaming::NoFolder, u"图集?3", u"", u"图集2"},
        // Only ?1, ?3 and ?9 are folder codes; the '?' of others is cleaned away.
        {FolderNaming::AlbumTitle, u"?9_", u"_?2?1", u"0002_我的相册_2我的相册"},
    };
    addAlbum(QStringLiteral("first"));
    const int album = addAlbum(QStringLiteral("我的相册"));
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.prefix).toStdString());
        job.reset(box.path());
        updateNaming([&](NamingOptions& s) { s.folderNaming = c.mode; });
        updateNaming([&](NamingOptions& s) { s.folderPrefix = QString::fromUtf16(c.prefix); });
        updateNaming([&](NamingOptions& s) { s.folderSuffix = QString::fromUtf16(c.suffix); });
        add(QStringLiteral("http://h/1.jpg"), QStringLiteral("p"), album);
        add(QStringLiteral("http://h/2.jpg"), QStringLiteral("q"), album);
        const QString expected = QString::fromUtf16(c.expected);
        EXPECT_EQ(job.folder, expected.isEmpty() ? box.path() : box.path() + expected + QLatin1Char('/'));
        EXPECT_TRUE(QFileInfo(job.folder).isDir());
    }
}

TEST_F(NamingTest, AlbumFolderIsCreatedOneLevelOnly)
{
    const int album = addAlbum(QStringLiteral("相册"));
    // The parent folder does not exist, so the album folder cannot be made below it. Naming still
    // sets job.folder to the full path and lists the picture; it does not create the missing
    // parents.
    job.reset(box.path() + QStringLiteral("missing/"));
    add(QStringLiteral("http://h/1.jpg"), QStringLiteral("p"), album);
    EXPECT_EQ(job.folder, box.path() + QStringLiteral("missing/相册/"));
    EXPECT_FALSE(QFileInfo::exists(job.folder));
    EXPECT_EQ(job.size(), 1);
}

TEST_F(NamingTest, NamesAreUniqueWithinAnAlbumIgnoringCase)
{
    const int album = addAlbum(QStringLiteral("旅行"));
    updateNaming([&](NamingOptions& s) { s.folderNaming = FolderNaming::NoFolder; });
    for (const char16_t* desc :
         {u"风景 照片.jpg", u"风景 照片.jpg", u"风景 照片.JPG", u"", u"", u"PIC.png", u"pic.PNG"})
        add(QStringLiteral("http://h/x"), QString::fromUtf16(desc), album);
    EXPECT_EQ(job.fileNames,
              (QStringList{QStringLiteral("风景 照片.jpg"), QStringLiteral("风景 照片(1).jpg"),
                           QStringLiteral("风景 照片(2).JPG"), QStringLiteral("旅行.jpg"),
                           QStringLiteral("旅行(1).jpg"), QStringLiteral("PIC.png"), QStringLiteral("pic(1).PNG")}));
    for (int i = 0; i < job.size(); ++i)
        EXPECT_EQ(FindFileName(job, job.fileNames.at(i).toUpper()), i);
    EXPECT_EQ(FindFileName(job, QStringLiteral("nothing.jpg")), -1);

    // Names that look like numbered ones take their place in the count.
    job.reset(box.path());
    for (const char16_t* desc : {u"p", u"p", u"p(2)", u"p", u"P(4)", u"p"})
        add(QStringLiteral("http://h/x"), QString::fromUtf16(desc), album);
    EXPECT_EQ(job.fileNames,
              (QStringList{QStringLiteral("p.jpg"), QStringLiteral("p(1).jpg"), QStringLiteral("p(2).jpg"),
                           QStringLiteral("p(3).jpg"), QStringLiteral("P(4).jpg"), QStringLiteral("p(5).jpg")}));

    // The next album starts over, even in the shared save folder.
    job.reset(box.path());
    add(QStringLiteral("http://h/x"), QStringLiteral("风景 照片.jpg"), album);
    EXPECT_EQ(job.fileNames, QStringList{QStringLiteral("风景 照片.jpg")});
}

TEST_F(NamingTest, ManyEqualNamesStayUnique)
{
    const int album = addAlbum(QStringLiteral("t"));
    updateNaming([&](NamingOptions& s) { s.folderNaming = FolderNaming::NoFolder; });
    for (int i = 0; i < 3000; ++i)
        add(QStringLiteral("http://h/x"), QStringLiteral("same"), album);
    ASSERT_EQ(job.size(), 3000);
    EXPECT_EQ(job.fileNames.at(2999), QStringLiteral("same(2999).jpg"));
    EXPECT_EQ(QSet<QString>(job.fileNames.begin(), job.fileNames.end()).size(), 3000);
}

TEST_F(NamingTest, MarkerStopsTheListingAtThePreviousFirstPicture)
{
    const int album = addAlbum(QStringLiteral("相册"));
    QDir(box.path()).mkdir(QStringLiteral("相册"));
    ASSERT_TRUE(WriteDownloadMarker(QStringLiteral("http://h/5.jpg"), box.path() + QStringLiteral("相册/")));

    struct Case {
        Options options;
        int listed;
        bool stoppedAfter;
    };
    for (const Case& c : {Case{Option::SkipPrevious, 4, true}, Case{{}, 8, false}}) {
        SCOPED_TRACE(c.options.toInt());
        job.reset(box.path());
        setOptions(c.options);
        naming.albumStopped = false;
        // The parser walks on while nothing asked it to stop.
        for (int i = 1; i <= 8 && !naming.albumStopped; ++i)
            add(QStringLiteral("http://h/%1.jpg").arg(i), QString(), album);
        EXPECT_EQ(job.marker, QStringLiteral("http://h/5.jpg"));
        EXPECT_EQ(job.size(), c.listed);
        EXPECT_EQ(naming.albumStopped, c.stoppedAfter);
    }

    // An album folder without a marker: the empty marker text matches no
    // picture, also not one whose address came out empty.
    const int fresh = addAlbum(QStringLiteral("新相册"));
    job.reset(box.path());
    naming.albumStopped = false;
    add(QString(), QString(), fresh);
    add(QStringLiteral("http://h/1.jpg"), QString(), fresh);
    EXPECT_TRUE(job.marker.isEmpty());
    EXPECT_EQ(job.size(), 2);
    EXPECT_FALSE(naming.albumStopped);
}

TEST_F(NamingTest, NameIsCutToTheFolderRoom)
{
    // A folder of exactly 240 units leaves 10 for the name.
    QString folder = box.path();
    folder += QString(240 - folder.size() - 1, QLatin1Char('d')) + QLatin1Char('/');
    ASSERT_EQ(folder.size(), 240);
    ASSERT_TRUE(QDir().mkpath(folder));
    const int album = addAlbum(QStringLiteral("t"));
    updateNaming([&](NamingOptions& s) { s.folderNaming = FolderNaming::NoFolder; });
    job.reset(folder);
    add(QStringLiteral("http://h/1"), QStringLiteral("abcdefghijkl.png"), album);
    add(QStringLiteral("http://h/2"), QStringLiteral("abcdefghijkl.png"), album);
    EXPECT_EQ(job.fileNames, (QStringList{QStringLiteral("abcdefghij.jpg"), QStringLiteral("abcdefghij(1).jpg")}));

    // A folder longer than 250 units leaves no room: the pictures are named
    // by their number rather than all becoming the hidden ".jpg".
    job.reset(folder + QString(20, QLatin1Char('e')) + QLatin1Char('/'));
    add(QStringLiteral("http://h/1"), QStringLiteral("abc.png"), album);
    add(QStringLiteral("http://h/2"), QStringLiteral("abc.png"), album);
    EXPECT_EQ(job.fileNames, (QStringList{QStringLiteral("1.jpg"), QStringLiteral("2.jpg")}));
}

// Long Chinese titles and descriptions under a save folder of 40 units:
// the folder takes the title up to one name's limit, the picture the
// description up to 250 units minus the folder's length (cut there, the
// extension goes and ".jpg" stands in; no room at all gives the number),
// and both fit one name's limit as the file system counts it: 255 UTF-16
// units on Windows, 255 UTF-8 bytes (85 Chinese characters) on Linux and
// under Wine, which keeps the files on a Linux file system. Every name is
// created on the disk and the three stay unique.
TEST_F(NamingTest, LongNamesFitTheFileSystemAndStayUnique)
{
    struct Expected {
        int folder;
        int first; // units of the first picture's name
        const char* extension;
    };
    const struct {
        int title;
        char16_t titleCharacter;
        Expected onLinux, onWindows;
    } cases[] = {
        // A 120-character description (119 + an emoji pair + ".png").
        {10, u'甲', {10, 83 + 4, ".png"}, {10, 125, ".png"}},
        {100, u'乙', {85, 83 + 4, ".jpg"}, {100, 109 + 4, ".jpg"}},
        {300, u'丙', {85, 83 + 4, ".jpg"}, {255, 1 + 4, ".jpg"}},
    };
    QString save = box.path();
    save += QString(40 - save.size() - 1, QLatin1Char('s')) + QLatin1Char('/');
    ASSERT_EQ(save.size(), 40);
    ASSERT_TRUE(QDir().mkpath(save));
    const QString desc = QString(119, QChar(u'图')) + QStringLiteral("😀.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const Expected& expected = FileSystemNameUnit() == NameUnit::Utf16 ? c.onWindows : c.onLinux;
        job.reset(save);
        const int album = addAlbum(QString(c.title, QChar(c.titleCharacter)));
        for (int i = 0; i < 3; ++i)
            add(QStringLiteral("http://h/x"), desc, album);
        ASSERT_EQ(job.size(), 3);
        EXPECT_EQ(QDir(job.folder).dirName().size(), expected.folder);
        EXPECT_TRUE(QFileInfo(job.folder).isDir());
        EXPECT_EQ(job.fileNames.at(0).size(), expected.first) << job.fileNames.at(0).toStdString();
        QSet<QString> folded;
        for (const QString& name : job.fileNames) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(name.endsWith(QLatin1String(expected.extension)));
            folded.insert(name.toCaseFolded());
            QFile file(job.folder + name);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << file.errorString().toStdString();
        }
        EXPECT_EQ(folded.size(), 3);
    }
}

TEST_F(NamingTest, StatusTextAndDescriptionFile)
{
    const int album = addAlbum(QStringLiteral("相册"));
    setOptions(Option::WriteNames);
    updateNaming([&](NamingOptions& s) { s.nameSource = NameSource::Number; });
    add(QStringLiteral("http://h/1.jpg"), QStringLiteral("第一 张"), album);
    EXPECT_EQ(ui.textOf(StatusLine::Progress), QStringLiteral("已获取到1张图片信息"));
    add(QStringLiteral("http://h/2.jpg"), QStringLiteral("b"), album);
    EXPECT_EQ(ui.textOf(StatusLine::Progress), QStringLiteral("已获取到2张图片信息"));

    // The lines are kept for the run to write whole when the listing ends.
    EXPECT_EQ(job.descriptionFile, job.folder + QStringLiteral("相册.txt"));
    EXPECT_EQ(job.descriptions, (QStringList{QStringLiteral("第一 张"), QStringLiteral("b")}));
    EXPECT_FALSE(QFileInfo::exists(job.descriptionFile));

    // The next listing of the album starts anew.
    job.reset(box.path());
    add(QStringLiteral("http://h/3.jpg"), QStringLiteral("c"), album);
    EXPECT_EQ(job.descriptions, QStringList{QStringLiteral("c")});
}

} // namespace
} // namespace corvina
