// File name cleaning: whatever a page sends, a cleaned name is never "." or
// "..", holds no separator and no control character, and with the fallback
// on it is one plain, non-empty name; fitting it to 255 bytes keeps that.

#include "fuzzsupport.h"
#include "text/pathguard.h"
#include "text/safefilename.h"
#include "text/terminaltext.h"

namespace {

bool HasControl(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace corvina;
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);
    // Decoded text, or raw UTF-16 units (lone surrogates included).
    QString input =
        (mode & 4) ? QString(reinterpret_cast<const QChar*>(bytes), length / 2) : QString::fromUtf8(bytes, length);
    const bool fallback = mode & 1;
    const std::uint32_t index = (mode & 2) ? kNoNameIndex : mode >> 3;

    QString name = input;
    MakeSafeFileName(name, index, fallback);
    FUZZ_CHECK(name != QStringLiteral(".") && name != QStringLiteral(".."));
    FUZZ_CHECK(!name.contains(u'/') && !name.contains(u'\\'));
    FUZZ_CHECK(!HasControl(name));
    FUZZ_CHECK(!name.startsWith(u'.') && !name.endsWith(u'.'));
    if (fallback)
        FUZZ_CHECK(IsPlainName(name));

    const QString fitted = FitFileName(name);
    FUZZ_CHECK(NameLength(fitted) <= kMaxNameLength);
    if (!name.isEmpty())
        FUZZ_CHECK(IsPlainName(fitted));

    const QString shown = EscapeForTerminal(input);
    FUZZ_CHECK(!HasControl(shown));
    return 0;
}
