// The files written next to the pictures and the save folder preparation,
// checked byte for byte on real files.

#include "download/outputfiles.h"
#include "support/filesizelimit.h"
#include "support/filesystemfaults.h"
#include "support/recordingui.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace corvina {
namespace {

using test::FileSizeLimit;
using test::ReadOnlyFile;
using test::RecordingUi;
using test::Sandbox;

TEST(CreateFolderPath, NormalisesAndCreatesEveryLevel)
{
    Sandbox box;
    RecordingUi ui;
    QString path = QStringLiteral("  ") + box.path() + QStringLiteral("Pictures/New  ");
    EXPECT_TRUE(CreateFolderPath(path, &ui));
    EXPECT_EQ(path, box.path() + QStringLiteral("Pictures/New/"));
    EXPECT_TRUE(QFileInfo(box.path() + QStringLiteral("Pictures/New")).isDir());

    // Existing levels, a trailing separator and doubled separators are fine.
    path = box.path() + QStringLiteral("Pictures//New/深/");
    EXPECT_TRUE(CreateFolderPath(path, &ui));
    EXPECT_TRUE(QFileInfo(box.path() + QStringLiteral("Pictures/New/深")).isDir());

    QString root = QStringLiteral("/");
    EXPECT_TRUE(CreateFolderPath(root, &ui));
    EXPECT_EQ(root, QStringLiteral("/"));
    EXPECT_TRUE(ui.messages().isEmpty());
}

// Runs started at once into a save folder that is not there yet: each one
// finds every level made, by itself or by another (mkdir -p).
TEST(CreateFolderPath, RunsStartedAtOnceAllSucceed)
{
    for (const int runs : {2, 8}) {
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(testing::Message() << runs << " runs, round " << round);
            Sandbox box;
            const QString target = box.path() + QStringLiteral("a/b/c/d/e/f/");
            std::atomic<int> ready{0};
            std::atomic<int> made{0};
            std::vector<std::thread> threads;
            for (int i = 0; i < runs; ++i) {
                threads.emplace_back([&] {
                    QString path = target;
                    ++ready;
                    while (ready.load() < runs) {
                    }
                    if (CreateFolderPath(path, nullptr))
                        ++made;
                });
            }
            for (std::thread& t : threads)
                t.join();
            EXPECT_EQ(made.load(), runs);
            EXPECT_TRUE(QFileInfo(target).isDir());
        }
    }
}

TEST(CreateFolderPath, ReportsTheFailingLevel)
{
    Sandbox box;
    RecordingUi ui;
    box.write(QStringLiteral("file"), "x");
    // A file in the way is no folder, also as the last level.
    for (const QString& rest : {QStringLiteral("file/sub/deeper"), QStringLiteral("file")}) {
        ui.clearEvents();
        QString path = box.path() + rest;
        EXPECT_FALSE(CreateFolderPath(path, &ui));
        // The path as the system writes it (backslashes on Windows).
        EXPECT_EQ(ui.messages(),
                  QStringList{QStringLiteral("|") + QDir::toNativeSeparators(box.path() + QStringLiteral("file"))});
    }
    EXPECT_FALSE(QFileInfo::exists(box.path() + QStringLiteral("file/sub")));
    QString path = box.path() + QStringLiteral("file/x");
    EXPECT_FALSE(CreateFolderPath(path, nullptr));
}

