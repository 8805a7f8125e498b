#include "net/cookiejar.h"
#include "net/httpclient.h"
#include "service/albumparsers.h"
#include "service/imageaddress.h"
#include "service/servicerequests.h"
#include "state/services.h"
#include "support/qstringprinter.h"
#include "support/recordingui.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"
#include "support/standinsuite.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace corvina {
namespace {

using test::RecordingUi;
using test::Sandbox;
using test::StandinServer;

ServiceHosts FixtureHosts()
{
    ServiceHosts h;
    h.mainHost = QStringLiteral("photo.localhost:1");
    h.memberSuffix = QStringLiteral(".blog.localhost:1");
    h.imageHostA = QStringLiteral("ph.localhost:1");
    h.imageHostB = QStringLiteral("bimg.localhost:1");
    h.staticHost = QStringLiteral("bst.localhost:1");
    return h;
}

// The text before the first '/' becomes the number after "img", and the '/' itself stays as the
// start of the path. A "/photo/" anywhere after that part selects host A, otherwise host B is
// used: 12/photo/ab/pic.jpg goes to img12 on ph, 7/x/y.jpg to img7 on bimg.
TEST(CompleteImageAddress, ServerPartAndImageHost)
{
    const ServiceHosts h = FixtureHosts();
    const std::pair<const char*, const char*> cases[] = {
        {"12/photo/ab/pic.jpg", "http://img12.ph.localhost:1/photo/ab/pic.jpg"},
        {"7/x/y.jpg", "http://img7.bimg.localhost:1/x/y.jpg"},
        {"3/a/photo/b.jpg", "http://img3.ph.localhost:1/a/photo/b.jpg"},
        // Only '/' at index 0: appended as it is.
        {"/demo-101-p5.bmp", "http://img.bimg.localhost:1/demo-101-p5.bmp"},
        {"pic.jpg", "http://img.bimg.localhost:1pic.jpg"},
        // A leading '/' and another later: the server part is empty, and
        // "/photo/" at index 0 does not count for host A.
        {"/photo/p.jpg", "http://img.bimg.localhost:1/photo/p.jpg"},
        {"/x/photo/p.jpg", "http://img.ph.localhost:1/x/photo/p.jpg"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CompleteImageAddress(QString::fromUtf8(in), h), QString::fromUtf8(out)) << in;
}

// Leading blanks and a sign are accepted, then digits are read up to the first other character:
// "12张" gives 12, "1 2" gives 1. Without a digit there the result is 0, and a value beyond int
// stops at the limit instead of wrapping.
TEST(ReadDecimal, ReadsLikeTheCRuntime)
{
    const std::pair<const char*, int> cases[] = {
        {"42", 42},
        {"  7,", 7},
        {"\t-3x", -3},
        {"+5", 5},
        {"", 0},
        {"abc", 0},
        {"12张", 12},
        {"1 2", 1},
        {"-", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [in, value] : cases)
        EXPECT_EQ(ReadDecimal(QString::fromUtf8(in)), value) << in;
}

TEST(AlbumDataCall, LiteralQueryWithOnlyTheIdInserted)
{
    // The percent signs are already part of the literal: %3A is an encoded colon, so id 105 is
    // sent as number:105. Encoding the address once more would turn %3A into %253A and change the
    // query.
    EXPECT_EQ(
        AlbumDataCallAddress(QStringLiteral("http://photo.localhost:1"), QStringLiteral("demo"), QStringLiteral("105")),
        QStringLiteral("http://photo.localhost:1/photo/demo/dwr/call/plaincall/AlbumBean.getAlbumData.dwr"
                       "?callCount=1&scriptSessionId=%24%7BscriptSessionId%7D187&c0-scriptName=AlbumBean"
                       "&c0-methodName=getAlbumData&c0-id=0&c0-param0=number%3A105&c0-param1=string%3A"
                       "&c0-param2=string%3A&c0-param3=number%3A24881696&c0-param4=boolean%3Afalse"
                       "&batchId=530377"));
}

// Services on a program folder and one album listing over them: the page
// context of a run, the list it fills and the owner its pages name.
struct TestListing {
    // Members are built in the order of their declaration: cookies before services, which takes
    // it, and page, albums and owner before listing, which is tied to them. Reordering them would
    // hand over objects that do not exist yet.
    TestListing(const QString& folder, UserInterface& ui)
        : services(folder, cookies, &ui), listing{page, albums, owner, ui}
    {
    }
    // The hosts of the extension INI and the retry rules, as a run takes them.
    void readHosts()
    {
        // The service INI must be in the folder by now, though services may have been built before
        // it was written, as in WalkFixture. The listing sees the new values because it works on
        // this same page.
        page.hosts = services.loadExtensionSettings().hosts;
        page.retry = services.retryRules();
        // This points into the object itself, so a copied TestListing would have a page that still
        // uses the jar of the first one.
        page.cookies = &cookies;
    }
    CookieJar cookies;
    Services services;
    PageContext page;
    AlbumList albums;
    AlbumOwner owner;
    AlbumListing listing;
};

// A listing whose hosts point at the loopback port 1, where nothing listens:
// any data call made fails at once.
struct WalkFixture {
    Sandbox box;
    RecordingUi ui;
    TestListing state{box.path(), ui};
    WalkFixture()
    {
        test::WriteServiceIni(box.path(), 1);
        state.readHosts();
        // The walks run without the parser that finds the member on a page, so the name needed for
        // a data call address is set by hand.
        state.owner.memberName = QStringLiteral("demo");
    }
    AlbumRecord album(int i) const { return *state.albums.at(i); }
};

// The values one album record must hold after a walk. list is compared with photoListUrl, which is
// the bare album id for some restricted albums, as "13" for entry 13 below.
struct Expect {
    const char* id;
    const char* title;
    const char* list;
    const char* cover;
    int count;
    int access;
};

void ExpectAlbums(const TestListing& state, const std::vector<Expect>& expected)
{
    // The size is asserted first because at(i) is dereferenced below. A failure leaves just this
    // helper, and the calling test goes on with its next check.
    ASSERT_EQ(state.albums.size(), static_cast<int>(expected.size())) << state.albums.titles().join(u',').toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        const AlbumRecord r = *state.albums.at(static_cast<int>(i));
        EXPECT_EQ(r.albumId, QString::fromUtf8(expected[i].id));
        EXPECT_EQ(r.title, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(r.photoListUrl, QString::fromUtf8(expected[i].list));
        EXPECT_EQ(r.coverUrl, QString::fromUtf8(expected[i].cover));
        EXPECT_EQ(r.count, expected[i].count);
        EXPECT_EQ(r.access, expected[i].access);
        EXPECT_EQ(r.spareA, 0);
        EXPECT_EQ(r.spareB, 0);
    }
}

TEST(WalkMainHostAlbumList, EntryFieldsAndAccessRules)
{
    // Rules the entries show: a count of 0 replaces the cover by none160.gif although entry 12 has
    // a curl; au 8 without a list address gives access 1 and the id as photoListUrl, with
    // fwxqa.gif when curl is empty (13) but the real cover otherwise (14); with a list address, au
    // 16 ends as access 0 (15).
    WalkFixture f;
    // The doubled backslashes put the escapes themselves into the list text, as a script carries
    // them, and the walk has to turn them into line ends. The blanks around the 8 of entry 13 do
    // not matter, and 12abc in entry 17 is read as 12.
    const QString text = QStringLiteral(
        "var g_a$1d=[{id:11,name:'公开',desc:'a\\r\\nb\\nc',au:0,count:5,curl:'12/photo/x/c.jpg',purl:'p/11.js'},"
        "{id:12,name:'空',desc:'',au:0,count:0,curl:'12/photo/x/c.jpg',purl:'p/12.js'},"
        "{id:13,name:'加密',desc:'',au: 8 ,count:2,curl:'',purl:''},"
        "{id:14,name:'有封面的加密',desc:'',au:8,count:2,curl:'3/x/c.jpg',purl:''},"
        "{id:15,name:'有地址',desc:'',au:16,count:4,curl:'3/x/c.jpg',purl:'p/15.js'},"
        "{id:16,name:'要数据调用'},"
        "{id:17,name:'计数',desc:'',au:0,count: 12abc,curl:'',purl:'p/17.js'}];");
    QStringView view(text);
    HttpRequest request;
    // True means that the walk ran to its end, not that it kept each entry: entry 16 is lost on
    // the way.
    EXPECT_TRUE(WalkMainHostAlbumList(f.state.listing, view, request));
    // Entry 16 has no photo list address and an empty access value: it
    // needs the data call, which fails here, so it is dropped and the walk
    // goes on.
    ExpectAlbums(f.state, {
                              {"11", "公开", "p/11.js", "http://img12.ph.localhost:1/photo/x/c.jpg", 5, 0},
                              {"12", "空", "p/12.js", "http://bst.localhost:1/image/default/none160.gif", 0, 0},
                              {"13", "加密", "13", "http://bst.localhost:1/image/default/fwxqa.gif", 2, 1},
                              {"14", "有封面的加密", "14", "http://img3.bimg.localhost:1/x/c.jpg", 2, 1},
                              {"15", "有地址", "p/15.js", "http://img3.bimg.localhost:1/x/c.jpg", 4, 0},
                              {"17", "计数", "p/17.js", "", 12, 0},
                          });
    // An escaped CR LF and a lone escaped LF both become one CR LF, so the first must not gain a
    // second CR.
    EXPECT_EQ(f.state.albums.at(0)->description, QStringLiteral("a\r\nb\r\nc"));
    EXPECT_TRUE(f.ui.messages().isEmpty());
}

TEST(WalkMainHostAlbumList, TextsWithoutTwoPiecesGiveNoAlbums)
{
    // Entries begin at "{id:", so text before the first one is no album, and "xx{id" without the
    // colon holds none. A new fixture for each text keeps the rounds apart.
    for (const char* text : {"", "var g_a$1d=[];", "{id:", "xx{id"}) {
        WalkFixture f;
        const QString t = QString::fromUtf8(text);
        HttpRequest request;
        EXPECT_TRUE(WalkMainHostAlbumList(f.state.listing, t, request));
        // "{id:" alone is two (empty) pieces: one album without any field
        // needs the data call, which fails here.
        EXPECT_EQ(f.state.albums.size(), 0) << text;
    }
}

TEST(WalkMemberHostAlbumPage, PiecesAndCounts)
{
    WalkFixture f;
    // The second piece has no href, so it is dropped and does not borrow the next one's link. A
    // missing em or img does no harm. The count needs 张 after the number: 42张 gives 42, "9
    // pictures" gives 0. The title "a/b?" loses its '/' and '?'.
    const QString page =
        QStringLiteral("<ul><li class=\"w-cover\"><a href=\"http://m.blog.localhost:1/album/1\" title=\"一\">"
                       "<img src=\"http://img5.ph.localhost:1/c1.jpg\"/></a><em>一</em> ~ [42张]</li>"
                       "<li class=\"w-cover\"><a title=\"没有链接\"><em>x</em> ~ [3张]</li>"
                       "<li class=\"w-cover\"><a href=\"/album/2\" title=\"没有em\"><img src=\"c2.jpg\"/> ~ [7张]</li>"
                       "<li class=\"w-cover\"><a href=\"/album/3\" title=\"没有张\"><em>y</em> ~ [9 pictures]</li>"
                       "<li class=\"w-cover\"><a href=\"/album/4\" title=\"a/b?\"></li></ul>");
    EXPECT_TRUE(WalkMemberHostAlbumPage(f.state.listing, page));
    // These pages give no album id, so albumId stays empty and access 0. Relative addresses such
    // as /album/2 are stored unchanged.
    ExpectAlbums(f.state,
                 {
                     {"", "一", "http://m.blog.localhost:1/album/1", "http://img5.ph.localhost:1/c1.jpg", 42, 0},
                     {"", "没有em", "/album/2", "c2.jpg", 7, 0},
                     {"", "没有张", "/album/3", "", 0, 0},
                     {"", "ab", "/album/4", "", 0, 0},
                 });
}

TEST(AlbumWalks, StopAfterTheAlbumHandedOver)
{
    // All three entries have a purl, so the main walk needs no data call. With three entries here
    // and page doubled to four below, albums are left over in both cases, and a size of 2 shows
    // that the walk broke off.
    const QString list =
        QStringLiteral("{id:1,name:'a',purl:'x',count:1,}{id:2,name:'b',purl:'y'}{id:3,name:'c',purl:'z'}");
    const QString page = QStringLiteral("<li class=\"w-cover\" href=\"1\"><li class=\"w-cover\" href=\"2\">");
    for (bool member : {false, true}) {
        SCOPED_TRACE(member ? "member host" : "main host");
        WalkFixture f;
        // The stop request arrives while the second album is being shown.
        f.ui.setHook([&](const QString& e) {
            // Albums are counted from 0, so this event belongs to the second one. That album is
            // still kept, which is why two remain and not one.
            if (e == QStringLiteral("added 1"))
                f.state.page.stopRequested = [] { return true; };
        });
        HttpRequest request;
        const bool completed = member ? WalkMemberHostAlbumPage(f.state.listing, page + page)
                                      : WalkMainHostAlbumList(f.state.listing, list, request);
        EXPECT_FALSE(completed);
        EXPECT_EQ(f.state.albums.size(), 2);
    }
}

// --- Against the stand-in service -----------------------------------------

class AlbumParsers : public test::StandinSuite<> {
protected:
    void SetUp() override
    {
        // The server's port goes into the INI, so nothing below makes sense without a running
        // server. readHosts() must follow the write, and the log is cleared last so that
        // requests() returns what the test itself causes.
        ASSERT_TRUE(server().ok());
        test::WriteServiceIni(m_box.path(), server());
        m_state.readHosts();
        server().clearLog();
    }

    QString url(const QString& host, const QString& path) const { return server().url(host, path); }
    QString port() const { return QString::number(server().port()); }
    // Requests since SetUp: "host target" lines, and the Accept-Encoding header of each.
    QStringList requests(QStringList* encodings = nullptr) const
    {
        QStringList out;
        // Pieces that are no JSON object, such as the empty one after a final newline, are
        // skipped, as are targets under /_standin/, which are not requests of the parsers.
        for (const QByteArray& line : server().requestLog().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.isEmpty() || o[u"target"].toString().startsWith(QStringLiteral("/_standin/")))
                continue;
            out << o[u"host"].toString() + QLatin1Char(' ') + o[u"target"].toString();
            if (encodings)
                *encodings << o[u"headers"].toObject()[u"Accept-Encoding"].toString();
        }
        return out;
    }

    Sandbox m_box;
    RecordingUi m_ui;
    // m_box and m_ui must stay declared above this member, which is built from them.
    TestListing m_state{test::WithQuickRetries(m_box.path()), m_ui};
};

TEST_F(AlbumParsers, MainHostMemberWithEveryAccessRow)
{
    ParseMainHostAlbums(m_state.listing, url(QStringLiteral("photo.localhost"), QStringLiteral("/demo")));
    EXPECT_EQ(m_state.owner.folder, QStringLiteral("demo"));
    EXPECT_EQ(m_state.owner.memberName, QStringLiteral("demo"));
    EXPECT_TRUE(m_ui.messages().isEmpty());

    // The port is known at run time, so these are templates; the two-argument arg() fills both
    // places in one pass. List addresses are recorded without a scheme, covers with one.
    const QString list = QStringLiteral("photo.localhost:%1/photo/demo/pl/%2.js");
    const QString cover = QStringLiteral("http://img12.ph.localhost:%1/photo/demo/covers/%2.jpg");
    const QString placeholder = QStringLiteral("http://bst.localhost:%1/%2");
    struct Row {
        const char* id;
        const char* title;
        QString list;
        QString cover;
        int count;
        int access;
    };
    // The ids skip 111 and 113, which leave no record. A repeated title gets " (1)" (104). For
    // 105, 106, 107 and 117 the id stands in place of a list address, with access 2, 4, 1 and 4;
    // their own cover is kept where there is one (105, 117), otherwise a placeholder is used.
    const Row rows[] = {
        {"101", "春天的花", list.arg(port(), "101"), cover.arg(port(), "101"), 6, 0},
        {"102", "旅行2013 夏", list.arg(port(), "102"), cover.arg(port(), "102"), 7, 0},
        {"103", "同名相册", list.arg(port(), "103"), cover.arg(port(), "103"), 2, 0},
        {"104", "同名相册 (1)", list.arg(port(), "104"), cover.arg(port(), "104"), 2, 0},
        {"105", "私密相册", "105", cover.arg(port(), "105"), 3, 2},
        {"106", "好友相册", "106", placeholder.arg(port(), "image/default/fwxhy.gif"), 2, 4},
        {"107", "加密相册", "107", placeholder.arg(port(), "image/default/fwxqa.gif"), 2, 1},
        {"108", "其他权限", list.arg(port(), "108"), placeholder.arg(port(), "photo/image/default/fwxmm.gif"), 1, 1},
        {"109", "空相册", list.arg(port(), "109"), placeholder.arg(port(), "image/default/none160.gif"), 0, 0},
        {"110", "需要数据调用", list.arg(port(), "110"), cover.arg(port(), "110"), 2, 0},
        {"112", "有地址的其他权限", list.arg(port(), "112"), cover.arg(port(), "112"), 1, 0},
        {"114", "过期列表", QStringLiteral("photo.localhost:%1/photo/demo/pl/old/114.js").arg(port()),
         cover.arg(port(), "114"), 2, 0},
        {"115", "大小窗口", list.arg(port(), "115"), cover.arg(port(), "115"), 8, 0},
        {"116", "格式错配", list.arg(port(), "116"), cover.arg(port(), "116"), 8, 0},
        {"117", "好友有封面", "117", cover.arg(port(), "117"), 1, 4},
    };
    ASSERT_EQ(m_state.albums.size(), static_cast<int>(std::size(rows)))
        << m_state.albums.titles().join(u',').toStdString();
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.id);
        const AlbumRecord r = *m_state.albums.at(i);
        EXPECT_EQ(r.albumId, QString::fromUtf8(row.id));
        EXPECT_EQ(r.title, QString::fromUtf8(row.title));
        EXPECT_EQ(r.photoListUrl, row.list);
        EXPECT_EQ(r.coverUrl, row.cover);
        EXPECT_EQ(r.count, row.count);
        EXPECT_EQ(r.access, row.access);
        // index is the record's place in the list, so dropped albums leave no gap: 112 follows 110
        // directly and has index 10.
        EXPECT_EQ(r.index, i);
    }
    EXPECT_EQ(m_state.albums.at(0)->description, QStringLiteral("春天\r\n在公园拍的"));

