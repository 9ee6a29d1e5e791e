// How many decimals show a length or an angle.

#include "model/LengthConverter.h"

#include <gtest/gtest.h>

#include <numbers>

namespace Yx {
namespace {

TEST(Units, DecimalsShowTheStepExactly)
{
    const LengthConverterOnUsage metres(LengthUsage::Unconverted);
    EXPECT_EQ(metres.getRelevantDecimals(1, 3), 0);
    EXPECT_EQ(metres.getRelevantDecimals(0.5, 3), 1);
    EXPECT_EQ(metres.getRelevantDecimals(0.125, 3), 3);
    // 0.0625 would need four decimals; the second argument caps them at 3.
    EXPECT_EQ(metres.getRelevantDecimals(0.0625, 3), 3);
    EXPECT_EQ(metres(2.5), 2.5);

    const AngleConverterOnUsage degrees(LengthUsage::Main);
    EXPECT_DOUBLE_EQ(degrees(std::numbers::pi / 6), 30);
    // The step is given in radians and converted before its decimals are counted: pi / 6 is 30
    // degrees, a whole number.
    EXPECT_EQ(degrees.getRelevantDecimals(std::numbers::pi / 6, 3), 0);
    // This is pi / 5, or 36 degrees. A tiny remainder from the conversion must not count as
    // decimals.
    EXPECT_EQ(degrees.getRelevantDecimals(0.6283185307179586, 3), 0);
}

// The places where users read these figures are a table with the dialogs.
TEST(Units, TheFigurePrintersShowAFigureThatRoundsToZeroWithoutItsSign)
{
    const LengthConverterOnUsage metres(LengthUsage::Unconverted);
    const AngleConverterOnUsage degrees(LengthUsage::Main);
    struct Row {
        const char* where;
        String shown, expected;
    };
    // The sign depends on the rounded figure, not on the value: -0.00001 to 4 places is all zeros
    // and loses it, while -0.00005 becomes -0.0001 and keeps it. Angles are judged after
    // conversion, so -1e-9 rad, about -0.00000006 degrees, shows as 0.00.
    const Row rows[] = {
        {"figure, a tiny negative", String::figure(-0.00001, 4), "0.0000"},
        {"figure, negative zero", String::figure(-0.0, 2), "0.00"},
        {"figure, no places", String::figure(-0.4, 0), "0"},
        {"figure, a negative that shows", String::figure(-0.00005, 4), "-0.0001"},
        {"figure, a negative whole", String::figure(-1, 4), "-1.0000"},
        {"figure, a positive", String::figure(2.5, 1), "2.5"},
        {"length", metres.format(-0.0004, 3), "0.000"},
        {"length that shows", metres.format(-0.004, 3), "-0.004"},
        {"angle", degrees.format(-1e-9, 2), "0.00"},
        {"angle that shows", degrees.format(-std::numbers::pi, 1), "-180.0"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.shown.utf8(), row.expected.utf8()) << row.where;
}

} // namespace
} // namespace Yx
