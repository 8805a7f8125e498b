// The settings store: what it saves and when, the change listeners, and the
// typed values it hands out and takes back against the file's records.

#include "settings/settingsstore.h"

#include "support/qstringprinter.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace corvina {
namespace {

using test::Sandbox;

// The fixture ties one store to a settings file in a sandbox folder, so tests can compare what the
// store holds in memory with what has reached the disk.
class SettingsStoreTest : public ::testing::Test {
protected:
    // Loads the file from disk again on each call. A check on stored() therefore sees only what
    // was saved, while store.option() and store.downloadParams() answer from the store itself.
    SettingsFile stored() const
    {
        SettingsFile file;
        LoadSettings(file, store.path());
        return file;
    }

    // Must stay declared before store: members are initialised in declaration order, and the
    // initialiser of store calls box.file(). Destruction runs the other way, so the store goes
    // first.
    Sandbox box;
    SettingsStore store{box.file(QStringLiteral("soft.dat"))};
    std::vector<std::pair<SettingsChange, int>> changes;
};

TEST_F(SettingsStoreTest, SavesOnlyAtItsMoments)
{
    store.addListener([this](SettingsChange change, int site) { changes.emplace_back(change, site); });
    store.loadAndRewrite();
    ASSERT_EQ(box.read(QStringLiteral("soft.dat")).size(), kSettingsFileSize);
    const std::uint16_t flagsAtStart = stored().sites[kCurrentSite].wFlags;

    // A record update is not saved by itself; save() writes it.
    DownloadOptions download = store.downloadOptions(kCurrentSite);
    download.threads = 9;
    store.setDownloadOptions(kCurrentSite, download);
    NamingOptions naming = store.naming(kCurrentSite);
    naming.filePrefix = QStringLiteral("前缀");
    store.setNaming(kCurrentSite, naming);
    EXPECT_NE(stored().download[kCurrentSite].wThreads, 9);
    EXPECT_EQ(store.downloadOptions(kCurrentSite).threads, 9);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(stored().download[kCurrentSite].wThreads, 9);
    EXPECT_EQ(SlotText(stored().sites[kCurrentSite].szFilePrefix), QStringLiteral("前缀"));

    // An option toggle saves at once, both ways.
    const bool was = store.option(kCurrentSite, Option::ListOnly);
    EXPECT_EQ(store.toggleOption(kCurrentSite, Option::ListOnly), !was);
    EXPECT_EQ((stored().sites[kCurrentSite].wFlags & 0x0008) != 0, !was);
    EXPECT_EQ(store.toggleOption(kCurrentSite, Option::ListOnly), was);
    EXPECT_EQ(stored().sites[kCurrentSite].wFlags, flagsAtStart);

    // A history addition saves only when it added something.
    EXPECT_TRUE(store.addToHistory(kAddressHistory, QStringLiteral("http://a/")));
    EXPECT_FALSE(store.addToHistory(kAddressHistory, QStringLiteral("HTTP://A/")));
    EXPECT_EQ(HistoryEntries(stored(), kAddressHistory), QStringList{QStringLiteral("http://a/")});
    EXPECT_EQ(store.history(kAddressHistory), QStringList{QStringLiteral("http://a/")});

    const std::vector<std::pair<SettingsChange, int>> expected{
        {SettingsChange::Loaded, kCurrentSite},  {SettingsChange::Download, kCurrentSite},
        {SettingsChange::Naming, kCurrentSite},  {SettingsChange::Toggles, kCurrentSite},
        {SettingsChange::Toggles, kCurrentSite}, {SettingsChange::AddressHistory, kCurrentSite},
    };
    EXPECT_EQ(changes, expected);
}

TEST_F(SettingsStoreTest, RemovedListenerHearsNothingAndWritersMayRace)
{
    store.loadAndRewrite();
    int heard = 0;
    const int id = store.addListener([&](SettingsChange, int) { ++heard; });
    store.toggleOption(kCurrentSite, Option::FixOrder);
    store.removeListener(id);
    store.toggleOption(kCurrentSite, Option::FixOrder);
    EXPECT_EQ(heard, 1);

    // A run adding history entries while the UI thread toggles options: the
    // block stays whole (checked under ThreadSanitizer).
    std::thread run([this] {
        for (int i = 0; i < 50; ++i)
            store.addToHistory(kFolderHistory, QStringLiteral("/pics/%1").arg(i));
    });
    for (int i = 0; i < 50; ++i)
        store.toggleOption(kCurrentSite, Option::OpenFolder);
    run.join();
    EXPECT_EQ(store.option(kCurrentSite, Option::OpenFolder), (stored().sites[kCurrentSite].wFlags & 0x0010) != 0);
    EXPECT_EQ(HistoryEntries(stored(), kFolderHistory).front(), QStringLiteral("/pics/49"));
}

// The typed values read what the record holds, and are cut to what it can
// hold when they go back.
TEST_F(SettingsStoreTest, TypedValuesMatchTheRecords)
{
    SettingsFile file{};
    DownloadParams& params = file.download[kCurrentSite];
    params = {20, 800, 12, 45};
    SiteSettings& site = file.sites[kCurrentSite];
    SetSlotText(site.szFilePrefix, QStringLiteral("前?1_"));
    SetSlotText(site.szFileSuffix, QStringLiteral("_后"));
    SetSlotText(site.szReplaceFrom, QStringLiteral("a|b"));
    SetSlotText(site.szReplaceTo, QStringLiteral("x|y"));
    SetSlotText(site.szFolderPrefix, QStringLiteral("["));
    SetSlotText(site.szFolderSuffix, QStringLiteral("]"));
    site.wFlags = 0x0045;
    site.nNameSource = 2;
    site.nFolderName = 1;
    ASSERT_TRUE(SaveSettings(file, store.path()));
    store.loadAndRewrite();

    EXPECT_EQ(store.downloadOptions(kCurrentSite), (DownloadOptions{20, 800, 12, std::chrono::seconds(45)}));
    const NamingOptions naming = store.naming(kCurrentSite);
    EXPECT_EQ(naming.filePrefix, QStringLiteral("前?1_"));
    EXPECT_EQ(naming.fileSuffix, QStringLiteral("_后"));
    EXPECT_EQ(naming.replaceFrom, QStringLiteral("a|b"));
    EXPECT_EQ(naming.replaceTo, QStringLiteral("x|y"));
    EXPECT_EQ(naming.folderPrefix, QStringLiteral("["));
    EXPECT_EQ(naming.folderSuffix, QStringLiteral("]"));
    EXPECT_EQ(naming.nameSource, NameSource::Address);
    EXPECT_EQ(naming.folderNaming, FolderNaming::NoFolder);
    EXPECT_EQ(store.options(kCurrentSite), Option::FixFormats | Option::WriteNames | Option::SkipPrevious);
    // Another site's record is its own; a site number out of range means the current one.
    EXPECT_EQ(store.naming(3), NamingOptions{});
    EXPECT_EQ(store.naming(kSiteCount), naming);

    // Out of the record's range: numbers cut to 0..65535, texts to 39 units.
    const struct {
        int given;
        std::uint16_t stored;
    } numbers[] = {{-3, 0}, {0, 0}, {65535, 65535}, {70000, 65535}};
    for (const auto& c : numbers) {
        store.setDownloadOptions(kCurrentSite, {c.given, c.given, c.given, std::chrono::seconds(c.given)});
        const DownloadParams back = store.snapshot().download[kCurrentSite]; // unrepaired, as a save writes it
        EXPECT_EQ((std::vector<int>{back.wMinSizeK, back.wMaxSizeK, back.wThreads, back.wTimeout}),
                  std::vector<int>(4, c.stored))
            << c.given;
    }
    NamingOptions longer = naming;
    longer.folderSuffix = QString(50, QLatin1Char('z'));
    store.setNaming(kCurrentSite, longer);
    EXPECT_EQ(store.naming(kCurrentSite).folderSuffix, QString(39, QLatin1Char('z')));
}

// Giving back what was handed out leaves the file as it was, whatever it
// held: text behind a terminator, choices no value stands for, bits no
// option owns. A change rewrites only what it changes.
TEST_F(SettingsStoreTest, GivingValuesBackKeepsTheRecordsBytes)
{
    SettingsFile file{};
    SiteSettings& site = file.sites[kCurrentSite];
    SetSlotText(site.szFilePrefix, QStringLiteral("ab"));
    site.szFilePrefix[5] = u'x'; // left behind by an older, longer text
    site.nNameSource = 7;
    site.nFolderName = 9;
    site.wFlags = 0xFE01;
    ASSERT_TRUE(SaveSettings(file, store.path()));
    store.loadAndRewrite();
    const QByteArray before = box.read(QStringLiteral("soft.dat"));

    const NamingOptions naming = store.naming(kCurrentSite);
    EXPECT_EQ(naming.filePrefix, QStringLiteral("ab"));
    EXPECT_EQ(naming.nameSource, std::nullopt);
    EXPECT_EQ(naming.effectiveNameSource(), NameSource::Number);
    EXPECT_EQ(naming.folderNaming, std::nullopt);
    EXPECT_EQ(naming.effectiveFolderNaming(), FolderNaming::NoFolder);
    store.setNaming(kCurrentSite, naming);
    store.setOptions(kCurrentSite, store.options(kCurrentSite));
    store.setDownloadOptions(kCurrentSite, store.downloadOptions(kCurrentSite));
    ASSERT_TRUE(store.save());
    EXPECT_EQ(box.read(QStringLiteral("soft.dat")), before);

    // The option toggle keeps the bits no option owns.
    EXPECT_TRUE(store.toggleOption(kCurrentSite, Option::ListOnly));
    EXPECT_EQ(stored().sites[kCurrentSite].wFlags, 0xFE09);

    NamingOptions changed = naming;
    changed.fileSuffix = QStringLiteral("_s");
    changed.nameSource = NameSource::Address;
    store.setNaming(kCurrentSite, changed);
    ASSERT_TRUE(store.save());
    const SiteSettings after = stored().sites[kCurrentSite];
    EXPECT_EQ(after.szFilePrefix[5], u'x');
    EXPECT_EQ(SlotText(after.szFileSuffix), QStringLiteral("_s"));
    EXPECT_EQ(after.nNameSource, 2);
    EXPECT_EQ(after.nFolderName, 9);

    // No choice given where the record held one: none of the values (255).
    changed.nameSource = std::nullopt;
    store.setNaming(kCurrentSite, changed);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(stored().sites[kCurrentSite].nNameSource, 0xFF);
}

} // namespace
} // namespace corvina
