#include "view3d/pointcloud/kernels/PlacedDepth.h"

#include <gtest/gtest.h>

using namespace Yx3d;

namespace {

/// The part of a 100 x 80 view from (40, 20) to (80, 80), which touches the view's bottom edge only. Every pixel of it
/// has a sample at a depth of 2, but those given, which have one at 5.
struct PlacedPart {
    static constexpr Rect Part{40, 20, 80, 80};

    explicit PlacedPart(std::initializer_list<Vec2i> farther = {})
    {
        placed.reset(Part, {100, 80});
        for (int y = Part.top; y < Part.bottom; ++y)
            for (int x = Part.left; x < Part.right; ++x)
                placed.place({x, y}, std::ranges::find(farther, Vec2i{x, y}) != farther.end() ? 5 : 2);
    }

    PlacedDepth placed;
};

TEST(PlacedDepth, HidesOnlyWhatLiesBehindEveryPixelOfItsAreaWithinThePart)
{
    // Small areas are tested by pixels, large ones by blocks.
    const Rect small{50, 30, 55, 34}, large{44, 24, 76, 76};
    for (const Rect& area : {small, large}) {
        SCOPED_TRACE(area.width());
        EXPECT_TRUE(PlacedPart().placed.hides(area, 3));
        EXPECT_FALSE(PlacedPart().placed.hides(area, 2)) << "not nearer";
        EXPECT_FALSE(PlacedPart({{area.right - 1, area.bottom - 1}}).placed.hides(area, 3)) << "one pixel farther";
        EXPECT_TRUE(PlacedPart({{area.right, area.bottom}}).placed.hides(area, 3)) << "a farther pixel beside it";

        PlacedDepth empty;
        empty.reset(PlacedPart::Part, {100, 80});
        EXPECT_FALSE(empty.hides(area, 3));
    }
}

TEST(PlacedDepth, AnAreaOverThePartsEdgeOrOnTheViewsOutermostPixelsIsNotHidden)
{
    const PlacedPart part;
    // What the other tasks place beside the part is not known here.
    for (const Rect& area : {Rect{39, 30, 45, 34}, Rect{50, 19, 55, 25}, Rect{75, 50, 81, 55}, Rect{30, 30, 75, 75}})
        EXPECT_FALSE(part.placed.hides(area, 3)) << area.left << ", " << area.top;
    // The raster may drop a sample there, whose centre can lie beyond the view's edge.
    EXPECT_TRUE(part.placed.hides({50, 75, 55, 79}, 3));
    EXPECT_FALSE(part.placed.hides({50, 75, 55, 80}, 3));
    EXPECT_FALSE(part.placed.hides({41, 40, 79, 200}, 3));
}

} // namespace
