// Photo list parsers: the walks over list texts (no network), and the
// parsers against the stand-in service: private albums with the login
// question, data calls A and B, the per-member host's cut markers.

#include "download/downloadjob.h"
#include "net/cookiejar.h"
#include "service/photoparsers.h"
#include "service/servicerequests.h"
#include "state/services.h"
#include "support/recordingui.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"
#include "support/standinsuite.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>

#include <memory>

namespace corvina {
namespace {

using test::RecordingUi;
using test::Sandbox;
using test::StandinServer;

class PhotoParserTest : public ::testing::Test {
protected:
    PhotoParserTest() : services(box.path(), cookies, &ui) { job.reset(box.path()); }

    int addAlbum(const QString& title, const QString& listUrl = {}, const QString& albumId = {})
    {
        AlbumRecord record;
        record.title = title;
        record.photoListUrl = listUrl;
        record.albumId = albumId;
        return albums.append(record) - 1;
    }
    // The album's listing as the download run makes it: the site's naming
    // settings as they stand, member "demo", the run's page context.
    PhotoListing& listing(int album)
    {
        naming = NamingContext{};
        naming.settings = services.settings().naming(services.siteIndex());
        naming.options = services.settings().options(services.siteIndex());
        naming.album = *albums.at(album);
        naming.listedAlbums = static_cast<std::uint32_t>(albums.size());
        naming.ui = &ui;
        m_listing.emplace(PhotoListing{page, naming, QStringLiteral("demo")});
        return *m_listing;
    }

