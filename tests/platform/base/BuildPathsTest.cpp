#include <gtest/gtest.h>

#include <source_location>
#include <string_view>

namespace {

// The compiler cache is shared between checkouts of the project, so an object may have been compiled in another one.
// A failure's message must still name the file of the checkout that runs it: the objects hold paths within the
// project, which every checkout reads alike.
TEST(BuildPaths, AFailureNamesItsFileWithinTheProject)
{
    EXPECT_EQ(std::string_view(__FILE__), "tests/platform/base/BuildPathsTest.cpp");
    EXPECT_EQ(std::string_view(std::source_location::current().file_name()), "tests/platform/base/BuildPathsTest.cpp");
}

} // namespace
