/*
 * Tests the text rules that settle an address or a folder at start. Clipboard text counts as an
 * address only when something is left after trimming and it stays under a length limit. A program
 * folder inside the temporary folder is replaced by a subfolder of the documents folder, and a
 * dropped path is reduced to its folder. Folder results end in a slash, except that an empty drop
 * stays empty.
 */
#include "startup/startfolders.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

TEST(StartFolders, ClipboardAddressIsTrimmedAndBounded)
{
    EXPECT_EQ(AddressFromClipboard(QStringLiteral("  abc  ")), QStringLiteral("abc"));
    EXPECT_EQ(AddressFromClipboard(QString(199, u'x')), QString(199, u'x'));
    // The limit lies between these two lengths: 199 characters are accepted, 200 are refused.
    EXPECT_FALSE(AddressFromClipboard(QString(200, u'x')).has_value());
    EXPECT_FALSE(AddressFromClipboard(QString(250, u'x')).has_value());
    EXPECT_FALSE(AddressFromClipboard(QStringLiteral(" \t\n ")).has_value());
    EXPECT_FALSE(AddressFromClipboard(QString()).has_value());
}

TEST(StartFolders, StartedInsideTheTemporaryFolderSavesToDocuments)
{
    // The two paths differ in case (/tmp and /TMP), so the test for "inside" has to ignore case.
    const StartSaveFolder inTemp = InitialSaveFolder(QStringLiteral("/tmp/Archive/corvina"), QStringLiteral("/TMP"),
                                                     QStringLiteral("/home/u/Documents"));
    EXPECT_TRUE(inTemp.inDocuments);
    EXPECT_EQ(inTemp.folder, QStringLiteral("/home/u/Documents/鹭影/"));

    const StartSaveFolder elsewhere =
        InitialSaveFolder(QStringLiteral("/opt/corvina"), QStringLiteral("/tmp"), QStringLiteral("/home/u/Documents/"));
    EXPECT_FALSE(elsewhere.inDocuments);
    EXPECT_EQ(elsewhere.folder, QStringLiteral("/opt/corvina/"));

    // A folder that merely starts with the same letters is not inside it.
    EXPECT_FALSE(
        InitialSaveFolder(QStringLiteral("/tmpfiles/x"), QStringLiteral("/tmp"), QStringLiteral("/d")).inDocuments);
}

TEST(StartFolders, DroppedPathGivesItsFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/pics/a.jpg", "/pics/"},
        {"/pics", "/pics/"},
        {"/pics/", "/pics/"},
        {"/my.pics", "/"}, // a dot in the last part reads as a file
        {"/my.pics/sub", "/my.pics/sub/"},
        {"", ""},
    };
    for (const auto& [dropped, folder] : cases)
        EXPECT_EQ(FolderFromDroppedPath(QString::fromUtf8(dropped)), QString::fromUtf8(folder)) << dropped;
}

} // namespace
} // namespace corvina
