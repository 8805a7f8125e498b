/*
 * Runs LeadingInteger over a table of texts, one parameterized test per row, and compares the int
 * it returns. Each row passes through QString::fromUtf16 on its way to the call, and PrintTo uses
 * the same conversion when GoogleTest describes the case.
 */
#include "text/leadingnumber.h"

#include "support/qstringprinter.h"

#include <gtest/gtest.h>

#include <ostream>

namespace corvina {
namespace {

struct NumberCase {
    // Zero-terminated, because fromUtf16 gets no length; a row therefore cannot hold text with a
    // zero inside.
    const char16_t* text;
    int value;
};

// Test names show the text read, not the bytes of the case.
void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << '"' << QString::fromUtf16(c.text).toStdString() << "\" -> " << c.value;
}

class LeadingIntegerTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LeadingIntegerTest, ReadsLikeAtoi)
{
    const NumberCase& c = GetParam();
    EXPECT_EQ(LeadingInteger(QString::fromUtf16(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
}

// A number outside the int range gives 0, not the nearest limit: 2147483647 is read, 2147483648 is
// not. The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
// int.
INSTANTIATE_TEST_SUITE_P(Cases, LeadingIntegerTest,
                         ::testing::Values(NumberCase{u"15", 15}, NumberCase{u"0", 0}, NumberCase{u"", 0},
                                           NumberCase{u"abc", 0}, NumberCase{u"-", 0}, NumberCase{u"  \t42", 42},
                                           NumberCase{u"12abc", 12}, NumberCase{u"12 34", 12}, NumberCase{u"-1", -1},
                                           NumberCase{u" -30x", -30}, NumberCase{u"+7", 7}, NumberCase{u"--1", 0},
                                           NumberCase{u"- 1", 0}, NumberCase{u"a12", 0}, NumberCase{u"0012", 12},
                                           NumberCase{u"65536", 65536}, NumberCase{u"2147483647", 2147483647},
                                           NumberCase{u"-2147483648", -2147483647 - 1}, NumberCase{u"2147483648", 0},
                                           NumberCase{u"-2147483649", 0}, NumberCase{u"99999999999999999999", 0},
                                           // Full-width digits are not decimal digits here.
                                           NumberCase{u"１２", 0}));

} // namespace
} // namespace corvina
