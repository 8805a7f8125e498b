#include "startup/updatecheck.h"
#include "support/qstringprinter.h"
#include "support/recordingstartuphost.h"
#include "support/simulatedclock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace corvina {
namespace {

using namespace std::chrono_literals;

TEST(UpdateCheck, PublishedVersionAgainstOwnVersion)
{
    struct Case {
        const char* latest;
        bool newer;
    };
    const Case cases[] = {
        {"14.07.08.02", true},
        {"14.07.08.01", false},
        {"14.07.08.01#内测版", false}, // cut before "#", then equal
        {"14.07.08.01#", false},
        {"14.07.08.02#旧说明", true},
        {"14.07.08.00", false},
        {"14.07.07.99", false},
        {"9", true},             // ordinal: '9' > '1'
        {"2.0", true},           // likewise, though "older" by number
        {"14.07.08.1", true},    // '1' > '0' at the first difference
        {"14.07.08", false},     // a proper prefix of the own text is smaller
        {"14.07.08.01.1", true}, // the own text is a proper prefix
        {"14.07.08.01 ", true},  // trailing blank: longer, so greater
        {"", false},             // no version published: "版本号：" is a prefix
        {"#14.07.09.01", false},
        {"15", true},
        {"A", true}, // letters sort after digits
    };
    for (const Case& c : cases) {
        const QString published = PublishedVersionText(QString::fromUtf8(c.latest));
        EXPECT_EQ(IsNewerVersion(published), c.newer) << c.latest << " -> " << published.toStdString();
    }
    // The cut is at the first "#"; a cut at the last one would leave "1.2#x".
    EXPECT_EQ(PublishedVersionText(QStringLiteral("1.2#x#y")), QStringLiteral("版本号：1.2"));
}

TEST(UpdateCheck, NewerVersionShowsNoticeOpensPageAndExitsAfterTheDelay)
{
    test::RecordingStartupHost host;
    const StartupConfig config{{}, QStringLiteral("14.07.08.02"), QStringLiteral("http://u.localhost/new.htm")};
    // The pause comes after the page is opened and before the exit.
    test::SimulatedClock clock;
    qsizetype eventsAtThePause = -1;
    clock.onSleep = [&](net::WaitClock::duration) { eventsAtThePause = host.events().size(); };
    CheckForUpdate(config, host, 1000ms, &clock);
    EXPECT_EQ(clock.elapsed(), 1000ms);
    EXPECT_EQ(clock.pauses(), 1);
    EXPECT_EQ(eventsAtThePause, 3);
    EXPECT_EQ(
        host.events(),
        (QStringList{QStringLiteral("link http://u.localhost/new.htm"), QStringLiteral("notice ") + UpdateNoticeText(),
                     QStringLiteral("open http://u.localhost/new.htm"), QStringLiteral("exit 0")}));
}

TEST(UpdateCheck, EmptyUpdatePageOpensNothingButStillExits)
{
    test::RecordingStartupHost host;
    // "9" counts as newer because it sorts after the leading "1", which brings the check to the
    // notice; 0ms removes the pause.
    CheckForUpdate(StartupConfig{{}, QStringLiteral("9"), {}}, host, 0ms);
    EXPECT_EQ(host.events(), (QStringList{QStringLiteral("link "), QStringLiteral("notice ") + UpdateNoticeText(),
                                          QStringLiteral("exit 0")}));
}

// The update page comes from the configuration service over plain HTTP:
// only web addresses are handed to the desktop's opener.
TEST(UpdateCheck, OnlyWebUpdatePagesAreOpened)
{
    struct Case {
        const char* page;
        bool opened;
    };
    // The scheme is matched without regard to case, and a host is required too: the last two rows
    // have a web scheme but no host and are refused.
    const Case cases[] = {
        {"http://u.localhost/new.htm", true},
        {"HTTPS://u.localhost/new.htm", true},
        {"https://u.localhost:8443/a?b=c#d", true},
        {"file:///etc/passwd", false},
        {"file://server/share/setup.exe", false},
        {"/usr/bin/xterm", false},
        {"C:\\Windows\\notepad.exe", false},
        {"setup.sh", false},
        {"smb://server/share/setup.exe", false},
        {"javascript:alert(1)", false},
        {"ftp://u.localhost/new.zip", false},
        {"http:///no-host", false},
        {"http://", false},
    };
    for (const Case& c : cases) {
        const QString page = QString::fromUtf8(c.page);
        EXPECT_EQ(IsOpenableUpdatePage(page), c.opened) << c.page;
        test::RecordingStartupHost host;
        CheckForUpdate(StartupConfig{{}, QStringLiteral("9"), page}, host, 0ms);
        // A refused page is withheld from the link as well, which gets an empty text. The notice
        // and the exit come all the same.
        QStringList expected{QStringLiteral("link ") + (c.opened ? page : QString()),
                             QStringLiteral("notice ") + UpdateNoticeText()};
        if (c.opened)
            expected << QStringLiteral("open ") + page;
        expected << QStringLiteral("exit 0");
        EXPECT_EQ(host.events(), expected) << c.page;
    }
}

TEST(UpdateCheck, SameVersionOnlyWritesTheVersionLine)
{
    test::RecordingStartupHost host;
    // The note after "#" is dropped before the comparison, so the versions are equal and the page
    // address goes unused: there is no link event.
    CheckForUpdate(StartupConfig{{}, QStringLiteral("14.07.08.01#说明"), QStringLiteral("http://u/")}, host, 0ms);
    EXPECT_EQ(host.events(), QStringList{QStringLiteral("version ") + UpToDateText()});
}

} // namespace
} // namespace corvina
