#include "settings/extensionsettings.h"
#include "startup/configfetch.h"
#include "support/qstringprinter.h"
#include "support/sandbox.h"
#include "support/serviceini.h"
#include "support/standinserver.h"
#include "support/standinsuite.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace corvina {
namespace {

using test::Sandbox;
using test::StandinServer;

const QStringList kStandinSites = {QStringLiteral("QQ空间"), QStringLiteral("百度相册"), QStringLiteral("网易相册"),
                                   QStringLiteral("新浪相册")};

class ConfigFetch : public test::StandinSuite<> {
protected:
    // One stand-in for the whole suite: starting it costs a second or two.

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(server().ok());
        server().clearLog();
    }

    QString service(const QString& pathAndQuery) const
    {
        return server().url(QStringLiteral("config.localhost"), pathAndQuery);
    }

    // The service addresses as the program reads them: from the INI's
    // [配置服务] section in the program folder.
    StartupConfig configFromIni(const QStringList& addresses) const
    {
        QString lines = QStringLiteral("[配置服务]\n");
        // The keys are numbered from 1, so two addresses become 地址1 and 地址2. The address is
        // inserted by the last arg() call, so a percent sequence inside it is not taken for a
        // placeholder.
        for (int i = 0; i < addresses.size(); ++i)
            lines += QStringLiteral("地址%1=%2\n").arg(i + 1).arg(addresses[i]);
        test::WriteServiceIni(m_folder.path(), server(), lines);
        ExtensionSettings ext;
        ServiceHosts hosts;
        LoadExtensionSettings(m_folder.path(), ext, hosts);
        StartupConfig config;
        // Only the addresses are carried over; the other fields of the configuration keep their
        // defaults.
        config.serviceAddresses = hosts.configAddresses;
        return config;
    }

    // Request targets (path and query) on the configuration host, in order.
    // A request repeated at once counts once: libcurl sends a request again
    // by itself when the kept-alive connection it reused was reset.
    QStringList requestedTargets() const
    {
        QStringList targets;
        for (const QByteArray& line : server().requestLog().split('\n')) {
            // An empty or unreadable line, such as the piece after the final line break, parses to
            // an empty object. Its host is then an empty string, and the next check skips it.
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            if (entry.value(QStringLiteral("host")).toString() != QStringLiteral("config.localhost"))
                continue;
            const QString target = entry.value(QStringLiteral("target")).toString();
            // Only neighbours are merged: A, A, B, A gives A, B, A.
            if (targets.isEmpty() || targets.last() != target)
                targets.append(target);
        }
        return targets;
    }

    Sandbox m_folder;
};

TEST_F(ConfigFetch, FirstServiceDownSecondAnswers)
{
    StartupConfig config =
        configFromIni({service(QStringLiteral("/service/down")), service(QStringLiteral("/service/newer"))});
    // Makes sure both addresses survived the way through the INI, since the test means nothing
    // with fewer than two services.
    ASSERT_EQ(config.serviceAddresses.size(), 2);
    QStringList sites;
    ASSERT_TRUE(FetchStartupConfig(QStringLiteral("corvina_2"), sites, config, nullptr));
    EXPECT_EQ(sites, kStandinSites);
    EXPECT_EQ(config.latestVersion, QStringLiteral("14.07.08.02"));
    EXPECT_EQ(config.updatePage, service(QStringLiteral("/update.htm")));

    // Keys f and t on both services (t with its line feed, escaped on the
    // wire); the page with the product identifier, the keys and ".php".
    const QStringList targets = requestedTargets();
    // Three requests are expected: the failing service, the answering service and its page. The
    // assertion also protects the indexing below.
    ASSERT_EQ(targets.size(), 3) << targets.join(QLatin1Char('\n')).toStdString();
    // Matches t as 0 or 1, a point and sixteen digits, followed by the escaped line feed. The
    // pattern is shared by both services and the page, where "&s=2" comes after it.
    const QString keys = QStringLiteral(R"(\?f=T&t=[01]\.\d{16}%0A)");
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^/service/down") + keys + QLatin1Char('$')).match(targets[0]).hasMatch())
        << targets[0].toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^/service/newer") + keys + QLatin1Char('$')).match(targets[1]).hasMatch())
        << targets[1].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^/config/newer/corvina_2\\.php") + keys + QStringLiteral("&s=2$"))
                    .match(targets[2])
                    .hasMatch())
        << targets[2].toStdString();
}

