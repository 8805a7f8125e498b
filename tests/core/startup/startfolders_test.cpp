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

// A temporary folder: inside the system's one (TEMP here is D:\Scratch),
// or on Windows as the system states it, the lower-cased path holding
// "\temp\" or "\locals": an archive tool's folder under AppData\Local\Temp
// while TEMP points elsewhere, an old profile's "Local Settings". The
// program folders come as Qt gives them, with "/".
TEST(StartFolders, TemporaryFolderAsTheSystemStatesIt)
{
    const struct {
        const char* folder;
        bool onWindows;
        bool elsewhere;
    } cases[] = {
        {"D:/Scratch/Rar$EXa0.123/Corvina", true, true},
        {"d:/scratch/x", true, true},
        {"C:/Users/u/AppData/Local/Temp/7zO4A1B/Corvina", true, false},
        {"C:/Users/u/AppData/Local/TEMP/Corvina/", true, false},
        {"C:/Documents and Settings/u/Local Settings/Temp/Corvina", true, false},
        {"C:/Documents and Settings/u/LocalSettings/x", true, false},
        {"C:/Temp/Corvina", true, false},
        // Names that only resemble it.
        {"C:/Users/u/Templates/Corvina", false, false},
        {"C:/Users/u/Downloads/Corvina", false, false},
        {"C:/Users/u/Local/Corvina", false, false},
        {"C:/Temporary/Corvina", false, false},
        {"D:/Scratchpad/Corvina", false, false},
        {"/tmp/archive/corvina", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
#ifdef Q_OS_WIN
        const bool expected = c.onWindows;
#else
        const bool expected = c.elsewhere;
#endif
        EXPECT_EQ(InTemporaryFolder(QString::fromUtf8(c.folder), QStringLiteral("D:/Scratch")), expected);
        EXPECT_EQ(InitialSaveFolder(QString::fromUtf8(c.folder), QStringLiteral("D:/Scratch"),
                                    QStringLiteral("C:/Users/u/Pictures"))
                      .inDocuments,
                  expected);
    }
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
