/*
 * Checks how program settings are read from and written to an ini file in a folder. A test writes
 * ini text into a Sandbox folder, loads the settings from that folder and compares the getters
 * with the expected values. The round-trip tests go the other way: setters fill an object, save
 * writes it, and a second load must give the same values. A value that is missing, malformed or
 * out of range costs only its own key, which takes its default.
 */
#include "settings/programsettings.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

using std::chrono::seconds;
using test::Sandbox;

// The tests write to the very name that load looks for. fromUtf16 is called without a length, so
// the constant has to end with a zero unit.
const QString kIniName = QString::fromUtf16(kProgramSettingsName);

// The fallback rows in the tests below expect the same numbers (5, 300 and 3), so a changed
// default has to be changed there too.
TEST(ProgramSettingsTest, MissingFileGivesTheDefaults)
{
    Sandbox box;
    const ProgramSettings s = ProgramSettings::load(box.path());
    EXPECT_EQ(s.busyRetries(), 5);
    EXPECT_EQ(s.longestWait(), seconds(300));
    EXPECT_EQ(s.passingRetries(), 3);
    EXPECT_FALSE(s.missingOnly());
    EXPECT_EQ(s.duplicates(), DuplicateMode::Save);
}

// The word is matched without regard to case or surrounding blanks, so " LINK " gives Link. An
// unknown word such as "hardlink" and an empty value both give Save.
TEST(ProgramSettingsTest, DuplicatesIsOneOfThreeWordsElseSave)
{
    const std::pair<const char*, DuplicateMode> cases[] = {
        {"[download]\nDuplicates=skip\n", DuplicateMode::Skip},
        {"[download]\nDuplicates= LINK \n", DuplicateMode::Link},
        {"[download]\nDuplicates=save\n", DuplicateMode::Save},
        {"[download]\nDuplicates=hardlink\n", DuplicateMode::Save},
        {"[download]\nDuplicates=\n", DuplicateMode::Save},
    };
    // A new Sandbox for each row keeps the ini file of the previous row out of the next load.
    for (const auto& [text, mode] : cases) {
        Sandbox box;
        box.write(kIniName, QByteArray(text));
        EXPECT_EQ(ProgramSettings::load(box.path()).duplicates(), mode) << text;
    }
    Sandbox box;
    ProgramSettings s;
    // Link is not the fallback, so a save that lost the key would show up here as Save.
    s.setDuplicates(DuplicateMode::Link);
    ASSERT_TRUE(s.save(box.path()));
    EXPECT_EQ(ProgramSettings::load(box.path()).duplicates(), DuplicateMode::Link);
}

// The word for NewPictures is "New", again with case and blanks ignored. The last row writes an
// existing but empty file, which counts like an unknown word and gives Both.
TEST(ProgramSettingsTest, WatchNotifyIsOneOfFourWordsElseBoth)
{
    const std::pair<const char*, NotifyWhen> cases[] = {
        {"[watch]\nNotify=off\n", NotifyWhen::Off},           {"[watch]\nNotify= New \n", NotifyWhen::NewPictures},
        {"[watch]\nNotify=problems\n", NotifyWhen::Problems}, {"[watch]\nNotify=both\n", NotifyWhen::Both},
        {"[watch]\nNotify=never\n", NotifyWhen::Both},        {"", NotifyWhen::Both},
    };
    for (const auto& [text, when] : cases) {
        Sandbox box;
        box.write(kIniName, QByteArray(text));
        EXPECT_EQ(ProgramSettings::load(box.path()).watchNotify(), when) << text;
    }
    Sandbox box;
    ProgramSettings s;
    s.setWatchNotify(NotifyWhen::Problems);
    ASSERT_TRUE(s.save(box.path()));
    EXPECT_EQ(ProgramSettings::load(box.path()).watchNotify(), NotifyWhen::Problems);
}

