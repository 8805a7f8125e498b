// The settings store: what it saves and when, and the change listeners.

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
    // Registered before loadAndRewrite(), otherwise the Loaded entry that opens the expected list
    // would be missed.
    store.addListener([this](SettingsChange change, int site) { changes.emplace_back(change, site); });
    store.loadAndRewrite();
    ASSERT_EQ(box.read(QStringLiteral("soft.dat")).size(), kSettingsFileSize);
    const std::uint16_t flagsAtStart = stored().sites[kCurrentSite].wFlags;

    // A record update is not saved by itself; save() writes it.
    store.updateDownloadParams(kCurrentSite, [](DownloadParams& p) { p.wThreads = 9; });
    store.updateSite(kCurrentSite, [](SiteSettings& s) { SetSlotText(s.szFilePrefix, QStringLiteral("前缀")); });
    // The file still has its old value while the store already answers 9, which shows that the
    // update reached memory only.
    EXPECT_NE(stored().download[kCurrentSite].wThreads, 9);
    EXPECT_EQ(store.downloadParams(kCurrentSite).wThreads, 9);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(stored().download[kCurrentSite].wThreads, 9);
    EXPECT_EQ(SlotText(stored().sites[kCurrentSite].szFilePrefix), QStringLiteral("前缀"));

    // An option toggle saves at once, both ways.
    const bool was = store.option(kCurrentSite, kOptListOnly);
    EXPECT_EQ(store.toggleOption(kCurrentSite, kOptListOnly), !was);
    EXPECT_EQ((stored().sites[kCurrentSite].wFlags & kOptListOnly) != 0, !was);
    EXPECT_EQ(store.toggleOption(kCurrentSite, kOptListOnly), was);
    EXPECT_EQ(stored().sites[kCurrentSite].wFlags, flagsAtStart);

    // A history addition saves only when it added something.
    EXPECT_TRUE(store.addToHistory(kAddressHistory, QStringLiteral("http://a/")));
    // Differs from the first address only in case, so it counts as a duplicate: the call returns
    // false, the first spelling stays and no change is reported.
    EXPECT_FALSE(store.addToHistory(kAddressHistory, QStringLiteral("HTTP://A/")));
    EXPECT_EQ(HistoryEntries(stored(), kAddressHistory), QStringList{QStringLiteral("http://a/")});
    EXPECT_EQ(store.history(kAddressHistory), QStringList{QStringLiteral("http://a/")});

    // One load, two record updates, two toggles and one history addition make six entries. The
    // explicit save() and the refused duplicate add none.
    const std::vector<std::pair<SettingsChange, int>> expected{
        {SettingsChange::Loaded, kCurrentSite},       {SettingsChange::DownloadParams, kCurrentSite},
        {SettingsChange::SiteSettings, kCurrentSite}, {SettingsChange::Options, kCurrentSite},
        {SettingsChange::Options, kCurrentSite},      {SettingsChange::AddressHistory, kCurrentSite},
    };
    EXPECT_EQ(changes, expected);
}

TEST_F(SettingsStoreTest, RemovedListenerHearsNothingAndWritersMayRace)
{
    store.loadAndRewrite();
    int heard = 0;
    const int id = store.addListener([&](SettingsChange, int) { ++heard; });
    store.toggleOption(kCurrentSite, kOptFixOrder);
    // The listener holds a reference to the local heard, so it is removed before the second thread
    // starts making changes.
    store.removeListener(id);
    store.toggleOption(kCurrentSite, kOptFixOrder);
    EXPECT_EQ(heard, 1);

    // A run adding history entries while the UI thread toggles options: the
    // block stays whole (checked under ThreadSanitizer).
    std::thread run([this] {
        for (int i = 0; i < 50; ++i)
            store.addToHistory(kFolderHistory, QStringLiteral("/pics/%1").arg(i));
    });
    for (int i = 0; i < 50; ++i)
        store.toggleOption(kCurrentSite, kOptOpenFolder);
    // Joining first makes the last addition, i = 49, certain to be in the file before the checks;
    // the newest entry stands at the front.
    run.join();
    EXPECT_EQ(store.option(kCurrentSite, kOptOpenFolder), (stored().sites[kCurrentSite].wFlags & kOptOpenFolder) != 0);
    EXPECT_EQ(HistoryEntries(stored(), kFolderHistory).front(), QStringLiteral("/pics/49"));
}

} // namespace
} // namespace corvina
