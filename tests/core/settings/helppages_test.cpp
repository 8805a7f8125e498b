/*
 * Checks where the help menu addresses come from: LoadHelpPages starts from a local page with a
 * section anchor per item and lets non-empty values in [帮助] replace them singly. LocalUsagePage
 * supplies such a local page as a file address, looking beside the program and in the share
 * folder.
 */
#include "settings/helppages.h"

#include "support/qstringprinter.h"
#include "support/sandbox.h"

#include <QDir>

#include <gtest/gtest.h>

namespace corvina {
namespace {

using test::Sandbox;

// Used as plain text; no test here puts a page at this place.
const QString kLocal = QStringLiteral("file:///opt/corvina/help/index.html");

TEST(HelpPages, WithoutIniEveryItemOpensItsSectionOfTheLocalPage)
{
    Sandbox box;
    const HelpPages pages = LoadHelpPages(box.path(), kLocal);
    EXPECT_EQ(pages.usage, kLocal);
    EXPECT_EQ(pages.consult, kLocal + QStringLiteral("#consult"));
    EXPECT_EQ(pages.feedback, kLocal + QStringLiteral("#feedback"));
    EXPECT_EQ(pages.fileTools, kLocal + QStringLiteral("#files"));
}

TEST(HelpPages, IniValuesReplaceTheDefaultsOneByOne)
{
    Sandbox box;
    // Covers blanks around the equals sign, quotes that are stripped, and another section ahead of
    // [帮助].
    box.write(QStringLiteral("下载器扩展设置.ini"), QStringLiteral("[网易相册]\n主站=photo.localhost\n"
                                                                   "[帮助]\n使用说明 = http://help.example/\n"
                                                                   "问题反馈=\"mailto:team@example.org\"\n"
                                                                   "软件咨询=\n")
                                                        .toUtf8());
    const HelpPages pages = LoadHelpPages(box.path(), kLocal);
    EXPECT_EQ(pages.usage, QStringLiteral("http://help.example/"));
    EXPECT_EQ(pages.feedback, QStringLiteral("mailto:team@example.org"));
    EXPECT_EQ(pages.consult, kLocal + QStringLiteral("#consult")); // empty value keeps the default
    EXPECT_EQ(pages.fileTools, kLocal + QStringLiteral("#files"));
}

TEST(HelpPages, NoLocalPageAndNoIniGivesEmptyAddresses)
{
    Sandbox box;
    // An empty local page must not get anchors: consult stays empty instead of becoming
    // "#consult".
    const HelpPages pages = LoadHelpPages(box.path(), QString());
    EXPECT_TRUE(pages.usage.isEmpty());
    EXPECT_TRUE(pages.consult.isEmpty());
}

TEST(HelpPages, LocalUsagePageIsFoundBesideTheProgramOrInShare)
{
    Sandbox box;
    EXPECT_TRUE(LocalUsagePage(box.file(QStringLiteral("bin"))).isEmpty());

    // The shared page is made first and found while bin holds none. The page beside the program is
    // added later and must win, although the shared one still exists.
    box.write(QStringLiteral("share/corvina/help/index.html"), "<html></html>");
    QDir().mkpath(box.file(QStringLiteral("bin")));
    const QString shared = LocalUsagePage(box.file(QStringLiteral("bin")));
    EXPECT_TRUE(shared.startsWith(QStringLiteral("file://"))) << shared.toStdString();
    EXPECT_TRUE(shared.endsWith(QStringLiteral("/share/corvina/help/index.html"))) << shared.toStdString();

    box.write(QStringLiteral("bin/help/index.html"), "<html></html>");
    const QString beside = LocalUsagePage(box.file(QStringLiteral("bin")));
    EXPECT_TRUE(beside.endsWith(QStringLiteral("/bin/help/index.html"))) << beside.toStdString();
}

} // namespace
} // namespace corvina
