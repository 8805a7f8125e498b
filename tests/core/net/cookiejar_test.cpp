// The cookie store: shared by every exchange that carries it, on every thread,
// fed from outside, imported from and saved to Netscape cookie files.

#include "net/cookiejar.h"
#include "net/httpclient.h"
#include "nettestsupport.h"
#include "support/sandbox.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

using namespace corvina;
using namespace corvina::test;

namespace {

// The Cookie header the stand-in received for a request to host that
// carries jar (none: a request without a jar).
QByteArray cookiesSentWith(CookieJar* jar, const QString& host)
{
    // The /fx/cookies page answers with the Cookie header it received as its body, so the tests
    // compare what went over the wire, not what the jar says it holds. With no cookie to send the
    // body is empty. The check on the fetch is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    HttpRequest request(fxUrl(QStringLiteral("/fx/cookies"), host), QString(), std::chrono::milliseconds{3000});
    // The request only borrows the jar through a plain pointer, so the jar must outlive the
    // exchange.
    request.cookies = jar;
    HttpResponse response;
    EXPECT_TRUE(FetchOnce(request, response));
    return response.body;
}

// googletest builds a new fixture for each test, so each one starts with an empty jar and no
// cookie passes from one test to the next.
class CookieJarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test sends requests to a
        // server that did not start.
        ASSERT_TRUE(netServer().ok()); // started here: the tests' own threads must not own the process
    }
    QByteArray cookiesSentTo(const QString& host) { return cookiesSentWith(&jar, host); }

    CookieJar jar;
};

} // namespace

TEST_F(CookieJarTest, CookieSetByOneExchangeIsSentByAnotherOnAnotherThread)
{
    std::thread([this] {
        // The login host sets the cookie for .site.localhost, the parent domain.
        // photo.site.localhost lies below that domain and gets it, other.localhost does not.
        HttpRequest request(fxUrl(QStringLiteral("/fx/setcookie?name=SESS&value=abc123&domain=.site.localhost"),
                                  QStringLiteral("login.site.localhost")),
                            QString(), std::chrono::milliseconds{3000});
        request.cookies = &jar;
        HttpResponse response;
        // Inside a thread an ASSERT would leave only the lambda, not the test, so a failed fetch
        // is noted here and shows again in the count after the join.
        EXPECT_TRUE(FetchOnce(request, response));
    }).join();
    EXPECT_EQ(jar.count(), 1);

    // Written by the second thread and read only after its join, so it needs no lock. The first
    // thread is gone by then: the cookie can only have come through the jar.
    QByteArray sent;
    std::thread([&] { sent = cookiesSentTo(QStringLiteral("photo.site.localhost")); }).join();
    EXPECT_EQ(sent, "SESS=abc123");
    EXPECT_EQ(cookiesSentTo(QStringLiteral("other.localhost")), "") << "not sent to other domains";
}

TEST_F(CookieJarTest, AnExchangeUsesOnlyTheJarItCarries)
{
    // Two jars in one process (two tests' front ends, say): a cookie set
    // through one is neither sent with nor kept by the other, and an
    // exchange without a jar keeps nothing.
    CookieJar other;
    // Put in directly, without an exchange, so that the other jar has a cookie of its own for the
    // same host and a mix-up would show in either direction.
    other.addCookie(QStringLiteral("jars.localhost"), QStringLiteral("/"), QStringLiteral("other"),
                    QStringLiteral("2"));
    HttpRequest set(fxUrl(QStringLiteral("/fx/setcookie?name=mine&value=1"), QStringLiteral("jars.localhost")),
                    QString(), std::chrono::milliseconds{3000});
    set.cookies = &jar;
    HttpResponse response;
    ASSERT_TRUE(FetchOnce(set, response));
    // The same request goes out once more without a jar. If jarless exchanges shared some hidden
    // store, the fetch with nullptr below would send mine=1 instead of nothing.
    set.cookies = nullptr;
    ASSERT_TRUE(FetchOnce(set, response));

    EXPECT_EQ(cookiesSentTo(QStringLiteral("jars.localhost")), "mine=1");
    EXPECT_EQ(cookiesSentWith(&other, QStringLiteral("jars.localhost")), "other=2");
    EXPECT_EQ(cookiesSentWith(nullptr, QStringLiteral("jars.localhost")), "");
    EXPECT_EQ(jar.count(), 1);
    EXPECT_EQ(other.count(), 1);
}