    // Data calls: every album without a photo list address except the
    // encrypted one (8), also the empty (111) and failing (113) ones.
    QStringList encodings;
    // An entry is the host without its port, a blank and the target. That is why the address
    // looked for below is built with an empty root.
    const QStringList sent = requests(&encodings);
    QStringList calls;
    static const QRegularExpression idOf(QStringLiteral("c0-param0=number%3A(\\d+)&"));
    for (const QString& r : sent)
        if (r.contains(QStringLiteral("getAlbumData")))
            calls << idOf.match(r).captured(1);
    calls.removeDuplicates(); // libcurl may send a request again after a reset    EXPECT_EQ(calls, (QStringList{"105",
                              // "106", "108", "110", "111", "113", "117"}));
    EXPECT_TRUE(sent.contains(QStringLiteral("photo.localhost ") +
                              AlbumDataCallAddress(QString(), QStringLiteral("demo"), QStringLiteral("110"))));
    for (int i = 0; i < encodings.size(); ++i)
        EXPECT_EQ(encodings[i], QStringLiteral("gzip, deflate")) << sent[i].toStdString();
}

TEST_F(AlbumParsers, MainHostPagesThatNameTheMemberDifferently)
{
    struct Case {
        const char* path;
        const char* owner;
        int albums;
        const char* firstTitle;
        const char* homeRequest; // the home page read when the page has no album list address
    };
    const Case cases[] = {
        {"/hostonly", "hostonly", 2, "只有主机名甲", nullptr},                // only "hostName : '"
        {"/demo/some/page", "demo", 15, "春天的花", "photo.localhost /demo"}, // names the member, no list address
        {"/weblogger", "weblogger", 2, "博客首页甲", "weblogger.blog.localhost /album/"}, // "blog" in the address
        {"/empty", "empty", 0, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The server's log lasts from round to round, so it is cleared for each path. box, ui and
        // state are new, which keeps the owner and albums of one page out of the next.
        server().clearLog();
        Sandbox box;
        RecordingUi ui;
        TestListing state(box.path(), ui);
        test::WriteServiceIni(box.path(), server());
        state.readHosts();
        ParseMainHostAlbums(state.listing, url(QStringLiteral("photo.localhost"), QString::fromUtf8(c.path)));
        EXPECT_EQ(state.owner.folder, QString::fromUtf8(c.owner));
        EXPECT_EQ(state.owner.memberName, QString::fromUtf8(c.owner));
        // This must be an assert, because at(0) is dereferenced below.
        ASSERT_EQ(state.albums.size(), c.albums);
        if (c.firstTitle) {
            EXPECT_EQ(state.albums.at(0)->title, QString::fromUtf8(c.firstTitle));
        }
        EXPECT_TRUE(ui.messages().isEmpty());
        const QStringList sent = requests();
        if (c.homeRequest) {
            EXPECT_TRUE(sent.contains(QString::fromUtf8(c.homeRequest))) << sent.join(u'\n').toStdString();
        }
    }
}

TEST_F(AlbumParsers, MainHostPageWithoutMemberOrUnreachable)
{
    // This page names no member, so there is nothing to list and the user is told; the owner and
    // the albums stay empty.
    ParseMainHostAlbums(m_state.listing, url(QStringLiteral("photo.localhost"), QStringLiteral("/nohost")));
    EXPECT_EQ(m_ui.messages(), QStringList{QStringLiteral("|输入网址有误，应该输入相册网址或首页网址")});
    EXPECT_EQ(m_state.albums.size(), 0);
    EXPECT_TRUE(m_state.owner.folder.isEmpty());

    // A page that cannot be fetched ends the parser without a message.
    RecordingUi ui;
    TestListing state(m_box.path(), ui);
    ParseMainHostAlbums(state.listing, QStringLiteral("http://127.0.0.1:1/demo"));
    ParseMemberHostAlbums(state.listing, QStringLiteral("http://127.0.0.1:1/album/"));
    EXPECT_TRUE(ui.messages().isEmpty());
    EXPECT_EQ(state.albums.size(), 0);
}

TEST_F(AlbumParsers, MemberHostPages)
{
    const QString cover = QStringLiteral("http://img5.ph.localhost:%1/photo/blogdemo/covers/%2.jpg");
    ParseMemberHostAlbums(m_state.listing, url(QStringLiteral("blogdemo.blog.localhost"), QStringLiteral("/album/")));
    // On this host the folder is the nick name and memberName stays empty, while the main host
    // parser sets both to the member's name.
    EXPECT_EQ(m_state.owner.folder, QStringLiteral("博客演示"));
    EXPECT_TRUE(m_state.owner.memberName.isEmpty());
    const QStringList titles{"博客春天", "秋天", "冬天", "夏天海边"};
    const int counts[] = {4, 3, 0, 2};
    const char* ids[] = {"201", "202", "203", "204"};
    ASSERT_EQ(m_state.albums.titles(), titles);
    for (int i = 0; i < 4; ++i) {
        const AlbumRecord r = *m_state.albums.at(i);
        EXPECT_EQ(r.count, counts[i]) << i;
        EXPECT_EQ(r.coverUrl, cover.arg(port(), ids[i]));
        EXPECT_TRUE(r.photoListUrl.contains(QString::fromUtf8(ids[i]))) << r.photoListUrl.toStdString();
        EXPECT_TRUE(r.albumId.isEmpty());
        EXPECT_EQ(r.access, 0);
    }

    // Without a nick name the owner folder is the time stamp.
    RecordingUi ui;
    TestListing state(m_box.path(), ui);
    state.readHosts();
    ParseMemberHostAlbums(state.listing, url(QStringLiteral("blognonick.blog.localhost"), QStringLiteral("/album/")));
    // The value changes with the clock, so just its form is checked; the anchors allow nothing
    // around the 14 digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}$")).match(state.owner.folder).hasMatch())
        << state.owner.folder.toStdString();
    EXPECT_EQ(state.albums.size(), 1);
}

} // namespace
} // namespace corvina
