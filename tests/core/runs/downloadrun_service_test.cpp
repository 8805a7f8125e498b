// Album to files, end to end through the core against the stand-in
// service: the album list run, then the download run with the photo
// parsers, the naming, the pool and the files around it.

#include "download/downloadpool.h"
#include "net/cookiejar.h"
#include "runs/downloadrun.h"
#include "runs/listrun.h"
#include "state/services.h"
#include "support/recordingui.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"
#include "support/standinsuite.h"
#include "text/safefilename.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <memory>

namespace corvina {
namespace {

using test::RecordingUi;
using test::Sandbox;
using test::StandinServer;

// Sorts a copy by plain QString comparison. Tests pass both the found and the expected names
// through it, so a check depends on neither directory order nor locale.
QStringList Sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Each test runs the same chain: list() fills listed, album() turns a title into an index in it,
// choose() puts the picks and save path into ui, and download() builds its input from all of these
// and fills done. So listed must be filled, by list() or by hand, before anything is chosen or
// downloaded. Settings are read when download() starts, so a change made between two runs applies
// to the second.
class DownloadEndToEnd : public test::StandinSuite<> {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the server.
        ASSERT_TRUE(server().ok());
        app = box.path() + QStringLiteral("app/");
        pics = box.path() + QStringLiteral("pics/");
        // Only the app folder is made here. pics stays missing until a run creates it, which
        // TargetsOutsideTheSaveFolderAreRefused relies on.
        QDir().mkpath(app);
        test::WriteServiceIni(app, server());
        services = std::make_unique<Services>(app, cookies, &ui);
        services->settings().loadAndRewrite();
        services->setReady();
        // The server is reached through a static call and can outlast one test, so a latency set
        // elsewhere, such as the 20 in StopDuringThePoolThenANewRun, is reset here.
        server().setLatency(0);
    }

    // The album list run over a main-host member's home page.
    int list(const QString& member)
    {
        ui.setAddress(server().url(QStringLiteral("photo.localhost"), QLatin1Char('/') + member));
        RunControl control;
        control.start();
        // The whole result is replaced, so indices taken from album() hold only until the next
        // list().
        listed = RunAlbumList(*services, ui.listInput(), control, ui);
        return listed.albums->size();
    }
    // Exact match on the title as the list run left it, so two albums of one name are told apart
    // by the " (1)" the second one carries.
    int album(const QString& title) const
    {
        const QStringList titles = listed.albums->titles();
        const auto at = titles.indexOf(title);
        EXPECT_GE(at, 0) << title.toStdString();
        return static_cast<int>(at);
    }
    // Replaces the earlier choice. Order and repeats are kept: {0, 0} asks for the same album
    // twice.
    void choose(std::initializer_list<int> indices, const QString& savePath)
    {
        std::vector<SelectedAlbum> picks;
        for (int i : indices)
            picks.push_back(SelectedAlbum{-1, static_cast<std::uint32_t>(i)});
        ui.setSelectedAlbums(picks);
        ui.setSavePath(savePath);
    }
    // Runs on the calling thread with a fresh control, so files, messages and events are complete
    // on return. The run must also leave its control idle. A failed ASSERT here returns from this
    // helper, not from the test that called it.
    void download()
    {
        RunControl control;
        control.start();
        done = RunDownload(*services, input(), control, ui);
        ASSERT_TRUE(control.isIdle());
    }
    // What the window hands to the download button: the last list run's
    // albums and owner, the settings as they stand now.
    DownloadRunInput input() const { return ui.downloadInput(listed, services->settings()); }
    // Reads the site's current options, lets the caller change some and writes them all back, so
    // calls in a row add up: a later one keeps the fields an earlier one set.
    void updateNaming(const std::function<void(NamingOptions&)>& change)
    {
        NamingOptions naming = services->settings().naming(services->siteIndex());
        change(naming);
        services->settings().setNaming(services->siteIndex(), naming);
    }
    // Same read, change and write back as updateNaming, for the download options.
    void updateDownload(const std::function<void(DownloadOptions&)>& change)
    {
        DownloadOptions options = services->settings().downloadOptions(services->siteIndex());
        change(options);
        services->settings().setDownloadOptions(services->siteIndex(), options);
    }
    // Hands over the complete flag set rather than changing the stored one, so a test names all
    // the flags it wants in one call.
    void setOptions(Options options) { services->settings().setOptions(services->siteIndex(), options); }