TEST_F(CookieJarTest, AddedCookiesFollowDomainPathAndSecureRules)
{
    // The leading dot makes this a domain cookie, sent to member.localhost and to the hosts below
    // it. The next one has no dot and belongs to its one host.
    EXPECT_TRUE(jar.addCookie(QStringLiteral(".member.localhost"), QStringLiteral("/"), QStringLiteral("wide"),
                              QStringLiteral("1")));
    // The arguments after the value are the secure flag, the expiry in seconds since the epoch and
    // the HttpOnly flag. HttpOnly does not keep a cookie out of requests, so host=2 is still
    // expected below.
    EXPECT_TRUE(jar.addCookie(QStringLiteral("exact.member.localhost"), QStringLiteral("/"), QStringLiteral("host"),
                              QStringLiteral("2"), false, QDateTime::currentSecsSinceEpoch() + 3600, true));
    EXPECT_TRUE(jar.addCookie(QStringLiteral(".member.localhost"), QStringLiteral("/private"), QStringLiteral("deep"),
                              QStringLiteral("3")));
    EXPECT_TRUE(jar.addCookie(QStringLiteral(".member.localhost"), QStringLiteral("/"), QStringLiteral("tls"),
                              QStringLiteral("4"), true));
    EXPECT_EQ(jar.count(), 4);

    // Four cookies are held but two are sent: "deep" is for /private while the request asks for
    // /fx/cookies, and "tls" is marked secure. The whole header is compared, so the order of the
    // two counts as well.
    EXPECT_EQ(cookiesSentTo(QStringLiteral("exact.member.localhost")), "host=2; wide=1");
    EXPECT_EQ(cookiesSentTo(QStringLiteral("sub.exact.member.localhost")), "wide=1");

    // Malformed cookies are refused rather than written as broken lines.
    EXPECT_FALSE(jar.addCookie(QString(), QStringLiteral("/"), QStringLiteral("n"), QStringLiteral("v")));
    EXPECT_FALSE(jar.addCookie(QStringLiteral("a.localhost"), QStringLiteral("/"), QString(), QStringLiteral("v")));
    // The file keeps one cookie per line with tabs between the fields. Written as it is, this
    // value would end its own line after "v" and begin a second one for another domain.
    EXPECT_FALSE(jar.addCookie(QStringLiteral("a.localhost"), QStringLiteral("/"), QStringLiteral("n"),
                               QStringLiteral("v\nevil.localhost\tTRUE")));
    // A refused cookie leaves the store as it was.
    EXPECT_EQ(jar.count(), 4);
}

TEST_F(CookieJarTest, ImportsBrowserExportFiles)
{
    Sandbox box;
    // A day ahead, so that these cookies cannot run out while the test is running.
    const QByteArray future = QByteArray::number(QDateTime::currentSecsSinceEpoch() + 86400);
    // Four lines count: plain, the HttpOnly one behind its # prefix, the session cookie with
    // expiry 0, and novalue, which has six fields instead of seven. The other comments, the blank
    // line, the expiry of 1000, the line of plain words and the one cut off after its path are
    // passed over without failing the import. All lines but the last end in CRLF, which must not
    // become part of a value.
    box.write(QStringLiteral("export.txt"), "# Netscape HTTP Cookie File\r\n"
                                            "# a comment\r\n"
                                            "\r\n"
                                            ".imp.localhost\tTRUE\t/\tFALSE\t" +
                                                future +
                                                "\tplain\tv1\r\n"
                                                "#HttpOnly_.imp.localhost\tTRUE\t/\tFALSE\t" +
                                                future +
                                                "\thidden\tv2\r\n"
                                                "imp.localhost\tFALSE\t/\tFALSE\t0\tsession\tv3\r\n"
                                                ".imp.localhost\tTRUE\t/\tFALSE\t" +
                                                future +
                                                "\tnovalue\r\n"
                                                ".imp.localhost\tTRUE\t/\tFALSE\t1000\texpired\tv4\r\n"
                                                "this line is not a cookie\r\n"
                                                ".imp.localhost\tTRUE\t/\n");
    EXPECT_EQ(jar.importNetscapeFile(box.file(QStringLiteral("export.txt"))), 4);
    EXPECT_EQ(jar.count(), 4);
    const QByteArray sent = cookiesSentTo(QStringLiteral("imp.localhost"));
    // Only presence is checked, not order. The cookie without a value is still sent, as its name
    // and an equals sign.
    for (const char* part : {"plain=v1", "hidden=v2", "session=v3", "novalue="})
        EXPECT_TRUE(sent.contains(part)) << part << " in " << sent.constData();
    EXPECT_FALSE(sent.contains("expired"));

    // A file that cannot be read gives -1, which a caller can tell from 0, a file without a usable
    // cookie.
    EXPECT_EQ(jar.importNetscapeFile(box.file(QStringLiteral("absent.txt"))), -1);
}