    Sandbox box;
    RecordingUi ui;
    CookieJar cookies;
    Services services;
    AlbumList albums;
    PageContext page;
    NamingContext naming;
    DownloadJob job;

private:
    std::optional<PhotoListing> m_listing;
};

// The address is the first non-empty one of ourl, murl and surl, in that order. Entry 4 has none
// and adds nothing, so six entries give five pictures. Server parts work as for album covers:
// 12/photo/a/o.jpg goes to img12 on the ph host, 7/x/s.jpg to img7 on the bimg host.
TEST_F(PhotoParserTest, MainWalkTakesLargestSizeAndFallsBackToTitle)
{
    const int album = addAlbum(QStringLiteral("相册"));
    const QString list = QStringLiteral(
        "var g_p$1d=[{id:1,s:0,ourl:'12/photo/a/o.jpg',murl:'12/photo/a/m.jpg',surl:'12/photo/a/s.jpg',desc:'大'},"
        "{id:2,s:0,ourl:'',murl:'3/photo/m.jpg',surl:'3/photo/s.jpg',desc:'中'},"
        "{id:3,s:0,ourl:'',murl:'',surl:'7/x/s.jpg',desc:'小'},"
        "{id:4,s:0,ourl:'',murl:'',surl:'',desc:'无图'},"
        "{id:5,s:0,ourl:'/solo.bmp'},"
        "{id:6,s:0,ourl:'12/photo/a/6.jpg',desc:''}];");
    EXPECT_TRUE(WalkMainHostPhotoList(listing(album), job, list));

    // Entry 5 has no desc and entry 6 an empty one: both are named after the album, and the second
    // gets (1) to keep the names apart. The name ends in .jpg even for solo.bmp.
    EXPECT_EQ(job.addresses, QStringList({QStringLiteral("http://img12.ph.126.net/photo/a/o.jpg"),
                                          QStringLiteral("http://img3.ph.126.net/photo/m.jpg"),
                                          QStringLiteral("http://img7.bimg.126.net/x/s.jpg"),
                                          QStringLiteral("http://img.bimg.126.net/solo.bmp"),
                                          QStringLiteral("http://img12.ph.126.net/photo/a/6.jpg")}));
    // Description mode: an entry without a description is named after the album.
    EXPECT_EQ(job.fileNames, QStringList({QStringLiteral("大.jpg"), QStringLiteral("中.jpg"), QStringLiteral("小.jpg"),
                                          QStringLiteral("相册.jpg"), QStringLiteral("相册(1).jpg")}));
}

// Unlike the main walk, this one does not complete an address: 12/photo/2.png is stored without a
// server or host.
TEST_F(PhotoParserTest, MemberWalkKeepsAddressesAsTheyStand)
{
    const int album = addAlbum(QStringLiteral("博客"));
    const QString list = QStringLiteral(" = [{id:1,url:'http://h.example/1.jpg',picDesc:'海边',w:8},"
                                        "{id:2,url:'12/photo/2.png',w:8},"
                                        "{id:3,url:'http://h.example/3.gif',picDesc:'',w:8}];");
    EXPECT_TRUE(WalkMemberHostPhotoList(listing(album), job, list));
    EXPECT_EQ(job.addresses, QStringList({QStringLiteral("http://h.example/1.jpg"), QStringLiteral("12/photo/2.png"),
                                          QStringLiteral("http://h.example/3.gif")}));
    // A missing picDesc (entry 2) and an empty one (entry 3) are treated alike, and the .png and
    // .gif pictures are listed as .jpg too.
    EXPECT_EQ(job.fileNames,
              QStringList({QStringLiteral("海边.jpg"), QStringLiteral("博客.jpg"), QStringLiteral("博客(1).jpg")}));
}

TEST_F(PhotoParserTest, WalksEndAfterTheCurrentPictureOnAStop)
{
    const int album = addAlbum(QStringLiteral("相册"));
    // Four pictures in each text, so two more would follow if the stop were missed.
    const QString mainList = QStringLiteral("{id:1,ourl:'1/photo/1.jpg'}{id:2,ourl:'1/photo/2.jpg'}"
                                            "{id:3,ourl:'1/photo/3.jpg'}{id:4,ourl:'1/photo/4.jpg'}");
    const QString memberList = QStringLiteral(",url:'http://h/1.jpg',url:'http://h/2.jpg'"
                                              ",url:'http://h/3.jpg',url:'http://h/4.jpg'");
    // The album's own listing stopped (its previous download reached), or
    // the run asked to stop.
    for (const bool runStop : {false, true}) {
        for (const bool member : {false, true}) {
            SCOPED_TRACE(testing::Message() << (runStop ? "run stop" : "album stop") << (member ? " member" : " main"));
            // The job and stopRequested still hold the values of the previous round and are reset
            // here; albumStopped is cleared by listing(), which runs as an argument of the walk,
            // before the hook can set it.
            job.reset(box.path());
            page.stopRequested = {};
            // The press arrives while the second picture is being added.
            ui.setHook([&](const QString& event) {
                if (!event.startsWith(QStringLiteral("status2 已获取到2张")))
                    return;
                if (runStop)
                    page.stopRequested = [] { return true; };
                else
                    naming.albumStopped = true;
            });
            const bool done = member ? WalkMemberHostPhotoList(listing(album), job, memberList)
                                     : WalkMainHostPhotoList(listing(album), job, mainList);
            // Both kinds of stop end the same way: the walk returns false, and the picture being
            // added at that moment is kept.
            EXPECT_FALSE(done);
            EXPECT_EQ(job.size(), 2);
        }
    }
    // The hook refers to runStop, a loop variable that is gone by now.
    ui.setHook({});
}

// Calls A and B name the same remote method but differ in their parameters: A sends the id as a
// number, fromblog in param2 and a string in param3; B sends the id as a string, an empty param2
// and a number in param3. The service tests below tell the two calls apart by these parts.
TEST(PhotoParserAddresses, LiteralQueriesAndListNames)
{
    const QString root = QStringLiteral("http://photo.localhost:81");
    // The album id stands behind '#', the part of an address that a browser does not send, so the
    // server is asked for /ann/list/ alone.
    EXPECT_EQ(AlbumPageAddress(root, QStringLiteral("ann"), QStringLiteral("77")),
              QStringLiteral("http://photo.localhost:81/ann/list/#aid=77&m=1&p=1"));
    EXPECT_EQ(PhotoDataCallA(root, QStringLiteral("ann"), QStringLiteral("77")),
              QStringLiteral("http://photo.localhost:81/photo/ann/dwr/call/plaincall/AlbumBean.getAlbumData.dwr"
                             "?callCount=1&scriptSessionId=%24%7BscriptSessionId%7D187&c0-scriptName=AlbumBean"
                             "&c0-methodName=getAlbumData&c0-id=0&c0-param0=number%3A77&c0-param1=string%3A"
                             "&c0-param2=string%3Afromblog&c0-param3=string%3A24881696&c0-param4=boolean%3Afalse"
                             "&batchId=530377"));
    EXPECT_EQ(PhotoDataCallB(root, QStringLiteral("ann"), QStringLiteral("77")),
              QStringLiteral("http://photo.localhost:81/photo/ann/dwr/call/plaincall/AlbumBean.getAlbumData.dwr"
                             "?callCount=1&scriptSessionId=%24%7BscriptSessionId%7D187&c0-scriptName=AlbumBean"
                             "&c0-methodName=getAlbumData&c0-id=0&c0-param0=string%3A77&c0-param1=string%3A"
                             "&c0-param2=string%3A&c0-param3=number%3A24881696&c0-param4=boolean%3Afalse"
                             "&batchId=530377"));

    struct Case {
        const char* answer;
        const char* list;
    };
    const Case cases[] = {
        {"dwr.engine._remoteHandleCallback('530377','0',\"h:1/photo/a/pl/5.js\");", "http://h:1/photo/a/pl/5.js"},
        {"dwr.engine._remoteHandleCallback('530377','0',null);", ""},
        {"x,\"h/photo/a/pl/5.json\"", "http://h/photo/a/pl/5.json"}, // ".js" anywhere will do
        {"x,\"h/photo/a/pl/5.txt\"", ""},
        {"x,\"h/photo/a/pl/5.js", ""}, // no closing quotation mark
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListAddressFromAnswer(QString::fromUtf8(c.answer)), QString::fromUtf8(c.list)) << c.answer;
}

// --- against the stand-in ----------------------------------------------------------

class PhotoParserServiceTest : public test::StandinSuite<PhotoParserTest> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server().ok());
        test::WriteServiceIni(box.path(), server());
        page.hosts = services.loadExtensionSettings().hosts;
        page.retry = services.retryRules();
        page.cookies = &services.cookies();
        server().clearLog();
    }

    QString listName(const QString& rest) const
    {
        return server().hostPort(QStringLiteral("photo.localhost")) + QStringLiteral("/photo/demo/pl/") + rest;
    }
    // The request targets the stand-in saw since the last clear.
    QStringList targets() const
    {
        QStringList out;
        for (const QByteArray& line : server().requestLog().split('\n')) {
            // The log is scanned as text. The key with its colon, blank and opening quotation mark
            // is 11 characters long, so the target starts at at + 11 and runs to the next
            // quotation mark. A log written without that blank would give no targets.
            const qsizetype at = line.indexOf("\"target\": \"");
            if (at < 0)
                continue;
            const QString target = QString::fromUtf8(line.mid(at + 11, line.indexOf('"', at + 11) - at - 11));
            if (!target.startsWith(QStringLiteral("/_standin/")))
                out << target;
        }
        return out;
    }
    void loginCookie()
    {
        cookies.addCookie(QStringLiteral("photo.localhost"), QStringLiteral("/"), QStringLiteral("NTES_SESS"),
                          QStringLiteral("corvina-demo-session-7f3a"));
    }
};

