// The program's own settings in Services: one store that the window, the
// runs and the CLI read, so a change made in the window reaches the next
// run at once (a watch run started afterwards reads the duplicates choice
// of the moment, not the one of the program's start).

#include "net/cookiejar.h"
#include "settings/programsettings.h"
#include "state/services.h"
#include "support/sandbox.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace corvina {
namespace {

using test::Sandbox;

TEST(ServicesProgramSettings, AChangeHoldsAtOnceIsWrittenAndTold)
{
    Sandbox box;
    CookieJar cookies;
    Services services(box.path(), cookies);
    EXPECT_EQ(services.programSettings().duplicates(), DuplicateMode::Save);

    std::vector<DuplicateMode> told;
    const int listener =
        services.addProgramSettingsListener([&](const ProgramSettings& now) { told.push_back(now.duplicates()); });
    // A person edits the file while the program runs: the change keeps it.
    box.write(QString::fromUtf16(kProgramSettingsName), "[download]\nBusyRetries=2\n");
    ASSERT_TRUE(services.updateProgramSettings([](ProgramSettings& s) { s.setDuplicates(DuplicateMode::Link); }));

    EXPECT_EQ(services.programSettings().duplicates(), DuplicateMode::Link);
    EXPECT_EQ(services.retryRules().busyRetries, 2);
    const ProgramSettings onDisk = ProgramSettings::load(box.path());
    EXPECT_EQ(onDisk.duplicates(), DuplicateMode::Link);
    EXPECT_EQ(onDisk.busyRetries(), 2);
    EXPECT_EQ(told, std::vector<DuplicateMode>{DuplicateMode::Link});

    // A listener that went is told no more; the others still are.
    std::vector<bool> missing;
    services.addProgramSettingsListener([&](const ProgramSettings& now) { missing.push_back(now.missingOnly()); });
    services.removeProgramSettingsListener(listener);
    ASSERT_TRUE(services.updateProgramSettings([](ProgramSettings& s) { s.setMissingOnly(true); }));
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(missing, std::vector<bool>{true});
    EXPECT_TRUE(services.programSettings().missingOnly());
}

TEST(ServicesProgramSettings, AFileThatCannotBeWrittenStillChangesThisProgram)
{
    Sandbox box;
    CookieJar cookies;
    Services services(box.path(), cookies);
    // A folder where the file would be: it cannot be written.
    ASSERT_TRUE(QDir().mkpath(box.file(QString::fromUtf16(kProgramSettingsName))));
    EXPECT_FALSE(services.updateProgramSettings([](ProgramSettings& s) { s.setDuplicates(DuplicateMode::Skip); }));
    EXPECT_EQ(services.programSettings().duplicates(), DuplicateMode::Skip);
}

} // namespace
} // namespace corvina