    // Hidden and system files are included so that a leftover temporary file breaks an exact
    // comparison. Subfolders are not listed, and a missing folder gives an empty list.
    static QStringList files(const QString& folder)
    {
        return Sorted(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System));
    }
    // QFileInfo gives 0 for a missing file, so a picture that was never written also fails a size
    // check.
    static qint64 size(const QString& path) { return QFileInfo(path).size(); }
    // Request targets the stand-in saw since the last clear, control requests left out.
    static QStringList targets()
    {
        QStringList out;
        for (const QByteArray& line : server().requestLog().split('\n')) {
            // Pieces without a target, such as the empty one after the last line break, give -1
            // and are skipped.
            const qsizetype at = line.indexOf("\"target\": \"");
            if (at < 0)
                continue;
            // 11 is the length of the searched text with its quotes, colon and space. With a match
            // at 5 the target starts at 16, and a closing quote at 30 makes it 30 - 5 - 11 = 14
            // characters long.
            const QString target = QString::fromUtf8(line.mid(at + 11, line.indexOf('"', at + 11) - at - 11));
            if (!target.startsWith(QStringLiteral("/_standin/")))
                out << target;
        }
        return out;
    }
    QString image(const QString& path) const { return server().url(QStringLiteral("img12.ph.localhost"), path); }

    Sandbox box;
    RecordingUi ui;
    CookieJar cookies; // this test's front end's jar
    // Built in SetUp over app, cookies and ui. Declared after cookies and ui, it is destroyed
    // before them, so what it was given outlives it.
    std::unique_ptr<Services> services;
    ListRunResult listed;   // of the last list()
    DownloadRunResult done; // of the last download()
    QString app;
    QString pics;
};

// Downloads one album three times, each into a save folder named after the source's number, so no
// run meets the files or marker of another.
TEST_F(DownloadEndToEnd, EachNameSourceOverOneAlbum)
{
    struct Case {
        NameSource source;
        QStringList names; // in list order
    };
    // Repeated descriptions get "(1)" before the extension, and the last two pictures carry the
    // album's title as their name. Address names keep the extension found in the address.
    const Case cases[] = {
        {NameSource::Description,
         {QStringLiteral("桃花.jpg"), QStringLiteral("梨花.jpg"), QStringLiteral("桃花(1).jpg"),
          QStringLiteral("春天的花.jpg"), QStringLiteral("春天的花(1).jpg")}},
        {NameSource::Number,
         {QStringLiteral("1.jpg"), QStringLiteral("2.jpg"), QStringLiteral("3.jpg"), QStringLiteral("4.jpg"),
          QStringLiteral("5.jpg")}},
        {NameSource::Address,
         {QStringLiteral("p1.jpg"), QStringLiteral("p2m.png"), QStringLiteral("p3s.gif"),
          QStringLiteral("demo-101-p5.bmp"), QStringLiteral("p6.jpg")}},
    };
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    // In list order like the names, so names[i] must hold sizes[i]. This catches a picture saved
    // under its neighbour's name, which the name check alone would miss.
    const qint64 sizes[] = {40000, 20000, 12000, 50000, 35000};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.source));
        updateNaming([&](NamingOptions& s) { s.nameSource = c.source; });
        const QString save = pics + QString::number(int(c.source));
        choose({album(QStringLiteral("春天的花"))}, save);
        download();
        const QString folder = save + QStringLiteral("/demo/春天的花/");
        EXPECT_EQ(files(folder), Sorted(c.names + QStringList{QStringLiteral("pic.zmk")}));
        for (int i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(size(folder + c.names[i]), sizes[i]) << c.names[i].toStdString();
    }
    // Events are not cleared between the three runs, so this covers them all.
    EXPECT_TRUE(ui.messages().isEmpty());
}