// With an empty list address the user gets a plain message, not the login question, and no request
// goes out.
TEST_F(PhotoParserServiceTest, AlbumWithoutListAddressIsReportedAndNotFetched)
{
    ParseMainHostPhotos(listing(addAlbum(QStringLiteral("无地址"))), job);
    EXPECT_EQ(ui.messages(),
              QStringList{QStringLiteral("|该相册为非公开,如果该相册为私密相册,登录帐号后重新获取相册列表可下载")});
    EXPECT_TRUE(job.isEmpty());
    EXPECT_TRUE(targets().isEmpty());
}

TEST_F(PhotoParserServiceTest, ListAddressOfNineteenUnitsAsksAndOfTwentyIsFetched)
{
    // Both point at the stand-in so that a fetch shows in its log.
    const QString head = QStringLiteral("127.0.0.1:%1/").arg(server().port());
    const QString nineteen = head + QString(19 - head.size(), QLatin1Char('x'));
    const QString twenty = head + QString(20 - head.size(), QLatin1Char('x'));

    ui.queueAnswers({Answer::No});
    ParseMainHostPhotos(listing(addAlbum(QStringLiteral("甲"), nineteen, QStringLiteral("1"))), job);
    EXPECT_EQ(ui.messages(),
              QStringList{QStringLiteral("提示|为非公开相册,是否进行验证？\n\n验证成功后请手动关闭验证框")});
    EXPECT_TRUE(ui.events(QStringLiteral("login")).isEmpty());
    EXPECT_TRUE(targets().isEmpty());

    ui.clearEvents();
    ParseMainHostPhotos(listing(addAlbum(QStringLiteral("乙"), twenty, QStringLiteral("2"))), job);
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(targets(), QStringList{QStringLiteral("/") + QString(20 - head.size(), QLatin1Char('x'))});
    EXPECT_TRUE(job.isEmpty());
}