TEST_F(CookieJarTest, SavesAtomicallyWithOwnerOnlyAccessAndLoadsBack)
{
    Sandbox box;
    const QString path = box.file(QStringLiteral("cookies.txt"));
    box.write(QStringLiteral("cookies.txt"), "stale content\n");
    // The old file is readable by others on purpose: the mode check below then shows that a save
    // does not take over the mode of the file it replaces.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);

    // open() both reads the file and sets where save() writes, which is why save() takes no path.
    // Content that holds no cookie is not an error.
    ASSERT_TRUE(jar.open(path)); // "stale content" holds no cookie
    EXPECT_EQ(jar.count(), 0);
    jar.addCookie(QStringLiteral(".save.localhost"), QStringLiteral("/"), QStringLiteral("a"), QStringLiteral("1"),
                  false, QDateTime::currentSecsSinceEpoch() + 3600, true);
    jar.addCookie(QStringLiteral("save.localhost"), QStringLiteral("/x"), QStringLiteral("b"), QStringLiteral("2"));
    ASSERT_TRUE(jar.save());

#ifndef Q_OS_WIN // Windows files have no mode; the jar lies in the user's own profile
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif
    // Hidden files are listed too, so a leftover whose name starts with a dot would be counted.
    // The one file expected is cookies.txt itself.
    EXPECT_EQ(QDir(box.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
    const QByteArray text = box.read(QStringLiteral("cookies.txt"));
    EXPECT_TRUE(text.startsWith("# Netscape HTTP Cookie File\n"));
    EXPECT_TRUE(text.contains("#HttpOnly_.save.localhost\tTRUE\t/\tFALSE\t"));

    // clear() empties the jar and not the file. Without it the count of 2 after the next open()
    // could come from cookies still in memory.
    jar.clear();
    EXPECT_EQ(jar.count(), 0);
    ASSERT_TRUE(jar.open(path));
    EXPECT_EQ(jar.count(), 2);
    // Both cookies came back, but "b" is for /x and so is not sent to /fx/cookies.
    EXPECT_EQ(cookiesSentTo(QStringLiteral("save.localhost")), "a=1");
}

TEST_F(CookieJarTest, SavingWhatTheFileHoldsLeavesItAloneAndAnythingElseRewritesIt)
{
    Sandbox box;
    const QString path = box.file(QStringLiteral("cookies.txt"));
    // No file exists at this path yet, and open() still succeeds, unlike importNetscapeFile(),
    // which returns -1 for an absent file.
    ASSERT_TRUE(jar.open(path));
    jar.addCookie(QStringLiteral(".same.localhost"), QStringLiteral("/"), QStringLiteral("a"), QStringLiteral("1"));
    ASSERT_TRUE(jar.save());
    const QByteArray first = box.read(QStringLiteral("cookies.txt"));
    // The file is replaced by a rename, so a file that was written anew is
    // another file: its identity tells whether a save wrote it.
    const auto identity = [&path] {
#ifdef Q_OS_WIN
        return std::pair<qint64, qint64>(
            0, QFileInfo(path).fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch());
#else
        // An inode number may be used again: the time of change as well.
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        // Seconds and nanoseconds become one 64-bit number: 2 s and 5 ns give 2000000005. A change
        // of permissions moves this time as well, so identities may only be compared before the
        // test changes the mode.
        return std::pair<qint64, qint64>(info.st_ino, info.st_ctim.tv_sec * 1000000000LL + info.st_ctim.tv_nsec);
#endif
    };
    const auto saved = identity();

    ASSERT_TRUE(jar.save());
    EXPECT_EQ(identity(), saved) << "nothing changed: the file stays as it was";

#ifndef Q_OS_WIN
    // The same text readable by others is written again, owner-only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    // The text is the same as in the file, so a save that compared the content alone would leave
    // the file readable by others.
    ASSERT_TRUE(jar.save());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
#endif

    // A file changed meanwhile is written over with what the jar holds.
    box.write(QStringLiteral("cookies.txt"), first + "other.localhost\tFALSE\t/\tFALSE\t0\tb\t2\n");
    // With the mode set back to owner-only, the extra line is the only difference left, so the
    // rewrite below can only be due to the content.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(jar.save());
    // Compared byte for byte: the cookie added to the file from outside is not merged into the
    // jar's own, and the same cookies give the same text again.
    EXPECT_EQ(box.read(QStringLiteral("cookies.txt")), first);

    // So is one that now holds another cookie.
    jar.addCookie(QStringLiteral(".same.localhost"), QStringLiteral("/"), QStringLiteral("c"), QStringLiteral("3"));
    ASSERT_TRUE(jar.save());
    EXPECT_TRUE(box.read(QStringLiteral("cookies.txt")).contains("\tc\t3"));
}

TEST_F(CookieJarTest, ManyThreadsShareTheStore)
{
    // 15 threads at once, as the download pool runs them: every exchange
    // sets a cookie and must see the one set before the threads started.
    jar.addCookie(QStringLiteral(".many.localhost"), QStringLiteral("/"), QStringLiteral("base"), QStringLiteral("0"));
    // Raised by all the threads without a lock, hence atomic.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 15; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The counter
        // is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([this, t, &good] {
            for (int i = 0; i < 10; ++i) {
                HttpResponse response;
                // Each thread has a cookie name of its own and gives it a new value each round:
                // thread 3 sets t3=7 in round 7 and must read t3=7 back, whatever the others store
                // in between.
                HttpRequest set(fxUrl(QStringLiteral("/fx/setcookie?name=t%1&value=%2").arg(t).arg(i),
                                      QStringLiteral("many.localhost")),
                                QString(), std::chrono::milliseconds{5000});
                HttpRequest get(fxUrl(QStringLiteral("/fx/cookies"), QStringLiteral("many.localhost")), QString(),
                                std::chrono::milliseconds(5000));
                set.cookies = &jar;
                get.cookies = &jar;
                // The order matters: the set must be finished before the get is sent. Both use one
                // response, so the body searched is that of the get. A failure anywhere leaves the
                // total short.
                if (FetchOnce(set, response) && FetchOnce(get, response) && response.body.contains("base=0") &&
                    response.body.contains(QStringLiteral("t%1=%2").arg(t).arg(i).toLatin1()))
                    ++good;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    // 15 threads with 10 rounds each make 150. The jar ends with 16 cookies, one for each thread
    // and "base", since a later round replaces the thread's cookie instead of adding another.
    EXPECT_EQ(good.load(), 150);
    EXPECT_EQ(jar.count(), 16);
}

TEST_F(CookieJarTest, ListsAndRemovesSingleCookiesWithAllTheirFields)
{
    const qint64 later = QDateTime::currentSecsSinceEpoch() + 3600;
    Cookie wide{QStringLiteral(".member.localhost"), QStringLiteral("/"), QStringLiteral("wide"), QStringLiteral("1")};
    // Every field is set here, in the order domain, path, name, value, expiry, secure and
    // HttpOnly, so a field lost or swapped in the jar makes the comparison below fail.
    Cookie host{QStringLiteral("exact.member.localhost"),
                QStringLiteral("/deep"),
                QStringLiteral("host"),
                QStringLiteral("2"),
                later,
                true,
                true};
    Cookie empty{QStringLiteral("exact.member.localhost"), QStringLiteral("/"), QStringLiteral("blank"), QString()};
    ASSERT_TRUE(jar.addCookie(wide));
    ASSERT_TRUE(jar.addCookie(host));
    ASSERT_TRUE(jar.addCookie(empty));
    QList<Cookie> held = jar.cookies();
    ASSERT_EQ(held.size(), 3);
    EXPECT_TRUE(held.contains(wide));
    EXPECT_TRUE(held.contains(host));
    EXPECT_TRUE(held.contains(empty));

    // A host cookie and a domain cookie of the same name are different cookies.
    ASSERT_TRUE(jar.addCookie(Cookie{QStringLiteral("member.localhost"), QStringLiteral("/"), QStringLiteral("wide"),
                                     QStringLiteral("host")}));
    // Domain, path and name together pick the cookie, and the leading dot is part of the domain.
    // The value wide=1 sent below, not wide=host, shows which of the two stayed.
    EXPECT_TRUE(jar.removeCookie(QStringLiteral("member.localhost"), QStringLiteral("/"), QStringLiteral("wide")));
    EXPECT_TRUE(jar.cookies().contains(wide)) << "the domain cookie stays";
    EXPECT_EQ(cookiesSentTo(QStringLiteral("member.localhost")), "wide=1");

    EXPECT_TRUE(jar.removeCookie(QStringLiteral(".member.localhost"), QStringLiteral("/"), QStringLiteral("wide")));
    // Removing a cookie the jar does not hold counts as success and changes nothing.
    EXPECT_TRUE(jar.removeCookie(QStringLiteral("nothing.localhost"), QStringLiteral("/"), QStringLiteral("x")));
    held = jar.cookies();
    EXPECT_EQ(held.size(), 2);
    EXPECT_FALSE(held.contains(wide));
    EXPECT_EQ(jar.count(), 2);
    EXPECT_EQ(cookiesSentTo(QStringLiteral("member.localhost")), "") << "a removed cookie is not sent";

    // A removed cookie is not written to the file either.
    Sandbox box;
    // The file does not exist yet, and opening it does not drop what the jar already holds: the
    // host cookie is expected in the saved text.
    ASSERT_TRUE(jar.open(box.file(QStringLiteral("cookies.txt"))));
    ASSERT_TRUE(jar.save());
    const QByteArray text = box.read(QStringLiteral("cookies.txt"));
    // The tabs on both sides make this match the whole name field, not the same letters elsewhere
    // in the text.
    EXPECT_FALSE(text.contains("\twide\t")) << text.constData();
    EXPECT_TRUE(text.contains("#HttpOnly_exact.member.localhost\tFALSE\t/deep\tTRUE\t" + QByteArray::number(later) +
                              "\thost\t2"))
        << text.constData();
}

// Each line of an export either is refused or is kept exactly as the
// importer normalised it: what libcurl holds and writes back is that line.
TEST_F(CookieJarTest, ImportedLinesAreKeptAsNormalisedOrRefused)
{
    // A fixed time makes the verdict on expiry independent of the clock: 1000 lies before it and
    // is refused, 4000000000 lies after it, and 0 marks a session cookie, which does not expire by
    // time. The import further down is not given this time.
    const qint64 now = 1700000000;
    // The row with the largest signed 64-bit number must come back digit for digit, which a detour
    // through a double would not give, while 4e9 is written out as 4000000000. The row with the
    // zero byte gives its length because a plain string would end there: 33 covers the 31 bytes of
    // a good line, the zero and one byte after it.
    const struct {
        QByteArray line;
        QByteArray kept; // empty: refused
    } cases[] = {
        {"a.localhost\tFALSE\t/\tFALSE\t0\tn\tv", "a.localhost\tFALSE\t/\tFALSE\t0\tn\tv"},
        {".a.localhost\ttrue\t/p\tfalse\t4000000000\tn\tv", ".a.localhost\tTRUE\t/p\tFALSE\t4000000000\tn\tv"},
        // The leading dot follows the sub-domain flag, as libcurl writes it.
        {"a.localhost\tTRUE\t/\tFALSE\t0\tn\tv", ".a.localhost\tTRUE\t/\tFALSE\t0\tn\tv"},
        {".a.localhost\tFALSE\t/\tFALSE\t0\tn\tv", "a.localhost\tFALSE\t/\tFALSE\t0\tn\tv"},
        {"#HttpOnly_a.localhost\tFALSE\t/\tTRUE\t0\tn\t", "#HttpOnly_a.localhost\tFALSE\t/\tTRUE\t0\tn\t"},
        {"a.localhost\tFALSE\t/\tFALSE\t0\tn", "a.localhost\tFALSE\t/\tFALSE\t0\tn\t"},
        // Expiry: whole seconds within a signed 64-bit count.
        {"a.localhost\tFALSE\t/\tFALSE\t4e9\tn\tv", "a.localhost\tFALSE\t/\tFALSE\t4000000000\tn\tv"},
        {"a.localhost\tFALSE\t/\tFALSE\t9223372036854775807\tn\tv",
         "a.localhost\tFALSE\t/\tFALSE\t9223372036854775807\tn\tv"},
        {"a.localhost\tFALSE\t/\tFALSE\t9223372036854775808\tn\tv", {}},
        {"a.localhost\tFALSE\t/\tFALSE\t1e300\tn\tv", {}},
        {"a.localhost\tFALSE\t/\tFALSE\t2e19\tn\tv", {}},
        {"a.localhost\tFALSE\t/\tFALSE\tinf\tn\tv", {}},
        {"a.localhost\tFALSE\t/\tFALSE\tnan\tn\tv", {}},
        {"a.localhost\tFALSE\t/\tFALSE\t-5\tn\tv", {}},
        {"a.localhost\tFALSE\t/\tFALSE\tsoon\tn\tv", {}},
        {"a.localhost\tFALSE\t/\tFALSE\t\tn\tv", {}},
        {"a.localhost\tFALSE\t/\tFALSE\t1000\tn\tv", {}}, // expired
        // Flags, domain, path, name and value fields.
        {"a.localhost\tyes\t/\tFALSE\t0\tn\tv", {}},
        {"a.localhost\tFALSE\t/\t1\t0\tn\tv", {}},
        {"\tFALSE\t/\tFALSE\t0\tn\tv", {}},
        {"..a.localhost\tTRUE\t/\tFALSE\t0\tn\tv", {}},
        {"#HttpOnly_#a\tFALSE\t/\tFALSE\t0\tn\tv", {}},
        {"a b\tFALSE\t/\tFALSE\t0\tn\tv", {}},
        {"a.localhost\tFALSE\t\tFALSE\t0\tn\tv", {}}, // empty path: libcurl would shift the fields
        {"a.localhost\tFALSE\tTRUE\tFALSE\t0\tn\tv", {}},
        {"a.localhost\tFALSE\t/\tFALSE\t0\t\tv", {}},
        {"a.localhost\tFALSE\t/\tFALSE\t0\tn=x\tv", {}},
        {"a.localhost\tFALSE\t/\tFALSE\t0\tn\tv;w=1", {}},
        {"a.localhost\tFALSE\t/\tFALSE\t0\tn\tv\x1b[2J", {}},
        {QByteArray("a.localhost\tFALSE\t/\tFALSE\t0\tn\tv\0tail", 33), {}},
        {"a.localhost\tFALSE\t/\tFALSE\t0\tn\tv\textra", {}},
        {"a.localhost\tFALSE\t/\tFALSE\t0\t__Secure-n\tv", {}},
        {"a.localhost\tFALSE\t/\tTRUE\t0\t__Secure-n\tv", "a.localhost\tFALSE\t/\tTRUE\t0\t__Secure-n\tv"},
        {"a.localhost\tFALSE\t/p\tTRUE\t0\t__Host-n\tv", {}},
        {"a.localhost\tFALSE\t/\tTRUE\t0\t__Host-n\tv", "a.localhost\tFALSE\t/\tTRUE\t0\t__Host-n\tv"},
    };
    Sandbox box;
    for (const auto& c : cases) {
        // Names the row in any failure message, since all rows share the same checks.
        SCOPED_TRACE(c.line.toStdString());
        // An EXPECT, so one failing row does not hide the rows after it. A refused line comes back
        // empty, and such rows end here without an import.
        EXPECT_EQ(NormalisedCookieLine(c.line, now), c.kept);
        if (c.kept.isEmpty())
            continue;
        // Emptied for each row, so that lines() below holds the one imported cookie and nothing
        // from the row before.
        jar.clear();
        box.write(QStringLiteral("one.txt"), c.line + "\n");
        EXPECT_EQ(jar.importNetscapeFile(box.file(QStringLiteral("one.txt"))), 1);
        // The import must agree with the direct call above: the jar gives back the normalised
        // line, not the line as it stood in the file.
        EXPECT_EQ(jar.lines(), QList<QByteArray>{c.kept});
    }
}