TEST_F(ConfigFetch, AddressWithQueryGetsKeysJoinedWithAmpersand)
{
    StartupConfig config = configFromIni({service(QStringLiteral("/service?pages=short"))});
    QStringList sites;
    ASSERT_TRUE(FetchStartupConfig(QStringLiteral("corvina_2"), sites, config, nullptr));
    // Two names are the whole result: a shorter served list is taken as it is and not filled up
    // from the built-in names.
    EXPECT_EQ(sites, (QStringList{QStringLiteral("QQ空间"), QStringLiteral("百度相册")}));
    const QStringList targets = requestedTargets();
    ASSERT_FALSE(targets.isEmpty());
    EXPECT_TRUE(targets[0].startsWith(QStringLiteral("/service?pages=short&f=T&t="))) << targets[0].toStdString();
}

TEST_F(ConfigFetch, IncompleteAnswersAreSkipped)
{
    // An incomplete service answer, then a service whose first page is
    // incomplete and whose second page is whole.
    StartupConfig config = configFromIni(
        {service(QStringLiteral("/service/incomplete")), service(QStringLiteral("/service/incomplete+down+hash"))});
    QStringList sites;
    ASSERT_TRUE(FetchStartupConfig(QStringLiteral("corvina_2"), sites, config, nullptr));
    EXPECT_EQ(sites, kStandinSites);
    // The version is kept whole, with the "#" and the note after it.
    EXPECT_EQ(config.latestVersion, QStringLiteral("14.07.08.01#内测版：修正了若干问题"));
    const QStringList targets = requestedTargets();
    // Two service requests come first, then the second service's pages in their listed order:
    // incomplete, down, hash. The third page is the one that supplies the result.
    ASSERT_EQ(targets.size(), 5) << targets.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(targets[2].startsWith(QStringLiteral("/config/incomplete/corvina_2.php?")));
    EXPECT_TRUE(targets[3].startsWith(QStringLiteral("/config/down/corvina_2.php?")));
    EXPECT_TRUE(targets[4].startsWith(QStringLiteral("/config/hash/corvina_2.php?")));
}

TEST_F(ConfigFetch, NoConfigurationAtAll)
{
    StartupConfig config =
        configFromIni({service(QStringLiteral("/service/down")), service(QStringLiteral("/service/incomplete")),
                       service(QStringLiteral("/service/incomplete+down"))});
    // Cleared beforehand so that the check after the fetch can tell that a failed run puts no
    // version in.
    config.latestVersion.clear();
    // The leftover entry shows that a failed fetch empties the list instead of leaving the
    // caller's old names in it.
    QStringList sites{QStringLiteral("left over")};
    EXPECT_FALSE(FetchStartupConfig(QStringLiteral("corvina_2"), sites, config, nullptr));
    EXPECT_TRUE(sites.isEmpty());
    EXPECT_TRUE(config.latestVersion.isEmpty());
    EXPECT_TRUE(config.updatePage.isEmpty());
    // Three service requests plus the two pages of the last service make five. With addresses
    // configured, failure of them all returns false and does not fall back to the built-in names.
    EXPECT_EQ(requestedTargets().size(), 5);
}

TEST_F(ConfigFetch, BuiltInConfigurationWithoutAnyRequest)
{
    // The INI has no [配置服务] section: a fresh install.
    test::WriteServiceIni(m_folder.path(), server());
    // Loaded by hand because configFromIni() always writes the section header, even for an empty
    // list.
    ExtensionSettings ext;
    ServiceHosts hosts;
    LoadExtensionSettings(m_folder.path(), ext, hosts);
    StartupConfig config;
    config.serviceAddresses = hosts.configAddresses;
    ASSERT_TRUE(config.serviceAddresses.isEmpty());

    QStringList sites;
    ASSERT_TRUE(FetchStartupConfig(QStringLiteral("corvina_2"), sites, config, nullptr));
    // Index 2 is checked by itself because the position of this name matters, not just its
    // presence in the list.
    EXPECT_EQ(sites.value(2), QStringLiteral("网易相册"));
    EXPECT_EQ(sites, BuiltInSiteNames());
    EXPECT_EQ(config.latestVersion, QStringLiteral("14.07.08.01"));
    EXPECT_TRUE(config.updatePage.isEmpty());
    // The server is running and its log was cleared in SetUp, so an empty list shows that the
    // configuration host was not asked.
    EXPECT_TRUE(requestedTargets().isEmpty());
}

} // namespace
} // namespace corvina
