// The axes that a plane draws its grid along when it was given none.

#include "model/Shapes.h"

#include <gtest/gtest.h>

namespace Yx {
namespace {

TEST(Planes, DefaultAxesAreLevelAndUp)
{
    const auto plane = make<Plane>();
    auto [first, second] = plane->calcDefaultAxes();
    EXPECT_EQ(first, Vec3d<double>(1, 0, 0));
    EXPECT_EQ(second, Vec3d<double>(0, 1, 0));
    plane->set(Plane::Normal, {0, -2, 0});
    std::tie(first, second) = plane->calcDefaultAxes();
    EXPECT_EQ(first, Vec3d<double>(1, 0, 0));
    EXPECT_EQ(second, Vec3d<double>(0, 0, 1));
}

} // namespace
} // namespace Yx
