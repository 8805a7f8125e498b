/*
 * Checks the fixed-size binary settings block: loading it from a file, repairing it, saving it,
 * and the text slots and history lists inside it. Image builds the expected bytes from
 * hand-written offsets, so the struct is compared with an independent picture of the file. The
 * load tests go from Image bytes through LoadSettings to the struct fields, and some continue
 * through SaveSettings back to bytes. The history tests work on a zeroed struct without a file.
 * The SettingsSave fixture starts from an old file and checks that a failed save leaves it as it
 * was.
 */
#include "settings/settingsfile.h"

#include "support/filesizelimit.h"
#include "support/sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace corvina {
namespace {

using test::FileSizeLimit;
using test::Sandbox;

// Offsets of the stored block, written out by hand so that a fixture built
// from them checks the struct layout and the load/save code independently.
constexpr int downloadAt(int site)
{
    // Four 16-bit values make 8 bytes for a site, so site 2 starts at byte 16 and its thread count
    // is at 16 + 4 = 20.
    return site * 8;
}
constexpr int siteAt(int site)
{
    // The site records follow the 24 download records: 24 * 8 = 192. A record is six text slots of
    // 80 bytes, two bytes of flags and two single bytes, 484 in total.
    return 192 + site * 484;
}
constexpr int addressAt(int entry)
{
    // 192 + 24 * 484 = 11808, directly behind the last site record. An entry is 400 UTF-16 units,
    // or 800 bytes.
    return 11808 + entry * 800;
}
constexpr int folderAt(int entry)
{
    // The folder list follows five address entries: 11808 + 5 * 800 = 15808.
    return 15808 + entry * 800;
}
// Byte offsets inside one download record, to be added to downloadAt(site).
constexpr int kMinSize = 0, kMaxSize = 2, kThreads = 4, kTimeout = 6;
// Byte offsets inside one site record, to be added to siteAt(site). The text slots lie 80 bytes
// apart, which is 40 units including the terminator.
constexpr int kFilePrefix = 0, kFileSuffix = 80, kReplaceFrom = 160, kReplaceTo = 240, kFolderPrefix = 320,
              kFolderSuffix = 400, kFlags = 480, kNameSource = 482, kFolderName = 483;

// A soft.dat image built byte by byte.
class Image {
public:
    // Starts with all bytes zero, so a test sets only what it cares about and the rest stands for
    // empty texts and unset values.
    Image() : m_bytes(kSettingsFileSize, '\0') {}
    // Stores the low byte first whatever the host's byte order: 5000 is 0x1388 and becomes 88 13.
    // Returning the image lets calls be chained.
    Image& u16(int offset, std::uint16_t value)
    {
        m_bytes[offset] = static_cast<char>(value & 0xFF);
        m_bytes[offset + 1] = static_cast<char>(value >> 8);
        return *this;
    }
    Image& u8(int offset, std::uint8_t value)
    {
        m_bytes[offset] = static_cast<char>(value);
        return *this;
    }
    // UTF-16LE units; the terminator and the padding are the zeros already there.
    Image& text(int offset, const QString& text)
    {
        for (qsizetype i = 0; i < text.size(); ++i)
            u16(offset + static_cast<int>(i) * 2, text.at(i).unicode());
        return *this;
    }
    // Valid values everywhere, so that loading repairs nothing.
    Image& validParams()
    {
        // Threads run from 1 to 15 and timeouts from 10 to 33, all inside the range that loading
        // accepts. The values differ between neighbouring sites, so a record read from the wrong
        // place is noticed: site 14 has 15 threads, site 23 a timeout of 33.
        for (int site = 0; site < kSiteCount; ++site)
            u16(downloadAt(site) + kThreads, 1 + site % 15).u16(downloadAt(site) + kTimeout, 10 + site);
        return *this;
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

std::uint16_t u16At(const QByteArray& bytes, int offset)
{
    // The casts to unsigned char matter: where char is signed, a byte such as 0xFF would be
    // extended to a negative int and overwrite the high byte in the OR.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                      static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

// Hidden and system files are listed too, so a temporary file left behind by a save cannot go
// unnoticed.
QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Goes from bytes to struct and back. The values are set at both ends of the arrays (sites 2 and
// 23, entries 0 and 4), so a wrong record size or a shifted array shows in at least one of them.
TEST(SettingsFile, LoadsAndSavesTheStoredBlockByteForByte)
{
    const QString fullSuffix = QString(37, u'尾') + QStringLiteral("\U00020000"); // 39 units, last one a pair
    // The fixed part has 21 units, so the address has 399, the longest text that leaves room for a
    // terminator in a slot of 400.
    const QString longAddress = QStringLiteral("http://photo.example/") + QString(399 - 21, u'x');
    Image image;
    image.validParams();
    // Replaces what validParams wrote for site 2 (3 threads, timeout 12) with values that can be
    // told apart from the pattern.
    image.u16(downloadAt(2) + kMinSize, 100).u16(downloadAt(2) + kMaxSize, 5000);
    image.u16(downloadAt(2) + kThreads, 8).u16(downloadAt(2) + kTimeout, 60);
    image.text(siteAt(2) + kFilePrefix, QStringLiteral("前缀%n"))
        .text(siteAt(2) + kFileSuffix, QStringLiteral("_后缀"))
        .text(siteAt(2) + kReplaceFrom, QStringLiteral("a|b"))
        .text(siteAt(2) + kReplaceTo, QStringLiteral("x|y"))
        .text(siteAt(2) + kFolderPrefix, QStringLiteral("["))
        .text(siteAt(2) + kFolderSuffix, fullSuffix)
        .u16(siteAt(2) + kFlags, 0xFE53) // unused high bits are kept as read
        .u8(siteAt(2) + kNameSource, 2)
        .u8(siteAt(2) + kFolderName, 1);
    image.text(siteAt(23) + kFolderSuffix, QStringLiteral("末")).u16(siteAt(23) + kFlags, 0x8000);
    // Loading must hand this byte through unchanged; the repair concerns threads and timeout.
    image.u8(siteAt(23) + kFolderName, 7);
    image.text(addressAt(0), QStringLiteral("http://photo.example/a"))
        .text(addressAt(1), QStringLiteral("http://photo.example/b"))
        .text(addressAt(4), longAddress); // entries 2 and 3 empty
    image.text(folderAt(0), QStringLiteral("/home/用户/图片")).text(folderAt(3), QStringLiteral("/tmp"));

    Sandbox box;
    box.write(QStringLiteral("soft.dat"), image.bytes());
    SettingsFile settings;
    ASSERT_TRUE(LoadSettings(settings, box.file(QStringLiteral("soft.dat"))));

    const DownloadParams& params = settings.download[2];
    EXPECT_EQ(params.wMinSizeK, 100);
    EXPECT_EQ(params.wMaxSizeK, 5000);
    EXPECT_EQ(params.wThreads, 8);
    EXPECT_EQ(params.wTimeout, 60);
    const SiteSettings& site = settings.sites[2];
    EXPECT_EQ(SlotText(site.szFilePrefix), QStringLiteral("前缀%n"));
    EXPECT_EQ(SlotText(site.szFileSuffix), QStringLiteral("_后缀"));
    EXPECT_EQ(SlotText(site.szReplaceFrom), QStringLiteral("a|b"));
    EXPECT_EQ(SlotText(site.szReplaceTo), QStringLiteral("x|y"));
    EXPECT_EQ(SlotText(site.szFolderPrefix), QStringLiteral("["));
    EXPECT_EQ(SlotText(site.szFolderSuffix), fullSuffix);
    EXPECT_EQ(site.wFlags, 0xFE53);
    EXPECT_EQ(site.nNameSource, 2);
    EXPECT_EQ(site.nFolderName, 1);
    EXPECT_EQ(SlotText(settings.sites[23].szFolderSuffix), QStringLiteral("末"));
    EXPECT_EQ(settings.sites[23].wFlags, 0x8000);
    EXPECT_EQ(settings.sites[23].nFolderName, 7);
    EXPECT_EQ(settings.download[14].wThreads, 15);
    EXPECT_EQ(settings.download[23].wTimeout, 33);
    // The empty entries 2 and 3 are skipped and do not end the list, so the text in entry 4 comes
    // third.
    EXPECT_EQ(
        HistoryEntries(settings, kAddressHistory),
        (QStringList{QStringLiteral("http://photo.example/a"), QStringLiteral("http://photo.example/b"), longAddress}));
    EXPECT_EQ(HistoryEntries(settings, kFolderHistory),
              (QStringList{QStringLiteral("/home/用户/图片"), QStringLiteral("/tmp")}));
    // A kind without a list gives an empty result instead of reading past the two lists.
    EXPECT_TRUE(HistoryEntries(settings, 2).isEmpty());

    ASSERT_TRUE(SaveSettings(settings, box.file(QStringLiteral("copy.dat"))));
    // Comparing the whole file also covers the bytes that no single check above looks at, such as
    // the padding behind the texts and the unused flag bits.
    EXPECT_EQ(box.read(QStringLiteral("copy.dat")), image.bytes());
}

// No file, or a path that cannot be opened as one: every site is repaired and
// the first-start defaults of four other sites are set; nothing else.
TEST(SettingsFile, UnopenableFileGivesFirstStartDefaults)
{
    // The complete expected file: 5 threads and a timeout of 30 for every site, the defaults of
    // sites 7, 8, 11 and 16, and zeros everywhere else.
    Image expected;
    for (int site = 0; site < kSiteCount; ++site)
        expected.u16(downloadAt(site) + kThreads, 5).u16(downloadAt(site) + kTimeout, 30);
    expected.u16(siteAt(7) + kFlags, 0x0082).u8(siteAt(8) + kNameSource, 1);
    expected.u16(siteAt(11) + kFlags, 0x0002).u16(siteAt(16) + kFlags, 0x0002);

    for (const bool asFolder : {false, true}) {
        SCOPED_TRACE(asFolder ? "path is a folder" : "no file");
        Sandbox box;
        const QString path = box.file(QStringLiteral("soft.dat"));
        if (asFolder) {
            // A folder under the file's name makes opening fail although the path exists.
            ASSERT_TRUE(QDir().mkpath(path));
        }
        SettingsFile settings;
        std::memset(&settings, 0xAB, sizeof settings); // the load must start from zero
        // The false result only says that no file was read. The struct is still filled and ready
        // to use, as the checks below show.
        EXPECT_FALSE(LoadSettings(settings, path));

        EXPECT_EQ(settings.download[2].wThreads, 5);
        EXPECT_EQ(settings.download[2].wTimeout, 30);
        EXPECT_EQ(settings.sites[2].wFlags, 0);
        EXPECT_EQ(settings.sites[7].wFlags, 0x0082); // fix order, large pictures
        EXPECT_EQ(settings.sites[8].nNameSource, 1); // by number
        EXPECT_TRUE(HistoryEntries(settings, kAddressHistory).isEmpty());

        // In the folder case the name soft.dat is taken by the folder, so the result is saved
        // beside it.
        const QString out = asFolder ? box.file(QStringLiteral("out.dat")) : path;
        ASSERT_TRUE(SaveSettings(settings, out));
        EXPECT_EQ(QFileInfo(out).size(), kSettingsFileSize);
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), expected.bytes());
    }
}

// Any file that opens counts, however short or long: the missing tail reads
// as zero and is repaired, the first-start defaults stay off, bytes past the
// block are ignored.
TEST(SettingsFile, FileOfAnyLengthLoadsWithoutFirstStartDefaults)
{
    Image image;
    image.u16(downloadAt(0) + kThreads, 7).u16(downloadAt(0) + kTimeout, 40);
    // Site 12's record spans bytes 96..103: a 100-byte file keeps its sizes but not its threads.
    image.u16(downloadAt(12) + kMinSize, 11).u16(downloadAt(12) + kMaxSize, 22);
    image.u16(downloadAt(12) + kThreads, 9).u16(downloadAt(12) + kTimeout, 50);
    // Differs from the first-start value 0x0082, so the flags show whether they came from the
    // file, were left at zero, or were set as a default.
    image.u16(siteAt(7) + kFlags, 0x0001);
    image.text(addressAt(0), QStringLiteral("http://photo.example/a"));
    const QByteArray longer = image.bytes() + QByteArray(64, '\x7F');

    struct Case {
        const char* name;
        QByteArray bytes;
        std::uint16_t site0Threads, site0Timeout, site12Max, site12Threads, site12Timeout, site7Flags;
        qsizetype historyCount;
    };
    // At 100 bytes site 12 keeps its maximum size of 22 (bytes 98 and 99), while its threads,
    // starting at byte 100, read as zero and are repaired to 5. Site 0 lies completely inside and
    // keeps 7 and 40. The flags of site 7 and the address lie far behind the cut and stay empty.
    const Case cases[] = {
        {"empty file", {}, 5, 30, 0, 5, 30, 0, 0},
        {"100 bytes", image.bytes().left(100), 7, 40, 22, 5, 30, 0, 0},
        {"block plus 64 bytes", longer, 7, 40, 22, 9, 50, 0x0001, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.write(QStringLiteral("soft.dat"), c.bytes);
        SettingsFile settings;
        // Even an empty file counts as loaded, which is what separates this case from a missing
        // one.
        EXPECT_TRUE(LoadSettings(settings, box.file(QStringLiteral("soft.dat"))));
        EXPECT_EQ(settings.download[0].wThreads, c.site0Threads);
        EXPECT_EQ(settings.download[0].wTimeout, c.site0Timeout);
        EXPECT_EQ(settings.download[12].wMaxSizeK, c.site12Max);
        EXPECT_EQ(settings.download[12].wThreads, c.site12Threads);
        EXPECT_EQ(settings.download[12].wTimeout, c.site12Timeout);
        EXPECT_EQ(settings.sites[7].wFlags, c.site7Flags);
        EXPECT_EQ(settings.sites[8].nNameSource, 0);
        EXPECT_EQ(settings.sites[11].wFlags, 0);
        EXPECT_EQ(HistoryEntries(settings, kAddressHistory).size(), c.historyCount);

        ASSERT_TRUE(SaveSettings(settings, box.file(QStringLiteral("soft.dat"))));
        // Saving always writes the full block, so a short file grows and the 64 extra bytes of the
        // long one disappear.
        EXPECT_EQ(box.read(QStringLiteral("soft.dat")).size(), kSettingsFileSize);
    }
}

TEST(SettingsFile, RepairsThreadsAndTimeoutOfEverySite)
{
    struct Case {
        std::uint16_t threads, timeout, wantThreads, wantTimeout;
    };
    // Threads are kept from 1 to 15 and otherwise become 5; a timeout is kept from 10 upwards,
    // with 65535 still valid, and otherwise becomes 30. The two are judged separately: {15, 9}
    // keeps its 15 threads and only the timeout changes.
    const Case cases[] = {
        {0, 5, 5, 30},     {16, 10, 5, 10},      {15, 9, 15, 30},  {1, 10, 1, 10},
        {65535, 0, 5, 30}, {5, 65535, 5, 65535}, {14, 11, 14, 11},
    };
    // Case k goes to site 2 + 3k: the used site and others alike.
    Image image;
    image.validParams();
    // Seven cases land on sites 2, 5, 8 and so on up to 20. With more than eight cases the site
    // number would pass 23 and leave the array.
    for (int k = 0; k < int(std::size(cases)); ++k) {
        const int site = 2 + 3 * k;
        image.u16(downloadAt(site) + kMinSize, 1).u16(downloadAt(site) + kMaxSize, 2);
        image.u16(downloadAt(site) + kThreads, cases[k].threads).u16(downloadAt(site) + kTimeout, cases[k].timeout);
    }
    Sandbox box;
    box.write(QStringLiteral("soft.dat"), image.bytes());
    SettingsFile settings;
    ASSERT_TRUE(LoadSettings(settings, box.file(QStringLiteral("soft.dat"))));
    ASSERT_TRUE(SaveSettings(settings, box.file(QStringLiteral("soft.dat"))));
    const QByteArray saved = box.read(QStringLiteral("soft.dat"));
    for (int k = 0; k < int(std::size(cases)); ++k) {
        const int site = 2 + 3 * k;
        SCOPED_TRACE(testing::Message() << "threads " << cases[k].threads << ", timeout " << cases[k].timeout);
        EXPECT_EQ(settings.download[site].wThreads, cases[k].wantThreads);
        EXPECT_EQ(settings.download[site].wTimeout, cases[k].wantTimeout);
        // The size limits next to the repaired values must come through untouched.
        EXPECT_EQ(settings.download[site].wMinSizeK, 1);
        EXPECT_EQ(settings.download[site].wMaxSizeK, 2);
        EXPECT_EQ(u16At(saved, downloadAt(site) + kThreads), cases[k].wantThreads);
        EXPECT_EQ(u16At(saved, downloadAt(site) + kTimeout), cases[k].wantTimeout);
    }
}

// A slot of 40 units holds at most 39 units of text and a terminator. A surrogate pair is never
// split: 38 units plus a pair would be cut between its halves, so the whole pair is dropped and 38
// remain. With 37 units in front, the pair just fits and only the last letter is lost.
TEST(SettingsFile, SlotTextCutsAndPads)
{
    const QString pair = QStringLiteral("\U00020000");
    struct Case {
        const char* name;
        QString text;
        QString stored;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"short", QStringLiteral("前缀"), QStringLiteral("前缀")},
        {"39 units", QString(39, u'a'), QString(39, u'a')},
        {"40 units", QString(40, u'b'), QString(39, u'b')},
        {"pair across the cut", QString(38, u'c') + pair, QString(38, u'c')},
        {"pair before the cut", QString(37, u'd') + pair + u'e', QString(37, u'd') + pair},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char16_t slot[kNameSlot];
        // Filling the slot with nonzero units first proves that SetSlotText itself writes the
        // zeros behind the text; a slot that was already zero would hide a missing fill.
        std::fill(std::begin(slot), std::end(slot), char16_t{0xFFFF});
        SetSlotText(slot, c.text);
        EXPECT_EQ(SlotText(slot), c.stored);
        for (qsizetype i = c.stored.size(); i < kNameSlot; ++i)
            ASSERT_EQ(slot[i], 0) << "unit " << i;
    }

    // A slot without a terminator ends at the slot's end.
    char16_t full[kNameSlot];
    std::fill(std::begin(full), std::end(full), u'z');
    // All 40 units are returned, one more than SetSlotText would ever store, and nothing behind
    // the array is read.
    EXPECT_EQ(SlotText(full), QString(kNameSlot, u'z'));
}

// Unlike SetSlotText, which cuts, AddToHistory refuses a text that does not fit: 399 units and a
// terminator fill a slot, 400 are rejected. An empty text is rejected too, since an empty slot
// means no entry.
TEST(SettingsHistory, AddsTextsShorterThan400Units)
{
    struct Case {
        qsizetype length;
        bool added;
    };
    for (const Case c : {Case{1, true}, Case{399, true}, Case{400, false}, Case{401, false}, Case{0, false}}) {
        SCOPED_TRACE(testing::Message() << c.length << " units");
        SettingsFile settings{};
        const QString text(c.length, u'网');
        EXPECT_EQ(AddToHistory(kAddressHistory, settings, text), c.added);
        EXPECT_EQ(HistoryEntries(settings, kAddressHistory), c.added ? QStringList{text} : QStringList{});
    }
}

// The newest text goes first, so the five additions leave Site/0 in entry 0 and Site/4 in entry 4.
// The repeats below match the first, the last and middle entries, and one has accented letters, so
// comparing case for ASCII alone is not enough.
TEST(SettingsHistory, TextEqualToAnyEntryIgnoringCaseIsNotAdded)
{
    SettingsFile settings{};
    for (const char* address :
         {"http://Site/4", "http://Site/3", "C:/Users/Émile/Ärger", "http://Site/1", "http://Site/0"})
        ASSERT_TRUE(AddToHistory(kAddressHistory, settings, QString::fromUtf8(address)));
    SettingsFile before;
    std::memcpy(&before, &settings, sizeof settings);

    for (const char* same : {"HTTP://SITE/0", "http://site/4", "c:/users/émile/ärger", "http://Site/1"}) {
        SCOPED_TRACE(same);
        EXPECT_FALSE(AddToHistory(kAddressHistory, settings, QString::fromUtf8(same)));
        // Comparing all bytes shows that a repeated text is not moved to the front either; the
        // order stays as it was.
        EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0);
    }
    // Differing in more than case is a new text.
    EXPECT_TRUE(AddToHistory(kAddressHistory, settings, QStringLiteral("http://Site/0/")));
}

// The 300-unit text moves down one slot with each short text added, so it has been in all five
// slots before the fifth short text pushes it out.
TEST(SettingsHistory, SixthTextDropsTheOldestAndLeavesCleanSlots)
{
    SettingsFile settings{};
    ASSERT_TRUE(AddToHistory(kFolderHistory, settings, QString(300, u'旧')));
    const QStringList texts{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c"), QStringLiteral("/d"),
                            QStringLiteral("/e")};
    for (const QString& text : texts)
        ASSERT_TRUE(AddToHistory(kFolderHistory, settings, text));

    EXPECT_EQ(HistoryEntries(settings, kFolderHistory),
              (QStringList{QStringLiteral("/e"), QStringLiteral("/d"), QStringLiteral("/c"), QStringLiteral("/b"),
                           QStringLiteral("/a")}));
    EXPECT_TRUE(HistoryEntries(settings, kAddressHistory).isEmpty());
    // Short texts over a long one leave zeros behind their terminators.
    for (int entry = 0; entry < kHistoryEntries; ++entry) {
        // The short texts are two units long, so everything from unit 2 on has to be zero. Without
        // clearing, pieces of the long text would remain in the slots and be saved to the file.
        for (int unit = 2; unit < kHistorySlot; ++unit)
            ASSERT_EQ(settings.szFolderHistory[entry][unit], 0) << "entry " << entry << " unit " << unit;
    }
}

TEST(SettingsHistory, OnlyKindsZeroAndOneHaveLists)
{
    SettingsFile settings{};
    EXPECT_TRUE(AddToHistory(kFolderHistory, settings, QStringLiteral("/pictures")));
    EXPECT_TRUE(AddToHistory(kAddressHistory, settings, QStringLiteral("/pictures"))); // lists are separate
    SettingsFile before;
    std::memcpy(&before, &settings, sizeof settings);
    // Kinds on both sides of the valid range must be refused before they are used as an index; the
    // comparison at the end shows that nothing in the struct was written.
    for (const int kind : {-1, 2, 24}) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(AddToHistory(kind, settings, QStringLiteral("/other")));
        EXPECT_TRUE(HistoryEntries(settings, kind).isEmpty());
    }
    EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0);
}