TEST_F(DownloadEndToEnd, EscapeCodesInFileAndFolderNames)
{
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    updateNaming([&](NamingOptions& s) { s.nameSource = NameSource::Number; });
    // With the number 1 as the name, prefix and suffix give "同名相册_00_" + "1" + "_1of15_2_demo": ?1
    // is the album title, ?2 the picture's number, ?7 the 15 albums listed and ?8 the owner.
    updateNaming([&](NamingOptions& s) { s.filePrefix = QStringLiteral("?1_?4?5_"); });
    updateNaming([&](NamingOptions& s) { s.fileSuffix = QStringLiteral("_?2of?7_?6_?8"); });
    updateNaming([&](NamingOptions& s) { s.folderPrefix = QStringLiteral("?3-"); });
    // ?9 becomes 0003 for the album that ?3 numbers 3, and the digit left of "?2" follows it,
    // which makes "-00032". The next album gives "-00042" the same way.
    updateNaming([&](NamingOptions& s) { s.folderSuffix = QStringLiteral("-?9?2"); });
    choose({album(QStringLiteral("同名相册")), album(QStringLiteral("同名相册 (1)"))}, pics);
    download();
    // Folder names know only ?1, ?3 and ?9; "?2" loses its "?" in the cleaning.
    EXPECT_EQ(files(pics + QStringLiteral("demo/3-同名相册-00032/")),
              Sorted({QStringLiteral("同名相册_00_1_1of15_2_demo.jpg"),
                      QStringLiteral("同名相册_00_2_2of15_2_demo.jpg"), QStringLiteral("pic.zmk")}));
    EXPECT_EQ(files(pics + QStringLiteral("demo/4-同名相册 (1)-00042/")),
              Sorted({QStringLiteral("同名相册 (1)_00_1_1of15_2_demo.jpg"),
                      QStringLiteral("同名相册 (1)_00_2_2of15_2_demo.jpg"), QStringLiteral("pic.zmk")}));
}

TEST_F(DownloadEndToEnd, UniqueNamesAndDescriptionsThatArePathsOrTooLong)
{
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    // Taken by index because the exact cleaned title is not spelled out here. The check on its
    // beginning makes sure it is the right album.
    const int travel = 1; // "旅行/2013: 夏?" cleaned by the album list
    const QString title = listed.albums->at(travel)->title;
    ASSERT_TRUE(title.startsWith(QStringLiteral("旅行"))) << title.toStdString();
    choose({travel}, pics);
    download();

    // Every picture lands inside the album folder, whatever its description says.
    const QString folder = pics + QStringLiteral("demo/") + title + QLatin1Char('/');
    // A description that looks like a path must create no folder beside the album's, and nothing
    // beside app and pics either.
    EXPECT_EQ(QDir(pics + QStringLiteral("demo")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{title});
    EXPECT_EQ(QDir(box.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("app"), QStringLiteral("pics")}));
    const QStringList names = files(folder);
    // Seven pictures and the marker. A name clash that overwrote a picture would lower the count.
    ASSERT_EQ(names.size(), 8) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("风景 照片.jpg")));
    EXPECT_TRUE(names.contains(QStringLiteral("风景 照片(1).jpg")));
    EXPECT_TRUE(names.contains(QStringLiteral("xyzw.jpg")));
    // The 300-character description still gives a file the file system takes.
    const auto longName = std::find_if(names.begin(), names.end(),
                                       [](const QString& n) { return n.startsWith(QStringLiteral("很长的描述")); });
    ASSERT_NE(longName, names.end());
    EXPECT_LE(NameLength(*longName), kMaxNameLength); // 255 UTF-16 units on Windows, UTF-8 bytes on Linux
    for (const QString& n : names) {
        // The marker holds an address, not a picture, so it is left out of the size check.
        if (n != QStringLiteral("pic.zmk")) {
            EXPECT_EQ(size(folder + n), 20000) << n.toStdString();
        }
    }
}

