/*
 * Checks what the pick markers draw and which GL state they leave behind. Each drawing test puts
 * its node in front of a grey square, and a probe drawn in the same frame reads the state after
 * the node; colours are then read from a further frame. The last test needs no view and makes the
 * classes through their class records.
 */
#include "User.h"

#include "view3d/interaction/_3AlignmentVis.h"
#include "view3d/mesh/_3TriangleAlign.h"

namespace Yx3d {
namespace {

/// What GL is left with after a node has drawn.
struct LeftState {
    // The line width, point size and flags start at values that expectCleanedUp rejects, so a
    // probe that never ran fails the test instead of passing it.
    float lineWidth = 0, pointSize = 0;
    bool stipple = true, pointSmooth = true, blend = true, lighting = true;
    int depthMode = -2;
};

class PickVisuals : public User {
protected:
    /// Adds the node, then a probe that reads the state in the same pass, and draws a frame.
    LeftState drawAndRead(SmartPtr<_3Object> node)
    {
        view.addNode(square(Probe::Opaque, {0, 5, 0}, 100, {0.2f, 0.2f, 0.2f}));
        view.addNode(node);
        // The probe stays in the view after this method returns and runs again in the tests' later
        // frames, so its callback shares ownership of the state; a reference to a local would
        // dangle. The caller gets a copy from the first frame.
        auto state = std::make_shared<LeftState>();
        view.addNode(make<Probe>(Probe::Transparent, [state](Draw3dInfo& info) {
            glGetFloatv(GL_LINE_WIDTH, &state->lineWidth);
            glGetFloatv(GL_POINT_SIZE, &state->pointSize);
            state->stipple = glIsEnabled(GL_LINE_STIPPLE);
            state->pointSmooth = glIsEnabled(GL_POINT_SMOOTH);
            state->blend = glIsEnabled(GL_BLEND);
            state->lighting = info.getRenderer3D()->isLightingEnabled();
            state->depthMode = info.getRenderer3D()->getDepthStencilState();
        }));
        view.frame();
        return *state;
    }
    void expectCleanedUp(const LeftState& state) const
    {
        EXPECT_EQ(state.lineWidth, 1);
        EXPECT_EQ(state.pointSize, 1);
        EXPECT_FALSE(state.stipple);
        EXPECT_FALSE(state.pointSmooth);
        EXPECT_FALSE(state.blend);
        EXPECT_FALSE(state.lighting);
    }
    void savePicture(const char* name) const
    {
        // Writes a picture only where the environment variable names a folder; otherwise this does
        // nothing.
        if (const char* folder = std::getenv("YX3D_PICTURES"))
            Yx::ImageIO::saveImage(*view.host->takePicture(), std::filesystem::path(folder) / name);
    }
};

TEST_F(PickVisuals, ATriangleIsFilledTranslucentlyWithMarkersAndLeavesTheStateAsFound)
{
    const auto triangle = make<_3TriangleAlign>();
    for (const Vec3f& corner : {Vec3f(-2, 0, -1.5f), Vec3f(2, 0, -1.5f), Vec3f(0, 0, 2)})
        triangle->addPoint(corner);
    expectCleanedUp(drawAndRead(triangle));
    savePicture("triangle.png");
    const Yx::Frame frame = view.frame();
    // A third of dark blue over the grey square behind it.
    const Vec3f behind(0.2f, 0.2f, 0.2f), face(0, 0.3f, 0.5f);
    // Per channel that is 0.2 * 0.7 = 0.14 for red, 0.14 + 0.09 = 0.23 for green and 0.14 + 0.15 =
    // 0.29 for blue.
    EXPECT_THAT(frame.at(Middle.x, Middle.y + 20), HasColor(behind * 0.7f + face * 0.3f));
    const Rgba8 marker = frame.at(view.pixelOf({0, 0, 2}).x, view.pixelOf({0, 0, 2}).y);
    EXPECT_TRUE(marker.r > 200 && marker.g > 200 && marker.b < 60) << "a yellow marker";
}

TEST_F(PickVisuals, AnEmptyTriangleDrawsNothingAndStillCleansUp)
{
    const auto triangle = make<_3TriangleAlign>();
    expectCleanedUp(drawAndRead(triangle));
    EXPECT_THAT(view.frame().at(Middle.x, Middle.y), HasColor(Vec3f(0.2f, 0.2f, 0.2f)));
}

TEST_F(PickVisuals, AlignmentAxesAreSolidForwardDashedBackAndTheDotsYellow)
{
    const auto axes = make<_3TwoPointsAlignmentVis>();
    axes->point(0) = {0, 0, 0};
    axes->point(1) = {2, 0, 0};
    axes->xAxis({5, 0, 0});
    axes->yAxis({0, 3, 0});
    axes->setVisible(true);
    expectCleanedUp(drawAndRead(axes));
    savePicture("axes.png");
    const Yx::Frame frame = view.frame();
    // Along +x red without a gap, along -x eight pixels of red and eight of the grey behind.
    const Vec2i origin = view.pixelOf({0, 0, 0});
    int redForward = 0, redBack = 0, greyBack = 0;
    // Starting 12 pixels out keeps clear of the dot at the origin. The 32 pixels are two whole
    // periods of the dashes, so 16 red and 16 grey are due wherever the pattern begins; the
    // tolerance is for blurred dash ends. The grey behind is about 51, well below the limit of 80,
    // and values from 80 to 100 count as neither.
    for (int dx = 12; dx < 44; ++dx) {
        redForward += frame.at(origin.x + dx, origin.y).r > 100;
        const Rgba8 back = frame.at(origin.x - dx, origin.y);
        redBack += back.r > 100;
        greyBack += back.r < 80;
    }
    EXPECT_EQ(redForward, 32);
    EXPECT_NEAR(redBack, 16, 3);
    EXPECT_NEAR(greyBack, 16, 3);
    // Blue goes up from the origin: z is x cross y.
    EXPECT_GT(frame.at(origin.x, origin.y - 30).b, 100);
    // This point lies on the red x axis, so high green shows that the dot is drawn over the line.
    const Rgba8 dot = frame.at(view.pixelOf({2, 0, 0}).x, view.pixelOf({2, 0, 0}).y);
    EXPECT_GT(dot.r, 180);
    EXPECT_GT(dot.g, 180);
    EXPECT_LT(dot.b, 80);
}

TEST(PickVisualClasses, AreMadeByNameBelowTheirParents)
{
    const std::pair<const char*, const YxClass*> table[] = {
        {"_3TwoPointsAlignmentVis", _3Object::Class()},
        {"_3ThreePointsAlignmentVis", _3Object::Class()},
        {"_3TriangleAlign", YxClass::find("_3Mesh")},
    };
    for (const auto& [name, parent] : table) {
        const YxClass* record = YxClass::find(name);
        ASSERT_TRUE(record) << name;
        EXPECT_EQ(record->getParent(), parent) << name;
        // Made through the record alone, the node must report that same record as its class; the
        // smart pointer releases it after each round.
        const SmartPtr<BaseNode> made(record->create());
        ASSERT_TRUE(made) << name;
        EXPECT_EQ(made->getClassType(), record);
    }
}

} // namespace
} // namespace Yx3d