// Gives each test a folder with a valid old file and a different block to save over it. GoogleTest
// builds a new fixture object for every test, so a failed save in one does not affect another.
class SettingsSave : public testing::Test {
protected:
    void SetUp() override
    {
        m_old = Image().validParams().text(addressAt(0), QStringLiteral("http://old.example/")).bytes();
        m_box.write(QStringLiteral("soft.dat"), m_old);
        // m_new has no initializer, so its bytes are undefined until this. The full-disk test
        // later compares the whole block with the saved file.
        std::memset(&m_new, 0, sizeof m_new);
        SetSlotText(m_new.szAddressHistory[0], QStringLiteral("http://new.example/"));
    }
    QString path() const { return m_box.file(QStringLiteral("soft.dat")); }

    Sandbox m_box;
    QByteArray m_old;
    SettingsFile m_new;
};

// The save is cut off by a file size limit instead of a really full disk. The old file must stay
// complete, and no half-written file may be left beside it.
TEST_F(SettingsSave, FullDiskKeepsTheOldFile)
{
    {
        // 4096 bytes is less than the block, which reaches at least to folderAt(4) = 19008, so the
        // write fails partway. The inner braces end the limit before the second save, which has to
        // succeed.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(SaveSettings(m_new, path()));
    }
    EXPECT_EQ(m_box.read(QStringLiteral("soft.dat")), m_old);
    EXPECT_EQ(folderEntries(m_box.path()), QStringList{QStringLiteral("soft.dat")});

    ASSERT_TRUE(SaveSettings(m_new, path()));
    // The block is written exactly as it is in memory: m_new has zero threads for every site, and
    // saving does not repair them. That happens only on loading.
    EXPECT_EQ(m_box.read(QStringLiteral("soft.dat")),
              QByteArray(reinterpret_cast<const char*>(&m_new), kSettingsFileSize));
    EXPECT_EQ(folderEntries(m_box.path()), QStringList{QStringLiteral("soft.dat")});
}

TEST_F(SettingsSave, ReadOnlyFolderKeepsTheOldFile)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a folder's read-only attribute stops no write on Windows";
#else
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
#endif
    // The folder can still be entered and read, but no file can be created in it. soft.dat itself
    // keeps its permissions, so the failure expected next comes from the folder alone.
    ASSERT_TRUE(QFile::setPermissions(m_box.path(), QFile::ReadOwner | QFile::ExeOwner));
    EXPECT_FALSE(SaveSettings(m_new, path()));
    // Gives write permission back so that the folder's contents can be deleted again. The check
    // before it is an EXPECT and not an ASSERT, so this line runs even if that check fails.
    QFile::setPermissions(m_box.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(m_box.read(QStringLiteral("soft.dat")), m_old);
}

// Saving does not create parent folders; a caller has to make the folder first or handle the false
// result.
TEST_F(SettingsSave, MissingFolderFailsWithoutCreatingIt)
{
    const QString missing = m_box.file(QStringLiteral("gone/soft.dat"));
    EXPECT_FALSE(SaveSettings(m_new, missing));
    EXPECT_FALSE(QFileInfo::exists(m_box.file(QStringLiteral("gone"))));
}

} // namespace
} // namespace corvina
