// Which of a browser's cookies are the service's: the ones a request to one
// of its hosts would carry.

#include "browser/servicecookies.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

ServiceHosts Hosts()
{
    ServiceHosts h;
    h.mainHost = QStringLiteral("photo.svc.localhost:8080");
    h.memberSuffix = QStringLiteral(".blog.svc.localhost:8080");
    h.imageHostA = QStringLiteral("ph.126.net");
    h.imageHostB = QStringLiteral("bimg.126.net");
    h.staticHost = QStringLiteral("b.bst.126.net");
    h.loginPage = QStringLiteral("https://reg.163.com/login?x=1");
    return h;
}

TEST(ServiceCookies, KeepsWhatTheServiceHostsWouldBeSent)
{
    const struct {
        const char* domain;
        bool kept;
    } cases[] = {
        {"photo.svc.localhost", true},      // the main host's own
        {".svc.localhost", true},           // the registrable domain above it
        {"PHOTO.SVC.LOCALHOST", true},      // any case
        {"alice.blog.svc.localhost", true}, // a member's page
        {".blog.svc.localhost", true},
        {"img3.ph.126.net", true}, // an image host below the setting's name
        {".126.net", true},
        {"reg.163.com", true}, // the login page's host
        {".163.com", true},
        {"mail.163.com", false},    // a host-only cookie of another host
        {"other.localhost", false}, // another site under the same suffix
        {".localhost", false},      // no dot: a public suffix
        {"localhost", false},
        {".com", false},
        {"", false},
        {"svc.localhost.evil.com", false},
        {"evilsvc.localhost", false},
    };
    const ServiceHosts hosts = Hosts();
    for (const auto& c : cases)
        EXPECT_EQ(IsServiceCookie(QString::fromLatin1(c.domain), hosts), c.kept) << c.domain;
}

} // namespace
} // namespace corvina
