/*
 * Checks the text handling behind the startup configuration, with strings in and expected values
 * out. The functions follow the order of a fetch: an address gets its query keys, the service's
 * answer is parsed into page addresses, a page address is filled in and extended, and the page
 * itself is parsed into version, update page and site names. Both parsers return an empty optional
 * for incomplete text, so a truncated or foreign answer can be told from a usable one.
 */
#include "startup/configfetch.h"
#include "startup/startupconfig.h"
#include "support/qstringprinter.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

TEST(ServiceAnswer, CompleteAnswersAndFaults)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<QStringList> pages;
    };
    // A complete answer has the marker as its first line that isn't blank, at least one page with
    // a value, and the end line, whose own line break may be absent. Text before the marker, as in
    // the error page, rejects the whole answer even though a valid block follows.
    const Case cases[] = {
        {"two pages", "corvina-service\npage=http://a/{id}.htm\npage=http://b/x.htm\nend\n",
         QStringList{QStringLiteral("http://a/{id}.htm"), QStringLiteral("http://b/x.htm")}},
        {"CRLF, blanks, comments, unknown keys",
         "\r\n  corvina-service \r\n; note\r\nmirror=1\r\npage = http://a/ \r\nend",
         QStringList{QStringLiteral("http://a/")}},
        {"cut off before end", "corvina-service\npage=http://a/\n", std::nullopt},
        {"no page", "corvina-service\nend\n", std::nullopt},
        {"empty page", "corvina-service\npage=\nend\n", std::nullopt},
        {"error page", "<html>404 Not Found</html>\ncorvina-service\npage=http://a/\nend\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    // Comparing optionals keeps rejection apart from an empty list: std::nullopt equals only
    // another empty optional.
    for (const Case& c : cases)
        EXPECT_EQ(ParseServiceAnswer(QString::fromUtf8(c.text)), c.pages) << c.name;
}

TEST(ConfigPage, CompletePagesAndFaults)
{
    // The defaults let rejected cases stop after complete; their remaining fields are never
    // compared.
    struct Case {
        const char* name;
        const char* text;
        bool complete;
        const char* version = "";
        const char* update = "";
        QStringList sites = {};
    };
    // Names are split at the bars and trimmed, and an empty piece after the last bar is dropped.
    // So "|甲||乙| |" gives five names: empty, 甲, empty, 乙, empty. An empty update value is
    // accepted, but a missing update line, an empty version or an empty sites value rejects the
    // page.
    const Case cases[] = {
        {"three sites",
         "corvina-config\nversion=14.07.08.02\nupdate=http://u/\nsites=甲|乙|丙\nend\n",
         true,
         "14.07.08.02",
         "http://u/",
         {"甲", "乙", "丙"}},
        {"hash kept, trailing bar, blanks",
         "corvina-config\r\nversion=1#x=y\r\nupdate=\r\nsites= 甲 |乙|\r\nend\r\n",
         true,
         "1#x=y",
         "",
         {"甲", "乙"}},
        {"one site", "corvina-config\nsites=甲\nupdate=u\nversion=2\nend", true, "2", "u", {"甲"}},
        {"first of a repeated key",
         "corvina-config\nversion=1\nversion=2\nupdate=u\nsites=甲\nend",
         true,
         "1",
         "u",
         {"甲"}},
        {"cut off", "corvina-config\nversion=1\nupdate=u\nsites=甲\n", false},
        {"no sites", "corvina-config\nversion=1\nupdate=u\nend\n", false},
        {"empty sites", "corvina-config\nversion=1\nupdate=u\nsites=\nend\n", false},
        // Empty names keep their places, so the served site stays at index 2.
        {"only a bar", "corvina-config\nversion=1\nupdate=u\nsites=|\nend\n", true, "1", "u", {""}},
        {"blank names", "corvina-config\nversion=1\nupdate=u\nsites= | |\nend\n", true, "1", "u", {"", ""}},
        {"empty names in place",
         "corvina-config\nversion=1\nupdate=u\nsites=|甲||乙| |\nend\n",
         true,
         "1",
         "u",
         {"", "甲", "", "乙", ""}},
        {"served site after empty names",
         "corvina-config\nversion=1\nupdate=u\nsites=||网易相册|\nend\n",
         true,
         "1",
         "u",
         {"", "", "网易相册"}},
        {"empty version", "corvina-config\nversion=\nupdate=u\nsites=甲\nend\n", false},
        {"no update line", "corvina-config\nversion=1\nsites=甲\nend\n", false},
        {"service answer instead", "corvina-service\nversion=1\nupdate=u\nsites=甲\nend\n", false},
    };
    for (const Case& c : cases) {
        const auto page = ParseConfigPage(QString::fromUtf8(c.text));
        // A mismatch here ends the test, leaving later cases unrun. Past the next check page holds
        // a value, so it can be dereferenced.
        ASSERT_EQ(page.has_value(), c.complete) << c.name;
        if (!page)
            continue;
        EXPECT_EQ(page->version, QString::fromUtf8(c.version)) << c.name;
        EXPECT_EQ(page->updatePage, QString::fromUtf8(c.update)) << c.name;
        EXPECT_EQ(page->siteNames, c.sites) << c.name;
    }
}

TEST(ConfigAddresses, QueryKeysJoinedAfterTheAddress)
{
    // The line feed belongs to the value and is joined in unescaped, which is why it appears in
    // the middle of the page addresses below, before "&s=2".
    const QString t = QStringLiteral("0.5000000000000000\n");
    const std::pair<const char*, const char*> services[] = {
        {"http://h/s", "http://h/s?f=T&t=0.5000000000000000\n"},
        {"http://h/s?m=1", "http://h/s?m=1&f=T&t=0.5000000000000000\n"},
        // A "?" as the very first character does not count as a query.
        {"?x", "?x?f=T&t=0.5000000000000000\n"},
    };
    for (const auto& [in, out] : services)
        EXPECT_EQ(ServiceQueryAddress(QString::fromUtf8(in), t), QString::fromUtf8(out)) << in;

    // The identifier replaces {id}, and ".htm" becomes ".php" even when a query follows it, while
    // ".html" stays as it is. The keys come next, opened by "?" or "&" depending on whether the
    // address already has a query, and the last argument ends the address as s.
    const std::pair<const char*, const char*> pages[] = {
        {"http://h/c/{id}.htm", "http://h/c/corvina_2.php?f=T&t=0.5000000000000000\n&s=2"},
        {"http://h/c.htm?p={id}", "http://h/c.php?p=corvina_2&f=T&t=0.5000000000000000\n&s=2"},
        {"http://h/c.html", "http://h/c.html?f=T&t=0.5000000000000000\n&s=2"},
    };
    for (const auto& [in, out] : pages)
        EXPECT_EQ(ConfigPageAddress(QString::fromUtf8(in), QStringLiteral("corvina_2"), t, 2), QString::fromUtf8(out))
            << in;
    // The same identifier is passed in by hand above, so this ties the number 2 to the text used
    // in the addresses.
    EXPECT_EQ(ProductIdentifier(2), QStringLiteral("corvina_2"));
}

} // namespace
} // namespace corvina
