#include "QuickViewFixture.h"
#include "Recorder.h"
#include "fits/ObjectMarker.h"
#include "model/DlgBase.h"
#include "model/ModelContext.h"
#include "model/RootObject.h"
#include "model/Timer.h"
#include "points/selection/Jobs.h"
#include "points/site/SiteGeometry.h"
#include "view3d/Strings.h"
#include "view3d/quickview/_3QuickviewIdentifyHandlers.h"
#include "window/Keys.h"

#include <numbers>

namespace Yx3d {
namespace {

using Point = Vec3d<double>;

/// An application that keeps the messages for the host.
struct MessageApp : RecordingApp {
    void sendMessage(const String& topic, const std::vector<uint8_t>& payload, const String& contentType) override
    {
        messages.push_back({topic, std::string(payload.begin(), payload.end()), contentType});
    }
    struct Message {
        String topic;
        std::string payload;
        String contentType;
    };
    std::vector<Message> messages;
};

/// Stands in for the pipe fit's dialog, which these tests do not load, and keeps what it was last told.
class DlgPipeFitProperties : public Yx::DlgBase {
    KW_CLASS(DlgPipeFitProperties, Yx::DlgBase)
public:
    void setObject(SmartPtr<Yx::Object>) override { unchangedBeforeFit.reset(); }
    void setTitle(const String&) override {}
    void showWindow() override {}
    void setOption(std::string_view name, bool on) override
    {
        if (name == UnchangedBeforeFit)
            unchangedBeforeFit = on;
    }

    static inline std::optional<bool> unchangedBeforeFit;
};

/// Three stations of the sample site in a model, seen in a 3D view.
class SiteIdentify : public QuickViewTest {
protected:
    SiteIdentify() : QuickViewTest(make<MessageApp>())
    {
        recorder = static_cast<MessageApp*>(app.get());
        recorder->set(Yx::AppInterface::AutoSaveMarkings, true);
        site = Yx::importSampleSite(*context, {.points = 1'200'000, .stations = 3},
                                    {.octree = Yx::OctreeKind::Legacy, .loadGrids = true});
        scans = site->collect<Yx::PtSetObject>();
    }

    /// How many jobs the model's job manager has run.
    int jobsRun() const { return context->getJobManagerInterface()->getNumJobsExecuted(); }

    void setObjectType(const char* name) { recorder->set(Yx::AppInterface::IdentifiedObjectType, String(name)); }

    /// A main view from `eye` towards `target`, at rest.
    SmartPtr<ModelView> openMainView(const Point& eye, const Point& target)
    {
        auto main = ModelView::open(make<Yx::OffscreenSurface>(Vec2i(320, 240)), Yx::ViewerRole::Main);
        main->lookAt(eye, target);
        Yx::SyncAll();
        EXPECT_TRUE(main->waitUntilRefined());
        return main;
    }
    static Vec2i pixelOf(ModelView& main, const Point& point)
    {
        const Vec3f window = main.camera()->fromWorldToClipSpace(Vec3f(point), 320, 240);
        return {int(std::lround(window.x)), 240 - int(std::lround(window.y))};
    }