TEST_F(PhotoParserServiceTest, PrivateAlbumAfterLoginIsReadThroughDataCallA)
{
    const int album = addAlbum(QStringLiteral("加密相册"), QStringLiteral("107"), QStringLiteral("107"));
    // Yes, but the login window leaves no cookie: call A names no list.
    ui.queueAnswers({Answer::Yes});
    ParseMainHostPhotos(listing(album), job);
    EXPECT_TRUE(job.isEmpty());
    ASSERT_EQ(targets().size(), 1);

    // Yes, and the login window leaves the service's session cookie behind.
    server().clearLog();
    ui.clearEvents();
    ui.queueAnswers({Answer::Yes});
    ui.setHook([this](const QString& event) {
        if (event.startsWith(QStringLiteral("login ")))
            loginCookie();
    });
    ParseMainHostPhotos(listing(album), job);
    ui.setHook({});

    EXPECT_EQ(ui.events(QStringLiteral("login")),
              QStringList{QStringLiteral("login ") + server().url(QStringLiteral("photo.localhost"),
                                                                  QStringLiteral("/demo/list/#aid=107&m=1&p=1"))});
    const QStringList sent = targets();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].contains(QStringLiteral("c0-param0=number%3A107&c0-param1=string%3A"
                                                "&c0-param2=string%3Afromblog&c0-param3=string%3A24881696")))
        << sent[0].toStdString();
    EXPECT_EQ(sent[1], QStringLiteral("/photo/demo/pl/107.js"));
    EXPECT_EQ(job.fileNames, QStringList({QStringLiteral("加密1.jpg"), QStringLiteral("加密2.jpg")}));
}

TEST_F(PhotoParserServiceTest, ShortListAnswerIsRefreshedThroughDataCallB)
{
    ParseMainHostPhotos(
        listing(addAlbum(QStringLiteral("过期列表"), listName(QStringLiteral("old/114.js")), QStringLiteral("114"))),
        job);
    // Three requests in order: the stored address brings too short an answer, call B asks for the
    // current address by album id, and that address is fetched. The pictures come from the last
    // one.
    const QStringList sent = targets();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], QStringLiteral("/photo/demo/pl/old/114.js"));
    EXPECT_TRUE(sent[1].contains(QStringLiteral("c0-param0=string%3A114&c0-param1=string%3A&c0-param2=string%3A"
                                                "&c0-param3=number%3A24881696")))
        << sent[1].toStdString();
    EXPECT_EQ(sent[2], QStringLiteral("/photo/demo/pl/114.js"));
    EXPECT_EQ(job.fileNames, QStringList({QStringLiteral("刷新1.jpg"), QStringLiteral("刷新2.jpg")}));

    // The threshold: nine units are refreshed, ten are read as the list.
    for (const int units : {9, 10}) {
        SCOPED_TRACE(units);
        server().clearLog();
        const QString list = server().hostPort(QStringLiteral("photo.localhost")) + QStringLiteral("/fx/text?t=") +
                             QString(units, QLatin1Char('a'));
        ParseMainHostPhotos(listing(addAlbum(QStringLiteral("阈值"), list, QStringLiteral("999"))), job);
        const QStringList calls = targets();
        ASSERT_FALSE(calls.isEmpty());
        // Nine units: the fetch, then call B, which leads to no further fetch. Ten units: the
        // fetch alone. The next check looks at the size before it reads calls[1], which does not
        // exist for ten.
        EXPECT_EQ(calls.size(), units < 10 ? 2 : 1);
        EXPECT_EQ(calls.size() > 1 && calls[1].contains(QStringLiteral("c0-param0=string%3A999")), units < 10);
    }
}

TEST_F(PhotoParserServiceTest, MemberHostPageIsCutToItsOwnList)
{
    // Compressed and plain answers: the cut applies to both.
    for (const char* member : {"blogdemo", "blogplain"}) {
        SCOPED_TRACE(member);
        job.reset(box.path());
        const QString host = QString::fromLatin1(member) + QStringLiteral(".blog.localhost");
        const int album =
            addAlbum(QStringLiteral("博客春天"), server().url(host, QStringLiteral("/album/photos/201.html")));
        ParseMemberHostPhotos(listing(album), job);
        const QString img = server().url(QStringLiteral("img5.ph.localhost"), QStringLiteral("/photo/")) +
                            QString::fromLatin1(member) + QStringLiteral("/201/");
        // The whole list is compared, so a picture taken from outside the album's own list would
        // fail here; job was reset above for the same reason.
        EXPECT_EQ(job.addresses, QStringList({img + QStringLiteral("1.jpg"), img + QStringLiteral("2.png"),
                                              img + QStringLiteral("3.jpg"), img + QStringLiteral("4.gif")}));
        EXPECT_EQ(job.fileNames.first(), QStringLiteral("海边.jpg"));
        // Compares just the four units of the album title, which names this picture, and leaves
        // the rest of the file name open.
        EXPECT_EQ(job.fileNames.at(2).left(4), QStringLiteral("博客春天"));
    }
}

} // namespace
} // namespace corvina
