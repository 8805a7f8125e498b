// The INI reader on any file: UTF-16, UTF-8 or GBK, any line shapes.

#include "fuzzsupport.h"
#include "settings/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    fuzz::Quiet();
    const QString path = fuzz::WriteScratchFile(
        QStringLiteral("fuzz.ini"), QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const IniFile ini(path);
    // Holds for empty input too: WriteScratchFile() creates the file or aborts.
    FUZZ_CHECK(ini.exists());
    // Nine pairs of Chinese and ASCII names are read as text and as a number. The results are
    // dropped, since the input may hold any value or none.
    for (const QString& section : {QStringLiteral("网易相册"), QStringLiteral("a"), QStringLiteral("其他")}) {
        for (const QString& key : {QStringLiteral("主站"), QStringLiteral("k"), QStringLiteral("n")}) {
            const QString value = ini.GetString(section, key, QStringLiteral("default"));
            (void)value;
            (void)ini.GetInt(section, key, 7);
        }
    }
    return 0;
}
