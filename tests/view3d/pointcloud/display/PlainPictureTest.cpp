// The refined picture against the one that all points give when they are simply drawn.

#include "CloudTest.h"
#include "Renderer3D/GlScopes.h"
#include "Renderer3D/PC2Renderer.h"
#include "support/ScanPoints.h"
#include "view3d/viewer/DepthBufferGrabber.h"

#include <random>

namespace Yx3d {
namespace {

// Odd in both directions, so halving or tiling the view leaves a remainder.
constexpr Vec2i OddSize{1001, 701};

/// Both with the top row first.
struct Picture {
    std::vector<Rgba8> colors;
    std::vector<float> distances; ///< Along the viewing direction; 0 where nothing was drawn.
};

// Colours and distances share one index, which is what lets the comparisons below walk through
// both at once.
Picture takePicture(const TestView& view)
{
    // The grabber has to be requested before the update, since that draw is the one that fills it.
    DepthBufferGrabber* grabber = view.ogl().requestDepthBufferGrabberFullScreen(true);
    view.ogl().update(true);
    Picture picture{view.frame().pixels, {}};
    {
        const std::scoped_lock lock(OglViewer::csDepthGrabbers);
        const auto camera = view.camera();
        // The depth rows come bottom up, as OpenGL delivers them, and are turned round here to
        // match the colours. A depth of 1 is the cleared background and becomes 0.
        for (int y = grabber->height - 1; y >= 0; --y) {
            for (const float depth : std::span(grabber->depth).subspan(size_t(y) * grabber->width, grabber->width))
                picture.distances.push_back(depth < 1 ? std::abs(camera->mapZFromDeviceToCam(depth)) : 0);
        }
    }
    view.ogl().releaseDepthBufferGrabber(grabber);
    return picture;
}

/// Shares of the pixels that the plain picture covers.
struct Deviation {
    // Each is divided by the number of covered pixels, so with 200,000 of them 2,000 holes make
    // missing = 0.01. The added pixels lie outside the covered ones but use the same divisor. The
    // last three count only where both pictures have something.
    double missing = 0, added = 0, nearer = 0, farther = 0, discolored = 0;
};

Deviation deviationOf(const Picture& refined, const Picture& plain)
{
    const auto covered = std::ranges::count_if(plain.distances, [](float distance) { return distance != 0; });
    // A floor for the divisor: shares of a nearly empty picture would say little.
    EXPECT_GT(covered, 100'000);
    const double pixel = 1.0 / double(covered);
    Deviation off;
    for (size_t i = 0; i < plain.distances.size(); ++i) {
        const float expected = plain.distances[i], found = refined.distances[i];
        off.missing += pixel * (expected != 0 && found == 0);
        off.added += pixel * (expected == 0 && found != 0);
        if (expected != 0 && found != 0) {
            // A surface may lie up to 0.15 off in either direction before it counts as another
            // one.
            off.nearer += pixel * (found < expected - 0.15f);
            off.farther += pixel * (found > expected + 0.15f);
            off.discolored += pixel * (std::abs(refined.colors[i].g - plain.colors[i].g) > 40);
        }
    }
    return off;
}

// The width matters only for the orthographic camera. It is set after the sync, when the new mode
// is in place.
void chooseProjection(TestView& view, _3Root::Projection projection, float orthographicWidth)
{
    view.scene().set(_3Root::CameraMode, projection);
    Yx::SyncAll();
    if (projection == _3Root::Orthographic)
        view.camera()->setWidth(orthographicWidth, 1);
}

class AgainstPlainPoints : public CloudTest,
                           public testing::WithParamInterface<std::tuple<CloudForm, _3Root::Projection>> {
protected:
    AgainstPlainPoints() : CloudTest(OddSize) {}

    static CloudForm form() { return std::get<0>(GetParam()); }
    static _3Root::Projection projection() { return std::get<1>(GetParam()); }

    // Takes the octree display out of the view and leaves the painter in it, so the refined
    // picture has to be taken before this call.
    Picture drawPlainly(Yx::PtSetFolder& folder)
    {
        // A set, because scans can share a database, whose points would otherwise be drawn once
        // for each scan.
        std::set<SmartPtr<DataBase>> dataBases;
        for (const auto& scan : folder.collect<Yx::PtSetObject>())
            dataBases.insert(scan->getDataBase());
        std::vector<pc2_RenderPoint> points;
        for (const auto& dataBase : dataBases) {
            for (const auto& [position, color] : globalPointsOf(*dataBase))
                points.push_back(
                    {float(position.x), float(position.y), float(position.z), {color.r, color.g, color.b, 255}});
        }

        display().setViewObject(nullptr);
        // The painter gets its own copy of the points, since it stays in the view after this
        // method has returned.
        view.addNode(make<PointPainter>([points](Draw3dInfo& info) {
            const ScopedAttribs attributes(*info.getRenderer3D());
            // The points are already in global coordinates, so the matrix on top of the stack is
            // all they need. Floats are precise enough as the site is imported with its origin at
            // zero.
            glLoadMatrixf(info.getMatrixStack().top().data());
            glDisable(GL_LIGHTING);
            glPointSize(ScanPointSettings::defaultScaleFactor);
            glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_COLOR_ARRAY);
            glVertexPointer(3, GL_FLOAT, sizeof points[0], &points[0].x);
            glColorPointer(4, GL_UNSIGNED_BYTE, sizeof points[0], &points[0].color);
            glDrawArrays(GL_POINTS, 0, GLsizei(points.size()));
            glPopClientAttrib();
        }));
        return takePicture(view);
    }

    Deviation compareSite(Yx::OctreeKind octree)
    {
        const auto site =
            importSampleSite(*context, {.points = 3'000'000, .stations = 4, .origin = {}},
                             {.octree = octree, .projectCloud = form() == CloudForm::Grid, .progress = {}});
        chooseProjection(view, projection(), 26);
        view.lookAt({14, -15, 9});
        // First the refined picture, because drawPlainly() switches the display off for good.
        const Picture refined = takePicture(view);
        return deviationOf(refined, drawPlainly(*site));
    }
};

const auto BothProjections = testing::Values(_3Root::Perspective, _3Root::Orthographic);

// Both parts of the parameter go into the name, as GoogleTest demands a different one for each
// combination.
std::string nameOfCase(const testing::TestParamInfo<AgainstPlainPoints::ParamType>& test)
{
    return testing::PrintToString(std::get<0>(test.param)) + (std::get<1>(test.param) ? "Perspective" : "Orthographic");
}

INSTANTIATE_TEST_SUITE_P(, AgainstPlainPoints,
                         testing::Combine(testing::Values(CloudForm::Grid, CloudForm::Lists, CloudForm::Legacy),
                                          BothProjections),
                         nameOfCase);

TEST_P(AgainstPlainPoints, TheSiteShowsTheSameSurfacesAtTheSamePixelsAndDepths)
{
    const Deviation off =
        compareSite(form() == CloudForm::Legacy ? Yx::OctreeKind::Legacy : Yx::OctreeKind::ChunkedPoints);
    EXPECT_LT(off.missing, 0.01);
    EXPECT_LT(off.added, 0.01);
    EXPECT_LT(off.nearer + off.farther, 0.03);
    EXPECT_LT(off.discolored, 0.04);
}

// A suite of its own, so that its cases run for the Grid form alone.
class SolidLeaves : public AgainstPlainPoints {};
INSTANTIATE_TEST_SUITE_P(, SolidLeaves, testing::Combine(testing::Values(CloudForm::Grid), BothProjections),
                         nameOfCase);

TEST_P(SolidLeaves, CloseTheGapsBetweenPointsAndLoseNoSurface)
{
    // These leaves fill the gaps between points, so more added and nearer pixels are allowed than
    // for plain points. In return missing and farther ones, which would mean a hole or a lost
    // surface, have stricter limits.
    const Deviation off = compareSite(Yx::OctreeKind::Chunked);
    EXPECT_LT(off.missing, 0.005);
    EXPECT_LT(off.farther, 0.005);
    EXPECT_LT(off.added, 0.03);
    EXPECT_LT(off.nearer, 0.05);
    EXPECT_LT(off.discolored, 0.05);
}

TEST_P(AgainstPlainPoints, AWallThatFillsTheViewHasNeitherHolesNorSeams)
{
    // The legacy octree has only the points, so these must be less than two pixels apart.
    const double distance = form() == CloudForm::Legacy ? 5 : 1;
    addScan(wall({}, 2 * distance, Red), form());
    // The wall is twice the distance wide and the orthographic view 1.5 times, so the wall reaches
    // past the borders even with the camera slightly off centre. A black pixel is therefore a hole
    // or a seam.
    chooseProjection(view, projection(), float(1.5 * distance));
    view.lookAt({0.01, -distance, 0.02});
    EXPECT_EQ(std::ranges::count_if(view.frame().pixels, isBlack), 0);
}

TEST_F(CloudTest, TheLevelOfDetailThinsADenseLegacyWallButLeavesNoHolesAtRest)
{
    const auto cloud = wall({}, 14, Red);
    addScan(cloud, CloudForm::Legacy);
    // Just narrower than the wall of 14, so nearly the whole cloud is in view and the low count at
    // the end cannot come from points outside the picture.
    chooseProjection(view, _3Root::Orthographic, 13.9f);
    view.lookAt({0.01, -5, 0.02});
    for (const float size : {1.0f, 2.0f}) {
        changeSettings([=](auto& settings) { settings.pointSize = size; });
        EXPECT_LE(std::ranges::count_if(view.frame().pixels, isBlack), 2) << size;
    }
    // Read after the round with size 2. Fewer than a quarter of the points may be drawn, although
    // the picture was closed.
    EXPECT_LT(view.ogl().getDraw3dInfo()->getPrevStat().drawnPoints, int64_t(cloud.points.size() / 4));
}

TEST_F(CloudTest, AGridGivesTheSameColourAndDepthAsAQuadAndAsPoints)
{
    const Vec2i size = view.surface->getSize();
    RenderPointLists grid(1);
    // A fixed seed, so that a failure can be repeated.
    std::mt19937 random(1);
    for (int i = 0; i < size.x * size.y; ++i) {
        // Some are empty, and some lie before the near plane or beyond the far one.
        const float distance = std::pow(10.0f, std::uniform_real_distribution(-1.0f, 3.0f)(random));
        // A cell holds its pixel's column and row and the distance. Setting a bit in the first and
        // last byte of the colour keeps a filled cell from having an all-zero one, and about one
        // cell in four is left empty.
        const pc2_RenderPoint cell{float(i % size.x), float(i / size.x), distance,
                                   std::bit_cast<Rgba8>(uint32_t(random() | 0x01000001))};
        grid[0].push_back(random() % 4 ? cell : pc2_RenderPoint{});
    }
    // Atomic, because the painter reads it while drawing and the test changes it between the
    // pictures.
    std::atomic<PC2Renderer::GridPath> path = PC2Renderer::GridPath::Points;
    const auto painter = view.addNode(make<PointPainter>([&](Draw3dInfo& info) {
        PC2Renderer renderer(info, grid, PointRenderingMode::PC2SingleCloud);
        renderer.setGridPath(path);
        renderer.start();
        renderer.render();
    }));

    for (const auto projection : {_3Root::Perspective, _3Root::Orthographic}) {
        chooseProjection(view, projection, 4);
        path = PC2Renderer::GridPath::Points;
        const Picture points = takePicture(view);
        path = PC2Renderer::GridPath::Quad;
        const Picture quad = takePicture(view);

        EXPECT_TRUE(points.colors == quad.colors);
        for (size_t i = 0; i < grid[0].size(); ++i) {
            const float z = grid[0][i].z;
            // Cells before the near plane, beyond the far one or without a point must leave the
            // background, which takePicture() reports as 0.
            const float expected = z > view.camera()->getZNear() && z < view.camera()->getZFar() ? z : 0;
            // The tolerance grows with the distance: at z = 99 it is 0.1 against the true value
            // and 0.02 between the two paths.
            ASSERT_NEAR(points.distances[i], expected, 1e-3 * (1 + z)) << i;
            ASSERT_NEAR(quad.distances[i], points.distances[i], 2e-4 * (1 + z)) << i;
        }
    }
    // The painter refers to the local grid and path, so it must leave the scene, under the write
    // lock, before they go out of scope.
    const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
    view.scene().rmChild(painter);
}

TEST_F(CloudTest, ListsGiveTheSamePictureThroughTheRasterAndAsPoints)
{
    const auto site = importSampleSite(*context, {.points = 300'000, .stations = 3, .origin = {}});
    view.lookAt({7, -5, 1.8}, {-3, 3, 1.2});
    const auto expectSame = [&](const char* what, size_t tolerated) {
        display().setEnablePointRaster(false);
        const Picture points = takePicture(view);
        display().setEnablePointRaster(true);
        const Picture raster = takePicture(view);
        // A pixel counts once if its green differs by more than 1 or its distance by more than
        // 0.01.
        size_t different = 0;
        for (size_t i = 0; i < points.colors.size(); ++i)
            different += std::abs(points.colors[i].g - raster.colors[i].g) > 1 ||
                         std::abs(points.distances[i] - raster.distances[i]) > 0.01f;
        EXPECT_LE(different, tolerated) << what;
    };
    // OpenGL snaps positions to a 256th of a pixel, which tips a few points into the neighbouring one.
    const size_t few = 320 * 240 / 100;
    expectSame("two pixels", few);
    changeSettings([](auto& settings) { settings.pointSize = 3; });
    model->setSelection({site->getChild(0)});
    expectSame("three pixels, one scan tinted", few);
    // The selection made above stays in force here. With 8 units across 320 pixels a pixel is
    // 0.025 wide, so points of 0.05 cover two.
    chooseProjection(view, _3Root::Orthographic, 8);
    changeSettings([](auto& settings) {
        settings.pointSizeMode = PointSizeMode::Physical;
        settings.physicalPointSize = 0.05f;
    });
    expectSame("5 cm, orthographic", few);
}

} // namespace
} // namespace Yx3d
