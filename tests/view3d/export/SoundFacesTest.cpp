#include "export/Tessellation.h"

#include <gtest/gtest.h>

#include <limits>

namespace Yx {
namespace {

using Point = Vec3d<double>;

TEST(SoundFaces, AreThoseWithAWidthAndEveryCornerInAPlaceOfItsOwn)
{
    const Point far(500000, 5400000, 300);
    const struct {
        std::vector<Point> corners;
        bool sound;
        const char* what;
    } cases[]{
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true, "a triangle"},
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true, "a quad"},
        {{far, far + Point(0.01, 0, 0), far + Point(0, 0.01, 0)}, true, "a centimetre, far from the origin"},
        {{{0, 0, 0}, {1000, 0, 0}, {500, 0.001, 0}}, true, "a kilometre long and a millimetre wide"},
        {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, "corners on a line"},
        {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, false, "a corner twice"},
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false, "a quad with a corner twice, which still has an area"},
        {{{1e30, 1e30, 1e30}, {0, 0, 0}, {1, 0, 0}}, false, "a sliver"},
        {{{0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<double>::infinity(), 0}}, false, "a corner at infinity"},
        {{{0, 0, 0}, {1, 0, 0}}, false, "two corners"},
    };
    for (const auto& [corners, sound, what] : cases)
        EXPECT_EQ(isSoundFace(corners), sound) << what;
}

} // namespace
} // namespace Yx
