/*
 * Loads the overlay pictures by resource name and checks size and transparency, then lays the
 * cube's hover pictures side by side to prove that no pixel belongs to two of them.
 */
#include "storage/ImageIO.h"
#include "view3d/Yx3d.h"

#include <gtest/gtest.h>

namespace Yx3d {
namespace {

TEST(Pictures, AllHaveTheirSizeAndTransparentCorners)
{
    std::map<std::string, Vec2i> expected{{"ID_ROLL_SENSIBAR", {136, 524}}, {"ID_ROLL_CENTER", {201, 201}}};
    const auto addIcons = [&](std::vector<std::string> icons, std::vector<std::string> states) {
        for (const auto& icon : icons)
            for (const auto& state : states)
                expected["ID_OVERLAY_" + icon + "_" + state] = {24, 24};
    };
    addIcons({"CUBE_TOP", "CUBE_LEFT", "CUBE_RIGHT", "CUBE_FRONT", "CUBE_BACK"}, {"ACTIVATED", "DEACTIVATED", "HOVER"});
    addIcons({"GRID", "LOCK"}, {"ACTIVATED", "DEACTIVATED", "ACTIVATED_OFF", "DEACTIVATED_OFF"});
    addIcons({"ZOOM_ALL"}, {"ACTIVATED", "DEACTIVATED"});

    for (const auto& [name, size] : expected) {
        const auto image = Yx::ImageIO::loadImageFromResource(name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->getSize(), size) << name;
        EXPECT_EQ(image->getColor(0, 0).a, 0) << name;
        // Square pictures must also show something in the middle, at (12, 12) for a 24 by 24 icon;
        // the oblong one is exempt.
        EXPECT_TRUE(size.x != size.y || image->getColor(size.x / 2, size.y / 2).a > 0) << name;
    }
}

TEST(Pictures, NoClickHitsTwoSidesOfTheCube)
{
    const std::map<std::string, Vec2i> sides{
        {"TOP", {29, 29}}, {"LEFT", {5, 35}}, {"RIGHT", {53, 23}}, {"FRONT", {15, 9}}, {"BACK", {43, 49}}};
    std::set<Vec2i> covered;
    // The corners alone do not keep the sides apart: TOP spans 29 to 52 both ways and FRONT
    // reaches x 38 and y 32, so their squares overlap and the transparent pixels have to settle
    // it.
    for (const auto& [side, corner] : sides) {
        const auto image = Yx::ImageIO::loadImageFromResource("ID_OVERLAY_CUBE_" + side + "_HOVER");
        for (int y = 0; y < image->getHeight(); ++y)
            for (int x = 0; x < image->getWidth(); ++x)
                ASSERT_TRUE(image->row(y)[x].a == 0 || covered.insert(corner + Vec2i(x, y)).second) << side;
    }
}

} // namespace
} // namespace Yx3d
