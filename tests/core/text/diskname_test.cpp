#include "text/diskname.h"

#include <gtest/gtest.h>

namespace corvina {
namespace {

using namespace Qt::StringLiterals;

// Pairs a case-insensitive disk (NTFS, exFAT) takes for one name, and pairs
// it keeps apart.
TEST(DiskNameKey, GivesOneKeyToNamesADiskTakesForOne)
{
    const struct {
        QString a;
        QString b;
        bool same;
    } cases[] = {
        {u"Trip"_s, u"trip"_s, true},
        {u"TRIP"_s, u"tRiP"_s, true},
        {u"Photos (1)"_s, u"PHOTOS (1)"_s, true},
        {u"Ärger"_s, u"äRGER"_s, true},
        {u"ΣΟΦΙΑ"_s, u"σοφια"_s, true},
        {u"σοφιας"_s, u"ΣΟΦΙΑΣ"_s, true},  // final sigma
        {u"Straße"_s, u"STRASSE"_s, true}, // full folding: one letter, two
        {u"ẞ"_s, u"ss"_s, true},
        {u"ﬁle"_s, u"FILE"_s, true},
        {u"\u212A"_s, u"k"_s, true},     // Kelvin sign
        {u"\u017Fun"_s, u"SUN"_s, true}, // long s
        {u"Ǆ"_s, u"ǆ"_s, true},
        {u"ıi"_s, u"II"_s, true}, // dotless i upper-cases to I on a disk's table
        {u"旅行"_s, u"旅行"_s, true},
        // Apart.
        {u"trip"_s, u"trip (1)"_s, false},
        {u"trip"_s, u"trip "_s, false},
        {u"旅行"_s, u"旅游"_s, false},
        {u"a"_s, u"á"_s, false},
        {QString(), u"x"_s, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SameDiskName(c.a, c.b), c.same) << qPrintable(c.a) << " / " << qPrintable(c.b);
        EXPECT_EQ(DiskNameKey(c.a) == DiskNameKey(c.b), c.same) << qPrintable(c.a) << " / " << qPrintable(c.b);
    }
}

} // namespace
} // namespace corvina