// Only "1" turns the option on. Other numbers and words, here "2" and "yes", read as off.
TEST(ProgramSettingsTest, MissingOnlyIsZeroOrOne)
{
    const std::pair<const char*, bool> cases[] = {{"[download]\nMissingOnly=1\n", true},
                                                  {"[download]\nMissingOnly=0\n", false},
                                                  {"[download]\nMissingOnly=2\n", false},
                                                  {"[download]\nMissingOnly=yes\n", false}};
    for (const auto& [text, on] : cases) {
        Sandbox box;
        box.write(kIniName, QByteArray(text));
        EXPECT_EQ(ProgramSettings::load(box.path()).missingOnly(), on) << text;
    }
    Sandbox box;
    ProgramSettings s;
    s.setMissingOnly(true);
    ASSERT_TRUE(s.save(box.path()));
    EXPECT_TRUE(ProgramSettings::load(box.path()).missingOnly());
}

TEST(ProgramSettingsTest, ReadsValuesAndFallsBackPerKey)
{
    struct Case {
        const char* text;
        int retries;
        qint64 wait;
        int passing;
    };
    // The accepted ranges are 0 to 100 retries, 0 to 86400 seconds and 0 to 10 passing retries,
    // ends included, so 100 stays and 101 gives 5. Zero is a value of its own, not a request for
    // the default. Blanks around the number and leading zeros are accepted ("0007" is 7), a number
    // too large for 64 bits falls back, and keys under another section are not read.
    const Case cases[] = {
        {"[download]\nBusyRetries=2\nLongestWaitSeconds=30\nPassingRetries=1\n", 2, 30, 1},
        {"[download]\nBusyRetries=0\nLongestWaitSeconds=0\nPassingRetries=0\n", 0, 0, 0},
        {"[download]\nBusyRetries = 7 \nPassingRetries=0007\n", 7, 300, 7},
        {"[download]\nBusyRetries=many\nLongestWaitSeconds=-1\nPassingRetries=-1\n", 5, 300, 3},
        {"[download]\nBusyRetries=101\nLongestWaitSeconds=86401\nPassingRetries=11\n", 5, 300, 3},
        {"[download]\nBusyRetries=100\nLongestWaitSeconds=86400\nPassingRetries=10\n", 100, 86400, 10},
        {"[download]\nLongestWaitSeconds=99999999999999999999999\n", 5, 300, 3},
        {"[other]\nBusyRetries=3\n", 5, 300, 3},
        {"\xff\xfe garbage without sections", 5, 300, 3},
    };
    for (const Case& c : cases) {
        Sandbox box;
        box.write(kIniName, QByteArray(c.text));
        const ProgramSettings s = ProgramSettings::load(box.path());
        EXPECT_EQ(s.busyRetries(), c.retries) << c.text;
        EXPECT_EQ(s.longestWait(), seconds(c.wait)) << c.text;
        EXPECT_EQ(s.passingRetries(), c.passing) << c.text;
    }
}

TEST(ProgramSettingsTest, SaveWritesValuesBackAndKeepsOtherKeys)
{
    Sandbox box;
    // A key that the settings do not know must survive the save, so the file is updated and not
    // replaced by the known keys alone.
    box.write(kIniName, QByteArray("[other]\nKept=yes\n"));
    ProgramSettings s;
    s.setBusyRetries(9);
    s.setLongestWait(seconds(42));
    s.setPassingRetries(0);
    ASSERT_TRUE(s.save(box.path().chopped(1))); // without the trailing separator too

    const ProgramSettings loaded = ProgramSettings::load(box.path());
    EXPECT_EQ(loaded.busyRetries(), 9);
    EXPECT_EQ(loaded.longestWait(), seconds(42));
    EXPECT_EQ(loaded.passingRetries(), 0);
    EXPECT_TRUE(box.read(kIniName).contains("Kept=yes"));

    // Out-of-range values given to the setters become the defaults.
    s.setBusyRetries(-1);
    // The setter does not clamp: 90000 is above 86400 and gives 300, not 86400. The earlier 42 is
    // not kept either.
    s.setLongestWait(seconds(90000));
    s.setPassingRetries(11);
    EXPECT_EQ(s.passingRetries(), 3);
    EXPECT_EQ(s.busyRetries(), 5);
    EXPECT_EQ(s.longestWait(), seconds(300));
}

} // namespace
} // namespace corvina
