#include "service/sitedetection.h"
#include "settings/extensionsettings.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

ServiceHosts StandinHosts()
{
    ServiceHosts hosts;
    hosts.mainHost = QStringLiteral("photo.localhost:8080");
    hosts.memberSuffix = QStringLiteral(".blog.localhost:8080");
    return hosts;
}

struct SiteCase {
    const char* address;
    int current;
    int expected; // -1: no change at all
};

TEST(SiteDetection, AddressSelectsTheSiteOfTheFirstPatternFound)
{
    const QList<SitePattern> table = SiteTable(StandinHosts());
    const SiteCase cases[] = {
        {"http://photo.localhost:8080/demo", 5, 2},
        {"http://demo.blog.localhost:8080/photo/", 5, 2},
        {"  http://photo.localhost:8080/demo  ", 0, 2},
        // Without "http://" nothing changes; the scheme is matched exactly.
        {"photo.localhost:8080/demo", 5, -1},
        {"HTTP://photo.localhost:8080/demo", 5, -1},
        // No pattern: the current site stays.
        {"http://example.org/", 7, 7},
        // A domain at the very first character does not count.
        {"photo.localhost:8080/ http://x", 4, 4},
        // Both site 0's and site 2's domains: the earlier row wins.
        {"http://photo.localhost:8080/?from=http://user.qzone.qq.com/1", 2, 0},
        // Site 4's second domain, and its first written without a slash.
        {"http://weibo.com/u/1", 2, 4},
        {"http://photo.weibo.com", 2, 4},
        {"http://shop.taobao.com/", 2, 11},
    };
    for (const SiteCase& c : cases) {
        const std::optional<int> site = SiteForAddress(QString::fromUtf8(c.address), c.current, table);
        if (c.expected < 0)
            EXPECT_FALSE(site.has_value()) << c.address;
        else
            EXPECT_EQ(site.value_or(-1), c.expected) << c.address;
    }
}

TEST(SiteDetection, DefaultHostsMatchTheServiceAddresses)
{
    const QList<SitePattern> table = SiteTable(ServiceHosts{});
    EXPECT_EQ(SiteForAddress(QStringLiteral("http://photo.163.com/someone"), 0, table), 2);
    EXPECT_EQ(SiteForAddress(QStringLiteral("http://someone.blog.163.com/photo/"), 0, table), 2);
}

TEST(SiteDetection, SubKindOfSiteZeroAddresses)
{
    EXPECT_EQ(SubKindForAddress(QStringLiteral("http://t.qq.com/someone")), 2);
    EXPECT_EQ(SubKindForAddress(QStringLiteral("http://qun.qq.com/1")), 1);
    EXPECT_FALSE(SubKindForAddress(QStringLiteral("http://user.qzone.qq.com/1")).has_value());
}

} // namespace
} // namespace corvina