// The same two albums are downloaded with and without album folders. Their four pictures have
// different names, so they can share a folder without a "(1)".
TEST_F(DownloadEndToEnd, AlbumFolderModes)
{
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    const int first = album(QStringLiteral("同名相册"));
    const int second = album(QStringLiteral("同名相册 (1)"));

    choose({first, second}, pics + QStringLiteral("byalbum"));
    download();
    const QString byAlbum = pics + QStringLiteral("byalbum/demo/");
    EXPECT_EQ(files(byAlbum + QStringLiteral("同名相册")),
              Sorted({QStringLiteral("一.jpg"), QStringLiteral("二.jpg"), QStringLiteral("pic.zmk")}));
    EXPECT_EQ(files(byAlbum + QStringLiteral("同名相册 (1)")),
              Sorted({QStringLiteral("三.jpg"), QStringLiteral("四.jpg"), QStringLiteral("pic.zmk")}));

    // No album folders: both albums share the owner folder and its one marker.
    updateNaming([&](NamingOptions& s) { s.folderNaming = FolderNaming::NoFolder; });
    choose({first, second}, pics + QStringLiteral("shared"));
    download();
    // NoFolder drops only the album level; the owner folder "demo" stays.
    const QString shared = pics + QStringLiteral("shared/demo/");
    EXPECT_EQ(files(shared), Sorted({QStringLiteral("一.jpg"), QStringLiteral("二.jpg"), QStringLiteral("三.jpg"),
                                     QStringLiteral("四.jpg"), QStringLiteral("pic.zmk")}));
    QFile marker(shared + QStringLiteral("pic.zmk"));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    const QByteArray bytes = marker.readAll();
    // The marker is UTF-16 text, so its byte count is halved to get code units. It names the first
    // picture of the second album: the later album has replaced what the first one wrote.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2),
              image(QStringLiteral("/photo/demo/104/c1.jpg")));
}

TEST_F(DownloadEndToEnd, SizeWindowKeepsOnlyPicturesInside)
{
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    updateNaming([&](NamingOptions& s) { s.nameSource = NameSource::Address; });
    // With the next line this sets a window of 2 to 500 KiB, 2048 to 512000 bytes, so the 30000
    // bytes of ok1.jpg fall inside.
    updateDownload([&](DownloadOptions& o) { o.minSizeKiB = 2; });
    updateDownload([&](DownloadOptions& o) { o.maxSizeKiB = 500; });
    choose({album(QStringLiteral("大小窗口"))}, pics);
    download();
    const QString folder = pics + QStringLiteral("demo/大小窗口/");
    // The 404 page is inside the window but is no picture: a failed picture
    // that leaves no file. The picture whose connection was reset failed
    // too, so the album gets no marker and the next run tries both again.
    EXPECT_EQ(files(folder), Sorted({QStringLiteral("ok1.jpg"), QStringLiteral("ok2.jpg")}));
    EXPECT_EQ(size(folder + QStringLiteral("ok1.jpg")), 30000);
}

TEST_F(DownloadEndToEnd, AlternateAddressAfterAnEmptyBody)
{
    // A member-host photo page whose entries carry an alternate address
    // behind CR LF; the parser passes them on unchanged.
    const QString empty = image(QStringLiteral("/photo/demo/115/empty.jpg"));
    const QString p1 = image(QStringLiteral("/photo/demo/101/p1.jpg"));
    const QString ok1 = image(QStringLiteral("/photo/demo/115/ok1.jpg"));
    const QString p6 = image(QStringLiteral("/photo/demo/101/p6.jpg"));
    // The first entry pairs the empty picture with p1, the second pairs ok1 with p6. All four
    // addresses go into one arg() call, which fills the places together, so a percent sign inside
    // an address is not taken for a place marker.
    const QString page = QStringLiteral("<script>window.picList = [{id:1,url:'%1\r\n%2',picDesc:'备用'},"
                                        "{id:2,url:'%3\r\n%4',picDesc:'首选'}];window.photoidsList=[1,2];</script>")
                             .arg(empty, p1, ok1, p6);
    AlbumRecord record;
    record.title = QStringLiteral("备用地址");
    // The page text travels in the query of its own address, so it is percent-encoded: its quotes,
    // line breaks and Chinese letters could not stand there as they are.
    record.photoListUrl =
        server().url(QStringLiteral("blogdemo.blog.localhost"), QStringLiteral("/fx/text?enc=gbk&t=")) +
        QString::fromLatin1(QUrl::toPercentEncoding(page));
    auto albums = std::make_shared<AlbumList>();
    albums->append(record);
    // No list run happens here; the record is put in by hand. The owner folder stays unset, which
    // is why the album folder is expected directly under pics.
    listed.albums = albums;
    listed.owner.albumKind = 1;
    choose({0}, pics);
    // Makes targets() below speak for this download alone.
    server().clearLog();
    download();

    const QString folder = pics + QStringLiteral("备用地址/");
    EXPECT_EQ(files(folder),
              Sorted({QStringLiteral("备用.jpg"), QStringLiteral("首选.jpg"), QStringLiteral("pic.zmk")}));
    // 40000 bytes is p1's size, so the first picture came from its alternate address. The second
    // has ok1's 30000 and not p6's 35000, so its first address served.
    EXPECT_EQ(size(folder + QStringLiteral("备用.jpg")), 40000);
    EXPECT_EQ(size(folder + QStringLiteral("首选.jpg")), 30000);
    // An alternate address must not even be requested when the first one delivers.
    EXPECT_FALSE(targets().contains(QStringLiteral("/photo/demo/101/p6.jpg")));
}