TEST(IsPictureExtension, KnownExtensionsOnly)
{
    const std::pair<const char*, bool> cases[] = {
        {"a.JPEG", true},  {"x.y.png", true}, {"a.jpg", true},  {"a.Bmp", true},      {"a.gif", true}, {"a.tif", true},
        {"a.tiff", false}, {"a.webp", false}, {"noext", false}, {"a.png.txt", false}, {".jpg", true},  {"a.", false},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(IsPictureExtension(QString::fromUtf8(name)), expected) << name;
}

TEST(WriteDownloadList, GbkLinesWithCrLf)
{
    Sandbox box;
    DownloadJob job;
    job.addresses = {QStringLiteral("http://h/一.jpg"), QStringLiteral("http://h/한x"), QStringLiteral("b")};
    ASSERT_TRUE(WriteDownloadList(job, box.file(QStringLiteral("相册.lst"))));
    EXPECT_EQ(box.read(QStringLiteral("相册.lst")), QByteArray("http://h/\xD2\xBB.jpg\r\nhttp://h/?x\r\nb\r\n"));

    // Rewritten, not appended, on the next run.
    job.addresses = {QStringLiteral("c")};
    ASSERT_TRUE(WriteDownloadList(job, box.file(QStringLiteral("相册.lst"))));
    EXPECT_EQ(box.read(QStringLiteral("相册.lst")), QByteArray("c\r\n"));

    EXPECT_FALSE(WriteDownloadList(job, box.file(QStringLiteral("missing/x.lst"))));
}

TEST(DescriptionFile, ByteOrderMarkThenOneLinePerPicture)
{
    Sandbox box;
    const QString path = box.file(QStringLiteral("t.txt"));
    ASSERT_TRUE(WriteDescriptionFile(path, {QStringLiteral("甲"), QString(), QStringLiteral("b")}));
    EXPECT_EQ(box.read(QStringLiteral("t.txt")).toHex(' '),
              QByteArray::fromHex("FFFE 3275 0D00 0A00 0D00 0A00 6200 0D00 0A00").toHex(' '));

    // The next listing replaces the file whole.
    ASSERT_TRUE(WriteDescriptionFile(path, {QStringLiteral("c")}));
    EXPECT_EQ(box.read(QStringLiteral("t.txt")).toHex(' '), QByteArray::fromHex("FFFE 6300 0D00 0A00").toHex(' '));

    EXPECT_FALSE(WriteDescriptionFile(box.file(QStringLiteral("missing/x.txt")), {QStringLiteral("x")}));
}

TEST(DownloadMarker, RoundTripAndFileBytes)
{
    Sandbox box;
    EXPECT_EQ(ReadDownloadMarker(box.path()), QString());

    const QString address = QStringLiteral("http://img.localhost/p?id=1&name=图");
    ASSERT_TRUE(WriteDownloadMarker(address, box.path()));
    QByteArray expected;
    for (const QChar c : address) {
        expected.append(static_cast<char>(c.unicode() & 0xFF));
        expected.append(static_cast<char>(c.unicode() >> 8));
    }
    EXPECT_EQ(box.read(QStringLiteral("pic.zmk")), expected);
    EXPECT_EQ(ReadDownloadMarker(box.path()), address);

    // A newer download replaces it.
    ASSERT_TRUE(WriteDownloadMarker(QStringLiteral("b"), box.path()));
    EXPECT_EQ(ReadDownloadMarker(box.path()), QStringLiteral("b"));

    // Only the first line counts; an odd last byte is ignored.
    box.write(QStringLiteral("pic.zmk"), QByteArray("a\0\r\0\n\0z\0", 8) + "q");
    EXPECT_EQ(ReadDownloadMarker(box.path()), QStringLiteral("a"));

    EXPECT_FALSE(WriteDownloadMarker(QStringLiteral("x"), box.path() + QStringLiteral("missing/")));
}

#ifdef Q_OS_WIN
DWORD Attributes(const QString& path)
{
    return GetFileAttributesW(QDir::toNativeSeparators(path).toStdWString().c_str());
}
#endif

// The marker as the earlier download left it: none, hidden, read-only.
// Written, it holds the new address and is hidden on Windows, whatever it
// was; a read-only one is refused and stays as it was, bytes and
// attributes.
TEST(DownloadMarker, ReplacesAnEarlierMarkerAndHidesIt)
{
    enum class Before { None, Hidden, ReadOnly };
    const struct {
        const char* name;
        Before before;
        bool written;
    } cases[] = {
        {"new", Before::None, true},
        {"already hidden", Before::Hidden, true},
        {"read-only", Before::ReadOnly, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        const QString marker = box.file(QStringLiteral("pic.zmk"));
        std::optional<ReadOnlyFile> readOnly;
        if (c.before != Before::None) {
            ASSERT_TRUE(WriteDownloadMarker(QStringLiteral("http://h/old.jpg"), box.path()));
#ifdef Q_OS_WIN
            ASSERT_NE(Attributes(marker) & FILE_ATTRIBUTE_HIDDEN, 0u);
            if (c.before == Before::Hidden) {
                ASSERT_NE(SetFileAttributesW(QDir::toNativeSeparators(marker).toStdWString().c_str(),
                                             FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
                          0);
            }
#endif
            if (c.before == Before::ReadOnly) {
                readOnly.emplace(marker);
                if (!readOnly->active())
                    GTEST_SKIP() << "no read-only file can be made here";
            }
        }
        const QByteArray earlier = box.read(QStringLiteral("pic.zmk"));
#ifdef Q_OS_WIN
        const DWORD earlierAttributes = Attributes(marker);
#endif

        EXPECT_EQ(WriteDownloadMarker(QStringLiteral("http://h/新.jpg"), box.path()), c.written);
        EXPECT_EQ(ReadDownloadMarker(box.path()),
                  c.written ? QStringLiteral("http://h/新.jpg") : QStringLiteral("http://h/old.jpg"));
        if (!c.written) {
            EXPECT_EQ(box.read(QStringLiteral("pic.zmk")), earlier);
        }
#ifdef Q_OS_WIN
        const DWORD now = Attributes(marker);
        ASSERT_NE(now, INVALID_FILE_ATTRIBUTES);
        EXPECT_NE(now & FILE_ATTRIBUTE_HIDDEN, 0u);
        if (!c.written) {
            EXPECT_EQ(now, earlierAttributes);
        }
#endif
        // Only the marker: no scratch file of the write stays beside it.
        EXPECT_EQ(QDir(box.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
    }
}

// In a folder whose path passes the 260 characters of MAX_PATH the marker
// is written and hidden all the same.
TEST(DownloadMarker, FolderPastTwoHundredSixtyCharacters)
{
    Sandbox box;
    QString folder = box.path();
    while (folder.size() < 280)
        folder += QString(40, QChar(u'深')) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(WriteDownloadMarker(QStringLiteral("http://h/1.jpg"), folder));
    EXPECT_EQ(ReadDownloadMarker(folder), QStringLiteral("http://h/1.jpg"));
#ifdef Q_OS_WIN
    const QString marker = QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(folder + QStringLiteral("pic.zmk"));
    const DWORD attributes = GetFileAttributesW(marker.toStdWString().c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
#endif
}

// On a full disk every one of the three files reports the failure and the
// file written before stays as it was: never a half-written list, marker or
// description file, and no scratch file left beside it.
TEST(OutputFiles, FullDiskKeepsTheEarlierFile)
{
    Sandbox box;
    DownloadJob job;
    job.addresses = {QStringLiteral("http://h/old.jpg")};
    const QString list = box.file(QStringLiteral("a.lst"));
    const QString text = box.file(QStringLiteral("a.txt"));
    ASSERT_TRUE(WriteDownloadList(job, list));
    ASSERT_TRUE(WriteDownloadMarker(QStringLiteral("http://h/old.jpg"), box.path()));
    ASSERT_TRUE(WriteDescriptionFile(text, {QStringLiteral("old")}));
    const QByteArray oldList = box.read(QStringLiteral("a.lst"));
    const QByteArray oldMarker = box.read(QStringLiteral("pic.zmk"));
    const QByteArray oldText = box.read(QStringLiteral("a.txt"));

    const QString longAddress = QStringLiteral("http://h/") + QString(3000, QLatin1Char('x'));
    job.addresses = QStringList(10, longAddress);
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(WriteDownloadList(job, list));
        EXPECT_FALSE(WriteDownloadMarker(longAddress, box.path()));
        EXPECT_FALSE(WriteDescriptionFile(text, QStringList(10, longAddress)));
    }
    EXPECT_EQ(box.read(QStringLiteral("a.lst")), oldList);
    EXPECT_EQ(box.read(QStringLiteral("pic.zmk")), oldMarker);
    EXPECT_EQ(box.read(QStringLiteral("a.txt")), oldText);
    EXPECT_EQ(QDir(box.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

} // namespace
} // namespace corvina
