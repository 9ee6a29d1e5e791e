// A colour's text and what counts as no colour.

#include "model/Color.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

TEST(Color, ItsTextRoundTripsAndWhatIsNoColourIsNotValid)
{
    Color color(255, 127, 0);
    Color read;
    EXPECT_TRUE(read.setFromString(color.string()));
    EXPECT_EQ(read.string(), "255, 127, 0");
    EXPECT_EQ(read.vec3df(), Vec3f(1, 127 / 255.0f, 0));
    for (const char* text : {"300, 0, 0", "1, 2", "blue", "1, 2, 3, 4", ""})
        EXPECT_FALSE(read.setFromString(text)) << text;
    read.setFromString("510, -255, 0");
    EXPECT_EQ(read.vec3df(), Vec3f(2, -1, 0));
}

} // namespace
} // namespace Yx
