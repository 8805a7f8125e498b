#include "startup/startupsequencer.h"
#include "support/qstringprinter.h"
#include "support/recordingstartuphost.h"
#include "support/sandbox.h"
#include "support/standinserver.h"

#include <gtest/gtest.h>

#include <chrono>

namespace corvina {
namespace {

using namespace std::chrono_literals;
using test::RecordingStartupHost;
using test::StandinServer;

// The steps before the update check, for a site list and its selection.
QStringList StartSteps(const QString& fill)
{
    // The fill text is the site names followed by the selection, where -1 means that nothing is
    // selected.
    return {QStringLiteral("configured ") + fill, QStringLiteral("finished")};
}

QString ConfigUrl(const StandinServer& server, const char* path)
{
    return server.url(QStringLiteral("config.localhost"), QString::fromUtf8(path));
}

TEST(StartupSequencer, BuiltInConfigurationRunsEveryStepInOrder)
{
    RecordingStartupHost host;
    {
        StartupSequencer sequencer(host, StartupConfig{}, nullptr);
        ASSERT_TRUE(sequencer.start());
        EXPECT_FALSE(sequencer.start()); // once only
        sequencer.wait();
    }
    // A StartupConfig without addresses still yields a site list, a selection and a version check,
    // so no server is needed here.
    QStringList expected = StartSteps(QStringLiteral("QQ空间|百度相册|网易相册 2"));
    expected.append(QStringLiteral("version ") + UpToDateText());
    EXPECT_EQ(host.events(), expected);
}

TEST(StartupSequencer, StandinConfigurations)
{
    StandinServer server;
    ASSERT_TRUE(server.ok());
    const QString sites = QStringLiteral("QQ空间|百度相册|网易相册|新浪相册");
    const QString update = ConfigUrl(server, "/update.htm");
    struct Case {
        const char* name;
        QStringList addresses;
        QStringList expected;
    };
    // Addresses are tried in turn: in the last case the first one gives no configuration and the
    // second supplies it. When none does, the names are blank and no version event follows
    // "finished".
    const Case cases[] = {
        {"no configuration: no selection and no update check",
         {ConfigUrl(server, "/service/down"), ConfigUrl(server, "/service/incomplete")},
         StartSteps(QStringLiteral(" -1"))},
        {"short site list: no selection",
         {ConfigUrl(server, "/service/short")},
         StartSteps(QStringLiteral("QQ空间|百度相册 -1")) << QStringLiteral("version ") + UpToDateText()},
        {"same version with a note after #",
         {ConfigUrl(server, "/service/hash")},
         StartSteps(sites + QStringLiteral(" 2")) << QStringLiteral("version ") + UpToDateText()},
        {"newer version ends the program",
         {ConfigUrl(server, "/service/down"), ConfigUrl(server, "/service/newer")},
         StartSteps(sites + QStringLiteral(" 2"))
             << QStringLiteral("link ") + update << QStringLiteral("notice ") + UpdateNoticeText()
             << QStringLiteral("open ") + update << QStringLiteral("exit 0")},
    };
    for (const Case& c : cases) {
        // The host is declared before the sequencer, so it is destroyed after it and outlives the
        // run that calls it.
        RecordingStartupHost host;
        StartupSequencer sequencer(host, StartupConfig{c.addresses, {}, {}}, nullptr);
        // Set before start(), so that the run already finds the zero pause when it reaches the
        // exit of the newer-version case.
        sequencer.setExitDelayForTest(0ms);
        ASSERT_TRUE(sequencer.start());
        sequencer.wait();
        EXPECT_EQ(host.events(), c.expected) << c.name;
    }
}

TEST(StartupSequencer, DestroyedDuringTheFetchCallsTheHostNoMore)
{
    StandinServer server;
    ASSERT_TRUE(server.ok());
    RecordingStartupHost host;
    {
        StartupSequencer sequencer(host, StartupConfig{{ConfigUrl(server, "/service/same?_latency=700")}, {}, {}},
                                   nullptr);
        ASSERT_TRUE(sequencer.start());
        // The destructor asks for a stop and joins once the fetch is over.
    }
    // Joined (a fetch that did not end would hold this test to its time-out).
    EXPECT_TRUE(host.events().isEmpty()) << host.events().join(QLatin1Char(',')).toStdString();
}

TEST(StartupSequencer, NeverStartedIsDestroyedAtOnce)
{
    RecordingStartupHost host;
    {
        StartupSequencer sequencer(host, StartupConfig{}, nullptr);
    }
    EXPECT_TRUE(host.events().isEmpty());
}

} // namespace
} // namespace corvina
