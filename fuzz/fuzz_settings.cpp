// The settings file: any bytes load (repaired), and what was loaded saves
// and loads back byte for byte.

#include "fuzzsupport.h"
#include "settings/settingsfile.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    fuzz::Quiet();
    const QString input = fuzz::WriteScratchFile(
        QStringLiteral("in.dat"), QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QString first = fuzz::ScratchFolder() + QStringLiteral("first.dat");
    const QString second = fuzz::ScratchFolder() + QStringLiteral("second.dat");

    auto loaded = std::make_unique<SettingsFile>();
    // The load must succeed on any bytes, even none.
    FUZZ_CHECK(LoadSettings(*loaded, input));
    // The repaired settings may differ from the input, so the round trip is judged from loaded,
    // never against in.dat.
    FUZZ_CHECK(SaveSettings(*loaded, first));
    auto reloaded = std::make_unique<SettingsFile>();
    FUZZ_CHECK(LoadSettings(*reloaded, first));
    // This compares the whole object, so bytes behind the end of a slot's text must survive the
    // file as well.
    FUZZ_CHECK(std::memcmp(loaded.get(), reloaded.get(), sizeof(SettingsFile)) == 0);
    FUZZ_CHECK(SaveSettings(*reloaded, second));
    // Equal objects must also give equal files, and the size stays fixed however short or long the
    // input was.
    const QByteArray firstBytes = fuzz::ReadFile(first);
    FUZZ_CHECK(firstBytes.size() == kSettingsFileSize);
    FUZZ_CHECK(firstBytes == fuzz::ReadFile(second));
    (void)HistoryEntries(*loaded, 0);
    (void)HistoryEntries(*loaded, 1);
    return 0;
}
