// The browser's command line for a login: the profile of the program's own,
// the proxy of the program settings (never its credentials), the page last.

#include "browser/browsersession.h"
#include "settings/networksettings.h"
#include "settings/programsettings.h"
#include "support/sandbox.h"

#include <QDir>

#include <gtest/gtest.h>

namespace corvina {
namespace {

TEST(BrowserRequest, TheProxySettingReachesTheBrowserWithoutItsCredentials)
{
    const struct {
        const char* setting;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"http://user:secret@127.0.0.1:3128",
         {QStringLiteral("--proxy-server=http://127.0.0.1:3128"),
          QStringLiteral("--proxy-bypass-list=.intranet.example;localhost")},
         {QStringLiteral("--no-proxy-server")}},
        {"socks5h://10.0.0.2:1080", {QStringLiteral("--proxy-server=socks5://10.0.0.2:1080")}, {}},
        {"none", {QStringLiteral("--no-proxy-server")}, {}},
        // The system's: the browser asks the system itself.
        {"system", {}, {QStringLiteral("--no-proxy-server")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        test::Sandbox app;
        std::optional<NetworkSettings> network = ParseProxySetting(QString::fromLatin1(c.setting));
        ASSERT_TRUE(network);
        network->bypass = QStringLiteral(".intranet.example, localhost");
        ProgramSettings settings;
        settings.setNetwork(*network);
        ASSERT_TRUE(settings.save(app.path()));

        const BrowserLoginRequest request =
            MakeBrowserLoginRequest(app.path(), ServiceHosts{}, QStringLiteral("http://reg.163.com/"), QString());
        const QStringList args = BrowserLoginSession::Arguments(request);
        EXPECT_EQ(args.first(), QStringLiteral("--user-data-dir=") +
                                    QDir::toNativeSeparators(app.path() + QStringLiteral("browser-profile")));
        EXPECT_EQ(args.last(), QStringLiteral("http://reg.163.com/"));
        for (const QString& a : c.present)
            EXPECT_TRUE(args.contains(a)) << a.toStdString() << " in " << args.join(u' ').toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(args.contains(a)) << a.toStdString();
        EXPECT_FALSE(args.join(u' ').contains(QStringLiteral("secret")));
        if (QString::fromLatin1(c.setting) == QLatin1String("system")) {
            EXPECT_FALSE(args.join(u' ').contains(QStringLiteral("--proxy-server")));
        }
    }
}

} // namespace
} // namespace corvina

namespace corvina {
namespace {

TEST(BrowserRequest, TheBrowserSettingIsTakenWhenNoneIsNamed)
{
    test::Sandbox app;
    ProgramSettings settings;
    settings.setLoginBrowser(QStringLiteral(" chrome "));
    ASSERT_TRUE(settings.save(app.path()));
    EXPECT_EQ(ProgramSettings::load(app.path()).loginBrowser(), QStringLiteral("chrome"));
    const QString page = QStringLiteral("http://reg.163.com/");
    EXPECT_EQ(MakeBrowserLoginRequest(app.path(), {}, page, QString()).browser, QStringLiteral("chrome"));
    EXPECT_EQ(MakeBrowserLoginRequest(app.path(), {}, page, QStringLiteral("edge")).browser, QStringLiteral("edge"));
}

} // namespace
} // namespace corvina