    MessageApp* recorder = nullptr;
    SmartPtr<Yx::PtSetFolder> site;
    Yx::MutableObjectList<Yx::PtSetObject> scans;
};

TEST_F(SiteIdentify, AClickOnABallInA3dViewFitsItInThreePasses)
{
    setObjectType("Sphere");
    // The site's targets.
    Yx::SphereFit::setDefaultRadius({0.1});
    const Yx::SiteSphere& target = Yx::SiteGeometry::the().spheres[1];
    const Point eye = target.center + Point(0.5, -2.5, 0.3);
    auto main = openMainView(eye, target.center);
    main->makeActive();
    const Point front = target.center + (eye - target.center).normalized() * target.radius;

    // The name of the last object is the application's, and so is written under the locks of all models.
    const auto other = Yx::Models::the()->newContext();
    struct LockWitness : Yx::Observer {
        std::vector<bool> everyModelLocked;
        Yx::ExecReturn changedNotify(const Yx::Notification&) override
        {
            const auto contexts = Yx::Models::the()->getContexts();
            everyModelLocked.push_back(
                std::ranges::all_of(contexts, [](const auto& c) { return c->getLockCount() > 0; }));
            return Yx::ExecReturn::Done;
        }
    };
    const auto witness = make<LockWitness>();
    recorder->attr(Yx::AppInterface::LastIdentifiedObject).addObserver(witness.get());

    auto tool = make<QuickviewIdentifyObjectsHandler>();
    const int jobsBefore = jobsRun();
    ASSERT_TRUE(tool->create3dObject(main.get(), pixelOf(*main, front)));
    recorder->attr(Yx::AppInterface::LastIdentifiedObject).rmObserver(witness.get());
    Yx::Models::the()->rmContext(other->getId());
    EXPECT_THAT(witness->everyModelLocked, testing::ElementsAre(true));
    EXPECT_EQ(jobsRun() - jobsBefore, 3);

    const auto spheres = model->collect<Yx::Sphere>();
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_NEAR(spheres[0]->get(Yx::Sphere::Radius), target.radius, 0.004);
    // The fit knows the radius of the site's targets, and a ball that comes near it gets it.
    const auto fit = Yx::SphereFit::getActiveIn(spheres[0].get(), true);
    ASSERT_TRUE(fit);
    const auto* radii = fit->findAttribute<std::vector<double>>(Yx::AttrNames::key(Yx::AttrName::DefaultRadius));
    ASSERT_TRUE(radii);
    EXPECT_EQ(radii->get(), std::vector{0.1});
    EXPECT_EQ(spheres[0]->get(Yx::Sphere::Radius), 0.1);
    EXPECT_EQ(spheres[0]->getLayer(), context->getLayerManager().getID(Yx::ObjectFit::MatchedObjectLayer));
    EXPECT_LT((spheres[0]->getParent()->calcTrafoTo(nullptr).transformPoint(spheres[0]->get(Yx::Sphere::Position)) -
               target.center)
                  .length(),
              0.005);
    EXPECT_EQ(spheres[0]->getName(), String("Sphere1"));
    EXPECT_EQ(recorder->get(Yx::AppInterface::LastIdentifiedObject), String("Sphere1"));
    EXPECT_EQ(QuickviewIdentifyObjectsHandler::getCurrentMarkerName(), String("Sphere2"));
    // A main view shows the root, not a scan: no hint.
    EXPECT_TRUE(recorder->messages.empty());
    main->destroyWindow();
}

TEST_F(SiteIdentify, PointsAndPlanesWidenTheirSearchAndFailWithTheirCodes)
{
    const auto& wall = Yx::SiteGeometry::the().planes[0];
    setObjectType("Point");
    int before = jobsRun();
    EXPECT_FALSE(QuickviewIdentifyObjectsHandler::fit3dObject({0, 0, 30}, {0, 0, -1}, nullptr));
    EXPECT_EQ(jobsRun() - before, 10);
    EXPECT_EQ(model->getNumExceptions(), 0u);

    setObjectType("Plane");
    before = jobsRun();
    EXPECT_FALSE(QuickviewIdentifyObjectsHandler::fit3dObject({0, 0, 30}, {0, 0, -1}, nullptr));
    EXPECT_EQ(jobsRun() - before, 5);
    ASSERT_EQ(model->getNumExceptions(), 1u);
    EXPECT_EQ(model->getExceptions()[0].getCode(), Result::PlaneNotFound);
    // The user reads a sentence, not the code.
    EXPECT_THAT(model->getExceptions()[0].what(), testing::StartsWith("No plane was found"));

    setObjectType("Sphere");
    EXPECT_FALSE(QuickviewIdentifyObjectsHandler::fit3dObject({0, 0, 30}, {0, 0, -1}, nullptr));
    EXPECT_EQ(model->getExceptions().back().getCode(), Result::SphereNotFound);
    EXPECT_THAT(model->getExceptions().back().what(), testing::StartsWith("No sphere was found"));

    setObjectType("Cone");
    before = jobsRun();
    EXPECT_FALSE(QuickviewIdentifyObjectsHandler::fit3dObject(wall.center, {0, 0, -1}, nullptr));
    EXPECT_EQ(jobsRun(), before);

    // Where a wall was scanned.
    setObjectType("Plane");
    Point seen;
    for (const auto& plane : Yx::SiteGeometry::the().planes) {
        seen = plane.center;
        if (!Yx::readSelectedPoints(*QuickviewIdentifyObjectsHandlerBase::createFormula(seen, seen, 0.03f), *model)
                 .empty())
            break;
    }
    const auto plane = dynamicCast<Yx::Plane>(QuickviewIdentifyObjectsHandler::fit3dObject(seen, {0, 0, -1}, nullptr));
    ASSERT_TRUE(plane);
    setObjectType("Point");
    const auto point = QuickviewIdentifyObjectsHandler::fit3dObject(seen, {0, 0, -1}, nullptr);
    ASSERT_TRUE(point);
    const int matched = context->getLayerManager().getID(Yx::ObjectFit::MatchedObjectLayer);
    EXPECT_NE(matched, Yx::NoLayer);
    EXPECT_EQ(plane->getLayer(), matched);
    EXPECT_EQ(point->getLayer(), matched);
    EXPECT_LT(
        (point->getParent()->calcTrafoTo(nullptr).transformPoint(point->get(Yx::Point3d::Position)) - seen).length(),
        0.6);
}

TEST_F(SiteIdentify, APlaneMarkedInAViewOfTheScanLiesOnTheSurfaceMarkedAndNotAcrossTheCornerBeside)
{
    setObjectType("Plane");
    // Station 1 looks down from 3.2 m on the south kerb, whose face at y = -6 rises 0.35 m from the floor z = 0.
    const auto& scan = scans[0];
    const Mat4d<double> toGlobal = scan->calcTrafoTo(nullptr);
    struct Spot {
        Point global, normal;
    };
    for (const Spot& spot : {Spot{{6.98, -6.0, 0.11}, {0, 1, 0}}, Spot{{6.98, -6.0, 0.2}, {0, 1, 0}},
                             Spot{{6.98, -5.5, 0.0}, {0, 0, 1}}, Spot{{2.0, -5.7, 0.0}, {0, 0, 1}}}) {
        const Vec2i cell = scan->getPointSet()->directionToCell(Vec3f(toGlobal.inverted().transformPoint(spot.global)));
        auto tool = make<QuickviewIdentifyObjectsHandler>();
        const size_t before = scan->collect<Yx::Plane>(1, 1).size();
        ASSERT_TRUE(tool->createObjectMarker(scan, cell)) << spot.global.y << " " << spot.global.z;
        const auto planes = scan->collect<Yx::Plane>(1, 1);
        ASSERT_EQ(planes.size(), before + 1);
        const auto& plane = planes.back();
        const Point normal = toGlobal.transformDirection(plane->get(Yx::Plane::Normal)).normalized();
        EXPECT_GT(std::abs(normal.dot(spot.normal)), std::cos(toRadians(1.0)))
            << "at " << spot.global.y << ", " << spot.global.z << " the normal is " << normal.x << ", " << normal.y
            << ", " << normal.z;
        EXPECT_LT(Yx::PlaneFit::getActiveIn(plane.get(), true)->get(Yx::ShapeFit::RmsDistance), 0.005);
    }

    // Right in the corner the points make no plane, and the user is told so.
    const size_t before = scan->collect<Yx::Plane>(1, 1).size();
    model->clearExceptions();
    const Vec2i corner =
        scan->getPointSet()->directionToCell(Vec3f(toGlobal.inverted().transformPoint({6.98, -6.0, 0.03})));
    EXPECT_FALSE(make<QuickviewIdentifyObjectsHandler>()->createObjectMarker(scan, corner));
    EXPECT_EQ(scan->collect<Yx::Plane>(1, 1).size(), before);
    ASSERT_EQ(model->getNumExceptions(), 1u);
    EXPECT_THAT(model->getExceptions()[0].what(), testing::StartsWith("No plane was found at the marked spot"));
}

TEST_F(SiteIdentify, AClickAtTheFootOfAWallInA3dViewFitsNoPlaneAcrossTheCorner)
{
    setObjectType("Plane");
    // The south kerb's face at y = -6 rises 0.35 m from the floor z = 0.
    for (const double height : {0.02, 0.11, 0.2}) {
        model->clearExceptions();
        const auto plane = dynamicCast<Yx::Plane>(
            QuickviewIdentifyObjectsHandler::fit3dObject({6.98, -6.0, height}, {0, 0, -1}, nullptr));
        if (!plane) {
            // Only right in the corner.
            EXPECT_LT(height, 0.05);
            ASSERT_EQ(model->getNumExceptions(), 1u);
            EXPECT_EQ(model->getExceptions()[0].getCode(), Result::PlaneNotFound);
            continue;
        }
        const Point normal = plane->getParent()->calcTrafoTo(nullptr).transformDirection(plane->get(Yx::Plane::Normal));
        EXPECT_GT(std::max(std::abs(normal.normalized().y), std::abs(normal.normalized().z)), std::cos(toRadians(3.0)))
            << "at " << height << " m the normal is " << normal.x << ", " << normal.y << ", " << normal.z;
    }
}

/// A round room scanned with a point to every degree, in a 3D view from its scanner.
class SparseRoomIdentify : public QuickViewTest {
protected:
    SparseRoomIdentify() : QuickViewTest(make<MessageApp>())
    {
        recorder = static_cast<MessageApp*>(app.get());
        recorder->set(Yx::AppInterface::AutoSaveMarkings, true);
        // With the octree that the host builds, through which a 3D view selects points.
        importRoom({360, 180}, LandmarkRoom::Wall, {}, {}, Yx::OctreeKind::Chunked);
        main = ModelView::open(make<Yx::OffscreenSurface>(Vec2i(320, 240)), Yx::ViewerRole::Main);
        main->lookAt({0, 0, 0}, {0, 4, 0.5});
        Yx::SyncAll();
        EXPECT_TRUE(main->waitUntilRefined());
        main->makeActive();
    }
    ~SparseRoomIdentify() override
    {
        Yx::SyncAll();
        main->destroyWindow();
    }
    MessageApp* recorder = nullptr;
    SmartPtr<ModelView> main;
};

TEST_F(SparseRoomIdentify, EveryClickOnTheWallFitsOrSaysWhy)
{
    // The wall is a sphere of radius 4 about the scanner, with points a degree apart: 70 mm. Whatever is found lies on
    // it, at the click. A sphere is the room itself. A plane fitted to a patch of the curved wall stands square to the
    // scanner's ray through its centre, in front of the wall by less than a spacing, as its patch is no wider than
    // the widest seed of a sparse search, 1 m, whose edge is 125 mm in front; a point is the mean of the few points
    // around the click, on the wall or just in front of it.
    constexpr double Radius = LandmarkRoom::Radius, Spacing = Radius * std::numbers::pi / 180;
    constexpr double Turn = 2.0;
    constexpr int Pixels = 4;
    const auto pixelOf = [&](const Point& global) {
        const Vec3f window = main->camera()->fromWorldToClipSpace(Vec3f(global), 320, 240);
        return Vec2i(int(std::lround(window.x)), 240 - int(std::lround(window.y)));
    };
    const auto expectAtTheClick = [&](const Point& place, Vec2i pixel) {
        const Vec2i shown = pixelOf(place);
        EXPECT_LE(std::max(std::abs(shown.x - pixel.x), std::abs(shown.y - pixel.y)), Pixels)
            << "found at pixel " << shown.x << ", " << shown.y;
    };
    const auto expectOnTheWall = [&](const Yx::Object3d& found, Vec2i pixel) {
        const Mat4d<double> toGlobal = found.getParent()->calcTrafoTo(nullptr);
        const Point place = toGlobal.transformPoint(found.get(Yx::Object2d::Position));
        if (const auto* sphere = dynamic_cast<const Yx::Sphere*>(&found)) {
            EXPECT_LT(place.length(), Spacing) << "the centre";
            EXPECT_NEAR(sphere->get(Yx::Sphere::Radius), Radius, Spacing);
            return;
        }
        expectAtTheClick(place, pixel);
        EXPECT_LE(place.length(), Radius + 1e-4);
        EXPECT_GE(place.length(), Radius - Spacing);
        if (const auto* plane = dynamic_cast<const Yx::Plane*>(&found)) {
            const Point normal = toGlobal.transformDirection(plane->get(Yx::Plane::Normal)).normalized();
            EXPECT_LT(toDegrees(std::acos(std::min(1.0, std::abs(normal.dot(place.normalized()))))), Turn);
            const double distance = std::abs(normal.dot(place));
            EXPECT_LE(distance, Radius + 1e-4);
            EXPECT_GE(distance, Radius - Spacing);
        }
    };
    for (const char* kind : {"Sphere", "Plane", "Point"}) {
        app->set(Yx::AppInterface::IdentifiedObjectType, String(kind));
        for (const Vec2i pixel : {Vec2i(160, 120), Vec2i(173, 101), Vec2i(120, 150)}) {
            SCOPED_TRACE(testing::Message() << kind << " at " << pixel.x << ", " << pixel.y);
            const auto before = model->collect<Yx::Object3d>();
            const size_t told = recorder->reported.size();
            make<QuickviewIdentifyObjectsHandler>()->create3dObject(main.get(), pixel);
            Yx::SyncAll();
            std::vector<SmartPtr<Yx::Object3d>> found;
            for (const auto& object : model->collect<Yx::Object3d>())
                if (std::ranges::find(before, object) == before.end())
                    found.push_back(object);
            EXPECT_LE(found.size(), 1u);
            EXPECT_TRUE(!found.empty() || recorder->reported.size() > told) << "no object and no word";
            for (const auto& object : found)
                expectOnTheWall(*object, pixel);
        }
    }
}

/// A scan whose cells are the points that a function of column and row gives.
class SampledSurface : public Yx::ScanSource {
public:
    using Sample = std::function<Vec3d<double>(int column, int row)>;
    SampledSurface(std::string name, Vec2i size, Sample sample)
        : ScanSource({std::move(name), size.x, size.y, Mat4d<double>()}), m_sample(std::move(sample))
    {}
    void read(const Sink& sink) const override
    {
        std::vector<Yx::ScanPt> cells;
        for (int column = 0; column < header().columns; ++column)
            for (int row = 0; row < header().rows; ++row)
                cells.push_back(Yx::ScanPt::withColor(Vec3f(m_sample(column, row)), {128, 128, 128}));
        sink(0, cells);
    }
    std::string identity() const override { return header().name; }

private:
    Sample m_sample;
};

/// An identification in a 3D view of a clean surface sampled at one spacing, clicked on a point or between points.
struct CleanSurfaceCase {
    const char* kind;
    double spacing;
    bool betweenPoints;
};

class CleanSurfaceIdentify : public QuickViewTest, public testing::WithParamInterface<CleanSurfaceCase> {
protected:
    CleanSurfaceIdentify() : QuickViewTest(make<MessageApp>())
    {
        app->set(Yx::AppInterface::AutoSaveMarkings, true);
        app->set(Yx::AppInterface::IdentifiedObjectType, String(GetParam().kind));
    }
    void import(const SampledSurface& surface)
    {
        const auto file = folder.path() / "surface.ptx";
        Yx::writePtx(file, {std::make_shared<SampledSurface>(surface)});
        // The fits read the points of a scan's octree.
        Yx::importPtx(*context, file, {.octree = Yx::OctreeKind::Legacy});
    }
    static constexpr double Slope = 0.5, BallRadius = 0.5;
    static constexpr double DegreesOff = 0.05, MetresOff = 0.001;
};

TEST_P(CleanSurfaceIdentify, FindsTheSurfaceThatThePointsGive)
{
    const auto [kind, spacing, between] = GetParam();
    // Half a spacing aside along both grid directions lands amid four points.
    const double aside = between ? 0.5 : 0;
    if (std::string_view(kind) == "Plane") {
        // A tilted plane z = 0.5 x, its points a spacing apart in x and y.
        const int side = std::max(20, int(std::lround(1 / spacing)) + 1);
        const auto at = [&](double column, double row) {
            const double x = (column - side / 2) * spacing, y = (row - side / 2) * spacing;
            return Point(x, y, Slope * x);
        };
        const SampledSurface::Sample sample = [&](int column, int row) { return at(column, row); };
        import(SampledSurface("plane", {side, side}, sample));
        const Point clicked = at(side / 2 + aside, side / 2 + aside);
        const auto plane =
            dynamicCast<Yx::Plane>(QuickviewIdentifyObjectsHandler::fit3dObject(clicked, {0, 0, -1}, nullptr));
        ASSERT_TRUE(plane) << (model->getNumExceptions() ? model->getExceptions()[0].what() : "no word");
        const Point normal =
            plane->getParent()->calcTrafoTo(nullptr).transformDirection(plane->get(Yx::Plane::Normal)).normalized();
        const Point truth = Point(-Slope, 0, 1).normalized();
        EXPECT_LT(toDegrees(std::acos(std::min(1.0, std::abs(normal.dot(truth))))), DegreesOff);
        EXPECT_LT(std::abs(plane->calcTrafoTo(nullptr).transformPoint({0, 0, 0}).dot(truth)), MetresOff);
        // The plane grows from the click over all of its points, which hang together however far apart they lie;
        // the grid's point at the origin, where the scanner stands, reads as no return.
        const auto fits = plane->collect<Yx::PlaneFit>();
        ASSERT_EQ(fits.size(), 1u);
        EXPECT_EQ(Yx::readSelectedPoints(*fits[0]->getFormula(), *model).size(), size_t(side) * size_t(side) - 1);
        return;
    }
    // A ball about the origin, sampled by latitude and longitude a spacing apart at its equator.
    const int columns = int(std::lround(2 * std::numbers::pi * BallRadius / spacing));
    const int rows = int(std::lround(std::numbers::pi * BallRadius / spacing));
    const auto at = [&](double column, double row) {
        const double longitude = 2 * std::numbers::pi * column / columns;
        const double latitude = std::numbers::pi * (row + 0.5) / rows - std::numbers::pi / 2;
        return Point(std::cos(longitude) * std::cos(latitude), std::sin(longitude) * std::cos(latitude),
                     std::sin(latitude)) *
               BallRadius;
    };
    const SampledSurface::Sample sample = [&](int column, int row) { return at(column, row); };
    import(SampledSurface("ball", {columns, rows}, sample));
    const Point clicked = at(aside, rows / 2 + aside);
    const auto sphere =
        dynamicCast<Yx::Sphere>(QuickviewIdentifyObjectsHandler::fit3dObject(clicked, -clicked.normalized(), nullptr));
    ASSERT_TRUE(sphere) << (model->getNumExceptions() ? model->getExceptions()[0].what() : "no word");
    EXPECT_LT(sphere->calcTrafoTo(nullptr).transformPoint({0, 0, 0}).length(), MetresOff);
    EXPECT_NEAR(sphere->get(Yx::Sphere::Radius), BallRadius, MetresOff);
}

std::vector<CleanSurfaceCase> cleanSurfaceCases()
{
    std::vector<CleanSurfaceCase> cases;
    for (const char* kind : {"Plane", "Sphere"})
        for (const double spacing : {0.01, 0.05, 0.1, 0.2})
            for (const bool between : {false, true})
                cases.push_back({kind, spacing, between});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(SpacingsAndClicks, CleanSurfaceIdentify, testing::ValuesIn(cleanSurfaceCases()),
                         [](const testing::TestParamInfo<CleanSurfaceCase>& info) {
                             return std::string(info.param.kind) + "Every" +
                                    std::to_string(int(std::lround(info.param.spacing * 1000))) + "mm" +
                                    (info.param.betweenPoints ? "BetweenPoints" : "OnAPoint");
                         });

TEST_F(SiteIdentify, TheSphereHintGoesOnceToEachViewOfAScanAsAStyledDocument)
{
    setObjectType("Sphere");
    openQuickView(*scans[0]);
    auto second = ModelView::open(make<Yx::OffscreenSurface>(Vec2i(200, 150)), Yx::ViewerRole::QuickView, scans[0]);
    const Yx::SiteSphere& target = Yx::SiteGeometry::the().spheres[1];
    for (Yx::BaseViewer* viewer : {static_cast<Yx::BaseViewer*>(view.get()), static_cast<Yx::BaseViewer*>(view.get()),
                                   static_cast<Yx::BaseViewer*>(second.get())})
        QuickviewIdentifyObjectsHandler::fit3dSphere(target.center, {0, 1, 0}, viewer);
    ASSERT_EQ(recorder->messages.size(), 2u);
    for (const auto& [message, viewer] : {std::pair{recorder->messages[0], static_cast<Yx::BaseViewer*>(view.get())},
                                          {recorder->messages[1], static_cast<Yx::BaseViewer*>(second.get())}}) {
        EXPECT_EQ(message.topic, String("UpdateViewOverlay"));
        EXPECT_EQ(message.contentType, String("application/json"));
        EXPECT_EQ(message.payload,
                  "{\n"
                  "   \"Message\" : \"It is possible to mark spheres in 3D Views but marking spheres in "
                  "Planar View or Quick View yields more accurate results.\",\n"
                  "   \"MessageType\" : \"warning\",\n"
                  "   \"ViewUuid\" : \"" +
                      viewer->getUuid().toString().utf8() + "\"\n}\n");
    }
    second->destroyWindow();
}

TEST_F(SiteIdentify, AClickInAViewOfTheScanMarksTheBallThereAndADragDoesNot)
{
    setObjectType("Sphere");
    openQuickView(*scans[0]);
    view->makeActive();
    const Yx::SiteSphere& target = Yx::SiteGeometry::the().spheres[1];
    const Point scanner = scans[0]->calcTrafoTo(nullptr).getTranslation();
    const Point towards = (target.center - scanner).normalized();
    {
        const AllocCamera lock(view->camera());
        view->camera()->setCamDir(Vec3f(scans[0]->calcTrafoTo(nullptr).inverted().transformDirection(towards)));
    }
    view->ogl().update(true);
    restingFrame();
    view->setEventHandler(make<QuickviewIdentifyObjectsHandler>());
    auto& tool = static_cast<QuickviewIdentifyObjectsHandler&>(*view->getEventHandler());
    Yx::ManualClock clock;
    const Vec2i middle{160, 120};
    const auto gesture = [&](Vec2i offset) {
        tool.OnLButtonDown(Yx::MouseFlag::LeftButton, middle);
        tool.OnMouseMove(Yx::MouseFlag::LeftButton, middle + offset);
        tool.OnLButtonUp(0, middle + offset);
        clock.advance(0.2);
        return scans[0]->collect<Yx::ObjectMarker>().size();
    };
    context->setModified(false);
    EXPECT_EQ(gesture({3, 0}), 0u);
    EXPECT_EQ(gesture({0, 3}), 0u);
    EXPECT_FALSE(context->isModified()) << "a drag changes nothing";
    ASSERT_EQ(gesture({2, 2}), 1u);
    EXPECT_TRUE(context->isModified()) << "the fit is work that the model's save keeps";
    const auto spheres = scans[0]->collect<Yx::Sphere>();
    ASSERT_EQ(spheres.size(), 1u);
    EXPECT_NEAR(spheres[0]->get(Yx::Sphere::Radius), target.radius, 0.004);
    EXPECT_LT(
        (scans[0]->calcTrafoTo(nullptr).transformPoint(spheres[0]->get(Yx::Sphere::Position)) - target.center).length(),
        0.005);
    // A site scan has no file beside which to save its markings.
    EXPECT_FALSE(tool.isAutoSaveScheduled());
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

/// The first station's quick view turned to a pipe of the site that it sees across, not far off, with Pipe Fit on.
class SitePipeFit : public SiteIdentify {
protected:
    SitePipeFit()
    {
        const Point eye = scan->calcTrafoTo(nullptr).getTranslation();
        const auto& pipes = Yx::SiteGeometry::the().pipes;
        const auto found = std::ranges::find_if(pipes, [&](const auto& p) {
            const Point middle = (p.start + p.end) / 2.0;
            return (p.end - p.start).length() > 3 &&
                   std::abs((p.end - p.start).normalized().dot((middle - eye).normalized())) < 0.3 &&
                   (middle - eye).length() < 8;
        });
        if (found == pipes.end())
            return;
        pipe = &*found;
        axis = (pipe->end - pipe->start).normalized(), middle = (pipe->start + pipe->end) / 2.0;
        const Point towardsEye = (eye - middle - axis * (eye - middle).dot(axis)).normalized();
        side = axis.cross(towardsEye), facing = middle + towardsEye * pipe->radius;

        openQuickView(*scan);
        view->makeActive();
        {
            const AllocCamera lock(view->camera());
            view->camera()->setCamDir(Vec3f(scan->calcTrafoTo(nullptr).inverted().transformDirection(middle - eye)));
        }
        view->ogl().update(true);
        restingFrame();
        tool = make<QuickviewSelectPipeHandler>();
        tool->setTemporary(true);
        view->setEventHandler(tool);
    }

    Vec2i pixelOfPoint(const Point& global) const
    {
        const Point eye = scan->calcTrafoTo(nullptr).getTranslation();
        const Vec3f local(scan->calcTrafoTo(nullptr).inverted().transformDirection(global - eye));
        const Vec3f window = view->camera()->fromWorldToClipSpace(local.normalized() * 2.0f, 320, 240);
        return Vec2i(int(std::lround(window.x)), 240 - int(std::lround(window.y)));
    }
    void click(const Point& at)
    {
        const Vec2i pixel = pixelOfPoint(at);
        tool->OnMouseMove(0, pixel);
        tool->OnLButtonDown(Yx::MouseFlag::LeftButton, pixel);
        tool->OnLButtonUp(0, pixel);
    }
    void tap(unsigned key)
    {
        tool->OnKeyDown(key, false);
        tool->OnKeyUp(key);
    }
    void drawAxis()
    {
        click(facing - axis * 0.4);
        click(facing + axis * 0.4);
    }

    const SmartPtr<Yx::PtSetObject> scan = scans[0];
    const Yx::SiteFeature<Yx::SitePipe>* pipe = nullptr;
    Point axis, middle, side, facing;
    SmartPtr<QuickviewSelectPipeHandler> tool;
};

TEST_F(SitePipeFit, FourClicksOnAScannedPipePutAPipeOfItsRadiusBelowTheScan)
{
    ASSERT_TRUE(pipe);
    // A pipe joins its scan with its fit.
    struct JoinWatcher : Yx::Observer {
        Yx::PtSetObject* scan = nullptr;
        std::vector<bool> joinedFitted;
        Yx::ExecReturn changedNotify(const Yx::Notification& change) override
        {
            if (change.message == Yx::Message::ChildrenAdded)
                for (const auto& pipe : scan->collect<Yx::Pipe>())
                    joinedFitted.push_back(bool(Yx::PipeFitSVD::getActiveIn(pipe.get(), false)));
            return Yx::ExecReturn::Done;
        }
    };
    const auto watcher = make<JoinWatcher>();
    watcher->scan = scan.get();
    scan->attr(Yx::Object::MessageAttr).addObserver(watcher.get());

    const int beeps = recorder->beeps;
    model->setModified(false);
    drawAxis();
    EXPECT_TRUE(tool->getAxisLine());
    click(middle + side * pipe->radius * 0.9);
    click(middle - side * pipe->radius * 0.9);
    // Its "Cancel" may take the model back to unchanged, as it was before the pipe.
    EXPECT_EQ(DlgPipeFitProperties::unchangedBeforeFit, true);
    // Each click is taken, the second and the fourth too, though no rubber band follows them, and none beeps.
    EXPECT_EQ(recorder->beeps, beeps);
    EXPECT_FALSE(tool->getAxisLine());

    const auto found = scan->collect<Yx::Pipe>();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0]->get(Yx::Pipe::Radius), pipe->radius, 0.005);
    EXPECT_GT(std::abs(scan->calcTrafoTo(nullptr).transformDirection(found[0]->get(Yx::Pipe::Axis)).dot(axis)),
              std::cos(0.02));
    EXPECT_TRUE(Yx::PipeFitSVD::getActiveIn(found[0].get(), true));
    EXPECT_FALSE(watcher->joinedFitted.empty());
    EXPECT_THAT(watcher->joinedFitted, testing::Each(true));

    // Strokes that run side by side give no pipe.
    click(facing - axis * 0.4);
    click(facing + axis * 0.4);
    click(facing - axis * 0.3 + side * 0.01);
    click(facing + axis * 0.3 + side * 0.01);
    EXPECT_EQ(scan->collect<Yx::Pipe>().size(), 1u);
    ASSERT_GE(model->getNumExceptions(), 1u);
    EXPECT_EQ(model->getExceptions().back().getCode(), Result::Missing);
    EXPECT_TRUE(tool->getAxisLine()) << "the refusal asks for the second line again";
    tap(Yx::Key::Escape);

    // A short stroke across the pipe sees too little of its circle to tell its radius, and says so.
    const size_t reasons = model->getNumExceptions();
    click(facing - axis * 0.4);
    click(facing + axis * 0.4);
    click(middle + side * pipe->radius * 0.2);
    click(middle - side * pipe->radius * 0.2);
    EXPECT_EQ(scan->collect<Yx::Pipe>().size(), 1u);
    ASSERT_EQ(model->getNumExceptions(), reasons + 1);
    EXPECT_THAT(model->getExceptions().back().what(), testing::HasSubstr("too little to fix its radius"));
    // It asks for the second line again, across the whole pipe, and the first holds.
    EXPECT_TRUE(tool->getAxisLine());
    click(middle + side * pipe->radius * 0.9);
    click(middle - side * pipe->radius * 0.9);
    EXPECT_EQ(scan->collect<Yx::Pipe>().size(), 2u);
    EXPECT_FALSE(tool->getAxisLine());
}

// After each refusal the tool waits for what the refusal's sentence asks: the second line again, with the first kept,
// or both lines, and its prompt says so; a click that it cannot take beeps and leaves it waiting as it was.
TEST_F(SitePipeFit, EachRefusalWaitsForWhatItsSentenceAsks)
{
    ASSERT_TRUE(pipe);
    const String start = toolPrompt(StringId::PipeFitStart),
                 next = toolPrompt(StringId::PipeFitNext, OnEscape::StartsOver);
    const struct {
        const char* strokes;
        Point from, to;     ///< The second line's.
        bool keepsTheFirst; ///< Drawn along the pipe, it holds whatever the second line missed.
    } rows[] = {
        {"side by side", facing - axis * 0.3 + side * 0.01, facing + axis * 0.3 + side * 0.01, true},
        {"short across", middle + side * pipe->radius * 0.2, middle - side * pipe->radius * 0.2, true},
        {"across far beyond", middle + side * pipe->radius * 6, middle - side * pipe->radius * 6, true},
        {"along beside it", middle + side * pipe->radius * 3 - axis * 0.3,
         middle + side * pipe->radius * 3 + axis * 0.3, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.strokes);
        const size_t reasons = model->getNumExceptions();
        drawAxis();
        click(row.from);
        click(row.to);
        ASSERT_EQ(model->getNumExceptions(), reasons + 1) << "a pipe was fitted";
        const std::string sentence = model->getExceptions().back().what();
        SCOPED_TRACE(sentence);
        const bool asksForBoth =
            sentence.find("first line") != std::string::npos || sentence.find("both lines") != std::string::npos;
        EXPECT_TRUE(asksForBoth || sentence.find("second line") != std::string::npos);
        EXPECT_EQ(asksForBoth, !row.keepsTheFirst);
        EXPECT_EQ(bool(tool->getAxisLine()), !asksForBoth);
        EXPECT_EQ(recorder->statusTexts.back(), asksForBoth ? start : next);
        // As the prompt says, Escape starts over from a kept first line.
        if (!asksForBoth) {
            tap(Yx::Key::Escape);
            EXPECT_FALSE(tool->getAxisLine());
            EXPECT_EQ(recorder->statusTexts.back(), start);
        }
    }

    // The fourth clicks were taken, though the fits were refused; a click on the cell of the one before it is not.
    EXPECT_EQ(recorder->beeps, 0);
    int beeps = recorder->beeps;
    click(facing);
    click(facing);
    EXPECT_EQ(recorder->beeps, beeps + 1);
    EXPECT_EQ(recorder->statusTexts.back(), start);
    click(facing + axis * 0.4);
    EXPECT_TRUE(tool->getAxisLine());
    EXPECT_EQ(recorder->statusTexts.back(), next);
    beeps = recorder->beeps;
    click(middle + side * pipe->radius * 0.9);
    click(middle + side * pipe->radius * 0.9);
    EXPECT_EQ(recorder->beeps, beeps + 1);
    EXPECT_TRUE(tool->getAxisLine());
    EXPECT_EQ(recorder->statusTexts.back(), next);
    EXPECT_TRUE(scan->collect<Yx::Pipe>().empty());
}

} // namespace
} // namespace Yx3d
