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
    EXPECT_EQ(metres.getRelevantDecimals(0.0625, 3), 3);
    EXPECT_EQ(metres(2.5), 2.5);

    const AngleConverterOnUsage degrees(LengthUsage::Main);
    EXPECT_DOUBLE_EQ(degrees(std::numbers::pi / 6), 30);
    EXPECT_EQ(degrees.getRelevantDecimals(std::numbers::pi / 6, 3), 0);
    EXPECT_EQ(degrees.getRelevantDecimals(0.6283185307179586, 3), 0);
}

} // namespace
} // namespace Yx