TEST_F(DownloadEndToEnd, MarkerStopsTheListingOnTheNextRuns)
{
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    updateNaming([&](NamingOptions& s) { s.nameSource = NameSource::Address; });
    setOptions(Option::SkipPrevious);
    const int spring = album(QStringLiteral("春天的花"));
    const QString folder = pics + QStringLiteral("demo/春天的花/");
    choose({spring}, pics);
    download();
    // Five pictures and the marker.
    ASSERT_EQ(files(folder).size(), 6);

    // Second run: the first picture is the marker's, nothing is listed.
    for (const QString& name : files(folder)) {
        // The pictures go but the marker stays, so any picture found after the next run must have
        // been downloaded by it.
        if (name != QStringLiteral("pic.zmk"))
            QFile::remove(folder + name);
    }
    // Without this the first run's download status would still be recorded and fail the check
    // below.
    ui.clearEvents();
    download();
    EXPECT_EQ(files(folder), QStringList{QStringLiteral("pic.zmk")});
    EXPECT_TRUE(ui.events(QStringLiteral("status2 已开始下载图片")).isEmpty());

    // A marker naming the third picture: the two before it are new.
    const QString third = server().url(QStringLiteral("img7.bimg.localhost"), QStringLiteral("/demo/101/p3s.gif"));
    QFile marker(folder + QStringLiteral("pic.zmk"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Written in the marker's own form: UTF-16 units, two bytes each, with no terminator.
    // Truncating on open leaves no tail of the longer or shorter address before it.
    marker.write(reinterpret_cast<const char*>(third.utf16()), third.size() * 2);
    // Closed first so that the bytes are on disk when the run reads the marker.
    marker.close();
    download();
    // The listing stops at the third picture, so neither it nor the two after it come back.
    EXPECT_EQ(files(folder), Sorted({QStringLiteral("p1.jpg"), QStringLiteral("p2m.png"), QStringLiteral("pic.zmk")}));
}

// Entries directly in the sandbox: the run may add nothing beside the save folder.
QStringList SandboxEntries(const Sandbox& box)
{
    return Sorted(QDir(box.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(DownloadEndToEnd, HostileOwnerNameStaysInsideTheSaveFolder)
{
    // The member page names its owner "? .. ?".
    ASSERT_EQ(list(QStringLiteral("hostile")), 1);
    EXPECT_NE(listed.owner.folder, QStringLiteral("../"));
    choose({0}, pics);
    download();
    EXPECT_EQ(SandboxEntries(box), Sorted({QStringLiteral("app"), QStringLiteral("pics")}));
    int pictures = 0;
    // The cleaned folder name is not fixed here, so files are counted at any depth below pics.
    for (QDirIterator it(pics, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++pictures;
    EXPECT_GE(pictures, 2); // two pictures and the marker, all below pics/
}

TEST_F(DownloadEndToEnd, TargetsOutsideTheSaveFolderAreRefused)
{
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    choose({album(QStringLiteral("春天的花"))}, pics);
    // Were cleaning ever to let a step up through, the run refuses it.
    listed.owner.folder = QStringLiteral("../");
    download();
    // Refused before anything is created, the save folder included.
    EXPECT_EQ(SandboxEntries(box), QStringList{QStringLiteral("app")});
    // One message for the whole run, not one per picture.
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().front().contains(QStringLiteral("拒绝写入保存路径以外的位置")))
        << ui.messages().front().toStdString();

    // A link inside the save folder that leads out of it is refused too.
    ui.clearEvents();
    // The path now reads as inside the save folder; only the link made below leads out, so a check
    // of the path's text alone would let it pass.
    listed.owner.folder = QStringLiteral("demo/");
    QDir().mkpath(box.path() + QStringLiteral("elsewhere"));
    // The refused run created no save folder, and the link needs one to stand in.
    QDir().mkpath(pics);
    ASSERT_TRUE(QFile::link(box.path() + QStringLiteral("elsewhere"), pics + QStringLiteral("demo")));
    download();
    EXPECT_TRUE(QDir(box.path() + QStringLiteral("elsewhere")).isEmpty());
    EXPECT_FALSE(ui.messages().isEmpty());
}

TEST_F(DownloadEndToEnd, ListOnlyWritesListsAndDownloadsNothing)
{
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    // Both fixes are set although no picture will exist for them to work on; the run must still
    // end with the lists alone.
    setOptions(Option::ListOnly | Option::FixFormats | Option::FixOrder);
    choose({album(QStringLiteral("同名相册")), album(QStringLiteral("空相册")), album(QStringLiteral("春天的花"))},
           pics);
    server().clearLog();
    download();

    const QString same = pics + QStringLiteral("demo/同名相册/");
    EXPECT_EQ(files(same), QStringList{QStringLiteral("同名相册.lst")});
    QFile lst(same + QStringLiteral("同名相册.lst"));
    ASSERT_TRUE(lst.open(QIODevice::ReadOnly));
    // One address per line, each ended by CR LF, the last one too, in single-byte text unlike the
    // UTF-16 marker.
    EXPECT_EQ(lst.readAll(), (image(QStringLiteral("/photo/demo/103/b1.jpg")) + QStringLiteral("\r\n") +
                              image(QStringLiteral("/photo/demo/103/b2.jpg")) + QStringLiteral("\r\n"))
                                 .toLatin1());
    EXPECT_EQ(files(pics + QStringLiteral("demo/春天的花/")), QStringList{QStringLiteral("春天的花.lst")});
    // An album without pictures gets no list file, not an empty one.
    EXPECT_FALSE(QFileInfo::exists(pics + QStringLiteral("demo/空相册/空相册.lst")));
    for (const QString& target : targets())
        EXPECT_FALSE(target.contains(QStringLiteral(".jpg"))) << target.toStdString();
}

TEST_F(DownloadEndToEnd, DescriptionFileIsWrittenWholeOrReported)
{
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    setOptions(Option::WriteNames);
    choose({album(QStringLiteral("同名相册"))}, pics);
    download();
    const QString text = pics + QStringLiteral("demo/同名相册/同名相册.txt");
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // The byte order mark of little-endian UTF-16.
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    // CR LF in UTF-16. The length 4 is given because the text holds zero bytes, and without it the
    // array would end at the first one.
    EXPECT_EQ(bytes.count(QByteArray("\r\0\n\0", 4)), 2); // one line per picture
    EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(u'|').toStdString();

    // A folder in the file's place: the run says so and still downloads.
    ASSERT_TRUE(QFile::remove(text));
    // A folder named like the text file makes opening that file for writing fail.
    ASSERT_TRUE(QDir().mkpath(text));
    // Removed so that finding it at the end shows the second run finished the album. The count of
    // 3 also shows that the pictures were not saved again beside the old ones under "(1)" names.
    QFile::remove(pics + QStringLiteral("demo/同名相册/pic.zmk"));
    ui.clearEvents();
    download();
    ASSERT_EQ(ui.messages().size(), 1);
    EXPECT_TRUE(ui.messages().front().contains(QStringLiteral("|无法写入图片说明：")))
        << ui.messages().front().toStdString();
    EXPECT_EQ(files(pics + QStringLiteral("demo/同名相册/")).size(), 3); // two pictures and the marker again
}

TEST_F(DownloadEndToEnd, ExtensionAndOrderFixesAfterTheDownload)
{
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    updateNaming([&](NamingOptions& s) { s.nameSource = NameSource::Address; });
    setOptions(Option::FixFormats | Option::FixOrder);
    choose({album(QStringLiteral("格式错配"))}, pics);
    // Whole seconds, like the file times compared below, taken on both sides of the run to bracket
    // the newest picture's time.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    download();
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    const QString folder = pics + QStringLiteral("demo/格式错配/");
    // Address names with the extensions expected after the format fix, in list order, because the
    // time check below goes by index.
    const QStringList inOrder = {QStringLiteral("png_as.png"),   QStringLiteral("jpeg_as.jpg"),
                                 QStringLiteral("gif_as.gif"),   QStringLiteral("bmp_as.bmp"),
                                 QStringLiteral("tiff_as.tiff"), QStringLiteral("upper.jpg"),
                                 QStringLiteral("long.jpg"),     QStringLiteral("text.jpg")};
    EXPECT_EQ(files(folder), Sorted(inOrder + QStringList{QStringLiteral("pic.zmk")}));
    // List order by time: the first picture newest, each next one a minute older.
    const qint64 first = QFileInfo(folder + inOrder[0]).lastModified().toSecsSinceEpoch();
    EXPECT_GE(first, before);
    EXPECT_LE(first, after);
    for (int i = 1; i < inOrder.size(); ++i)
        EXPECT_EQ(QFileInfo(folder + inOrder[i]).lastModified().toSecsSinceEpoch(), first - 60 * i)
            << inOrder[i].toStdString();
}

TEST_F(DownloadEndToEnd, StopDuringThePoolThenANewRun)
{
    ASSERT_EQ(list(QStringLiteral("bench")), 1);
    // Numbered names let the order check below find the first two pictures as 1.jpg and 2.jpg.
    updateNaming([&](NamingOptions& s) { s.nameSource = NameSource::Number; });
    setOptions(Option::FixOrder);
    updateDownload([&](DownloadOptions& o) { o.threads = 3; });
    // Slows every answer so that the stop arrives while pictures are still outstanding.
    server().setLatency(20);
    DownloadRunController controller(*services);
    // The album chosen twice: after the stop the second turn is not read.
    choose({0, 0}, pics);
    // Atomic because the hook may be called from a thread other than the test's.
    std::atomic<bool> pressed{false};
    ui.setHook([&](const QString& event) {
        // The 11 characters skipped are "status2 已下载", so "status2 已下载12/100" gives 12. The
        // exchange comes last: it is reached only at 12 or more and lets a single event through,
        // since the same button call both starts and stops a run.
        if (event.startsWith(QStringLiteral("status2 已下载")) &&
            event.mid(11).section(QLatin1Char('/'), 0, 0).toInt() >= 12 && !pressed.exchange(true))
            controller.onDownloadButton(input());
    });
    ASSERT_TRUE(controller.onDownloadButton(input()));
    controller.wait();
    // The hook refers to locals of this test and belongs to the first run only.
    ui.setHook({});
    server().setLatency(0);

    // If the stop was never pressed, the checks below would say nothing about stopping.
    ASSERT_TRUE(pressed.load());
    // The stop button's run ends saying it was stopped, not that it is done.
    EXPECT_EQ(ui.textOf(StatusLine::Phase), QStringLiteral("已停止"));
    EXPECT_TRUE(ui.events(QStringLiteral("status1 正在下载第2/2个图集")).isEmpty());
    const QString stopped = pics + QStringLiteral("bench/基准相册/");
    const QStringList kept = files(stopped);
    // A marker on a half-finished album would make a later run with SkipPrevious pass over the
    // missing pictures.
    EXPECT_FALSE(kept.contains(QStringLiteral("pic.zmk")));
    // The stop came after at least 12 pictures were reported, and those must be kept.
    EXPECT_GE(kept.size(), 12);
    EXPECT_LT(kept.size(), 100);
    // The order fix still ran over the stopped album.
    EXPECT_EQ(QFileInfo(stopped + QStringLiteral("2.jpg")).lastModified().toSecsSinceEpoch(),
              QFileInfo(stopped + QStringLiteral("1.jpg")).lastModified().toSecsSinceEpoch() - 60);

    // A new run right away completes its album, untouched by the stopped pool.
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    updateNaming([&](NamingOptions& s) { s.nameSource = NameSource::Description; });
    choose({album(QStringLiteral("同名相册"))}, pics);
    // The same controller is used again, so the stop must not carry over into the new run.
    ASSERT_TRUE(controller.onDownloadButton(input()));
    controller.wait();
    EXPECT_EQ(files(pics + QStringLiteral("demo/同名相册/")),
              Sorted({QStringLiteral("一.jpg"), QStringLiteral("二.jpg"), QStringLiteral("pic.zmk")}));
}

TEST_F(DownloadEndToEnd, PrivateAlbumQuestionAnsweredNoThenYesWithACookieFile)
{
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    const int locked = album(QStringLiteral("加密相册"));
    const QString folder = pics + QStringLiteral("demo/加密相册/");
    choose({locked}, pics);

    // Queued before the run, because download() returns only after the question has been answered.
    ui.queueAnswers({Answer::No});
    download();
    EXPECT_EQ(ui.messages(),
              QStringList{QStringLiteral("提示|为非公开相册,是否进行验证？\n\n验证成功后请手动关闭验证框")});
    EXPECT_TRUE(ui.events(QStringLiteral("login")).isEmpty());
    // After "No" not even the album's folder is created.
    EXPECT_FALSE(QFileInfo::exists(folder));

    // Yes: the login window's part is played by importing the service's
    // login cookie from a cookie file while the run waits.
    box.write(QStringLiteral("cookies.txt"),
              "# Netscape HTTP Cookie File\n"
              "photo.localhost\tFALSE\t/\tFALSE\t0\tNTES_SESS\tcorvina-demo-session-7f3a\n");
    ui.clearEvents();
    ui.queueAnswers({Answer::Yes});
    // The hook acts on the login event, in the middle of the run, so the cookie is in the jar when
    // the run goes on. The 1 is the number of cookies imported.
    ui.setHook([&](const QString& event) {
        if (event.startsWith(QStringLiteral("login "))) {
            EXPECT_EQ(cookies.importNetscapeFile(box.file(QStringLiteral("cookies.txt"))), 1);
        }
    });
    download();
    ui.setHook({});
    // One login is enough: with the cookie in place the run reads the album without asking for
    // another.
    EXPECT_EQ(ui.events(QStringLiteral("login")).size(), 1);
    EXPECT_EQ(files(folder),
              Sorted({QStringLiteral("加密1.jpg"), QStringLiteral("加密2.jpg"), QStringLiteral("pic.zmk")}));
}

TEST_F(DownloadEndToEnd, StatusTextsOverThreeAlbumsAndTheFolderOpenedAtTheEnd)
{
    ASSERT_EQ(list(QStringLiteral("demo")), 15);
    setOptions(Option::OpenFolder);
    // The empty album is in the middle, so the run has to get past it and still count it in the
    // status texts.
    choose(
        {album(QStringLiteral("同名相册")), album(QStringLiteral("空相册")), album(QStringLiteral("有地址的其他权限"))},
        pics);
    ui.clearEvents();
    download();
    EXPECT_EQ(ui.events(QStringLiteral("status1 ")),
              QStringList({QStringLiteral("status1 正在下载第1/3个图集"), QStringLiteral("status1 正在下载第2/3个图集"),
                           QStringLiteral("status1 正在下载第3/3个图集"), QStringLiteral("status1 下载完毕")}));
    // Shown once for each album, the empty one included.
    EXPECT_EQ(ui.events(QStringLiteral("status2 ......")).size(), 3);
    EXPECT_EQ(ui.events(QStringLiteral("status2 已开始下载图片")).size(), 2); // the empty album downloads nothing
    // Opened once, for the last album, not once per album.
    EXPECT_EQ(ui.events(QStringLiteral("open folder")),
              QStringList{QStringLiteral("open folder ") + pics + QStringLiteral("demo/有地址的其他权限/")});

    // A run that lists nothing opens nothing.
    choose({album(QStringLiteral("空相册"))}, pics);
    // Removes the first run's folder event, which would otherwise fail the check below.
    ui.clearEvents();
    download();
    EXPECT_TRUE(ui.events(QStringLiteral("open folder")).isEmpty());
}

} // namespace
} // namespace corvina
