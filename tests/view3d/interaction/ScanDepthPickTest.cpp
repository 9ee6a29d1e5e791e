#include "view3d/selection/SelectionTest.h"

#include "OneClickRecording.h"

#include "fits/ObjectMarker.h"
#include "model/ClippingBox.h"
#include "model/RootObject.h"
#include "model/Shapes.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanImport.h"
#include "points/scan/View3dPtsCollector.h"
#include "support/Patience.h"
#include "support/SavedModel.h"
#include "support/TempFolder.h"
#include "view3d/camera/CameraAnimation.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/grid/_3GridContainers.h"
#include "view3d/interaction/AlignmentHandler.h"
#include "view3d/interaction/ClickedPoint.h"
#include "view3d/interaction/CreateDocumentationObjectHandler.h"
#include "view3d/interaction/MeasureObject3dHandler.h"
#include "view3d/interaction/PickPointHandler.h"
#include "view3d/interaction/PickTrianglePoints.h"
#include "view3d/interaction/PlacementBehaviours.h"
#include "view3d/interaction/SurfaceActions.h"
#include "view3d/mesh/GridScan.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3LabelObject.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/DepthBufferSelector.h"

#include <charconv>
#include <functional>
#include <numbers>
#include <span>
#include <sstream>
#include <tuple>

namespace Yx3d {
namespace {

/// A wall of scan points that the camera sees square on, or turned about the vertical.
struct Wall {
    double distance;
    double spacing;
    double turn = 0; ///< Radians.
};

struct ScanDepthPick : ScanUser {
    /// Adds the wall's scan; returns a unit normal of its plane and a point on it.
    std::pair<Vec3, Vec3> addWall(const Wall& wall)
    {
        const Vec3 centre(0, Start.y + wall.distance, 0);
        const double edge = 0.3 * wall.distance;
        const Vec3 across(std::cos(wall.turn), std::sin(wall.turn), 0), up(0, 0, 1);
        const int count = int(edge / wall.spacing) + 1;
        const Vec3 corner = centre - across * (edge / 2) - up * (edge / 2);
        addScan(Yx::MemoryCloud().addWall(corner, across * wall.spacing, up * wall.spacing, count, {200, 0, 0}));
        return {across.cross(up).normalized(), centre};
    }

    /// Picks, settled on the scan, where the wall's middle point shows, and tells how far the pick lies from the
    /// wall's plane and from that point. Unsettled, a drawn point lies up to half its octree cell off the plane: 16 mm
    /// at 10 m.
    struct Pick {
        double fromPlane, fromPoint;
    };
    Pick pickNearTheMiddle(const Wall& wall)
    {
        const auto [normal, onPlane] = addWall(wall);
        DepthBufferSelector selector;
        selector.beginUsage(&view.ogl(), false);
        view.frame();
        // The pixel at the wall's middle, and the point of the wall on the ray through the pixel's centre.
        const SVec2d<double> window = windowOf(onPlane);
        const Vec2i pixel(int(window.x), int(window.y));
        const Vec2i size = view.surface->getSize();
        const auto ray = view.camera()->getRayFromViewportCoordDouble({2 * pixel.x + 1, 2 * (size.y - 1 - pixel.y) + 1},
                                                                      2 * size.x, 2 * size.y);
        const Vec3 eyeInGlobal = ray.origin + view.scene().getParentTranslation();
        const Vec3 known =
            eyeInGlobal + ray.direction * ((onPlane - eyeInGlobal).dot(normal) / ray.direction.dot(normal));
        selector.readPixelsFromBuffer(pixel, 0);
        EXPECT_TRUE(selector.hasSelectedPoint());
        EXPECT_TRUE(selector.settleOnScanSurface());
        const Vec3 picked = selector.getSelectedPointInGlobalCS();
        return {std::abs((picked - onPlane).dot(normal)), (picked - known).length()};
    }
};

TEST_F(ScanDepthPick, ASettledPickLiesOnTheScannedSurfaceNearAndFar)
{
    const std::pair<Wall, double> table[] = {
        {{1, 0.005}, 0.001},
        {{10, 0.005}, 0.002},
        {{10, 0.01}, 0.002},
        {{10, 0.03}, 0.002},
        {{50, 0.03}, 0.002},
        {{10, 0.01, std::numbers::pi / 4}, 0.002},
        {{10, 0.03, std::numbers::pi / 3}, 0.002},
    };
    for (const auto& [wall, tolerance] : table) {
        SCOPED_TRACE(testing::Message() << wall.distance << " m away, points " << wall.spacing << " apart, turned by "
                                        << wall.turn);
        const Pick pick = pickNearTheMiddle(wall);
        EXPECT_LT(pick.fromPlane, tolerance);
        EXPECT_LT(pick.fromPoint, tolerance + wall.distance * 0.002) << "within a pixel of the point";
        for (const auto& scan : model->collect<Yx::PtSetObject>())
            scan->remove();
        Yx::SyncAll();
    }
}

TEST_F(ScanDepthPick, TheSurfaceUnderARayThatPassesTheEdgeOfThePointsIsNone)
{
    // The wall's points end at z = -1.5.
    addWall({10, 0.02});
    const auto host = Yx::BaseViewer::getViewer(&view.ogl());
    const Vec3d<double> origin(Start);
    constexpr double Reach = 0.12, Edge = -1.5;
    for (const double below : {-0.3, -0.05, 0.03, 0.08, 0.11}) {
        SCOPED_TRACE(below);
        // The ray passes the wall's plane `below` its lowest row, and its points nearest to the ray are of that row.
        const Vec3d<double> target(0.1, 0, Edge - below);
        const auto surface =
            Yx::View3dPtsCollector::getSurfacePoint(*host, origin, (target - origin).normalized(), target, Reach);
        if (below < 0) {
            ASSERT_TRUE(surface);
            EXPECT_NEAR((*surface - target).length(), 0, 1e-6);
        } else if (surface) {
            EXPECT_NEAR(surface->y, 0, 1e-9);
            EXPECT_GE(surface->z, Edge - 1e-9) << "on the wall's plane, but below its points";
        }
    }
}

/// A wall of points 1 cm apart at y = 0, 10 m ahead, scanned from 20.5 m away: beyond a scanner's reach, so that the
/// measuring tool does not snap to its points.
struct ScanDepthPickByTools : ScanDepthPick {
    ScanDepthPickByTools()
    {
        addScanned(wall({}, 3, {200, 0, 0}));
        Yx::SyncAll();
        view.frame();
    }

    /// Points given globally, as the scanner sees them.
    void addScanned(Yx::MemoryCloud cloud)
    {
        const Vec3 scanner(0, -20.5, 0);
        for (auto& point : cloud.points)
            point.position -= scanner;
        const auto scan = make<Yx::PtSetObject>();
        scan->setDTrafoOut(Mat4d<double>::translation(scanner));
        const auto dataBase = make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, cloud.octree());
        // A database without a grid keeps the placement that it was given.
        dataBase->setTrafoToGlobal(Mat4d<double>::translation(scanner));
        scan->setOwnDataBase(dataBase);
        add(scan);
    }

    Vec2i pixelAt(const Vec3& point) const
    {
        const SVec2d<double> window = windowOf(point);
        return {int(window.x), int(window.y)};
    }
};

TEST_F(ScanDepthPickByTools, AMeasurementStoresItsPointsOnTheWall)
{
    const auto measuring = make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false);
    view.host->setEventHandler(measuring);
    click(pixelAt({0, 0, 0}));
    click(pixelAt({0.5, 0, 0.5}));
    ASSERT_EQ(measuring->getMeasuredPoints().size(), 2u);
    for (const Vec3f& point : measuring->getMeasuredPoints())
        EXPECT_NEAR(point.y, 0, 0.002) << point.x << ", " << point.z;
}

TEST_F(ScanDepthPickByTools, AnAlignmentPointIsPickedOnTheWall)
{
    const auto [hit, point] = pickAlignmentPoint(pixelAt({0.3, 0, -0.2}), &view.ogl());
    ASSERT_TRUE(hit);
    EXPECT_NEAR(point.y, 0, 0.002);
}

TEST_F(ScanDepthPickByTools, ADocumentationNoteLiesOnTheWall)
{
    const auto placing = make<CreateDocumentationObjectHandler>();
    placing->setTemporary(true);
    view.host->setEventHandler(placing);
    click(pixelAt({-0.4, 0, 0.3}));
    const auto notes =
        model->getSpecialFolder(Yx::ObjName::Documentation, true)->collect<Yx::DocumentationObject>(1, 1);
    ASSERT_EQ(notes.size(), 1u);
    const Yx::AllocMain lock;
    const Vec3d<double> note =
        notes[0]->getParent()->calcTrafoTo(nullptr).transformPoint(notes[0]->get(Yx::DocumentationObject::Position));
    EXPECT_NEAR(note.y, 0, 2e-4);
}

TEST_F(ScanDepthPickByTools, AOneClickClippingBoxLiesOnTheWall)
{
    const auto picking = make<PickPointHandler>(PickPointHandler::CreateClippingBoxOneClick);
    picking->setTemporary(true);
    view.host->setEventHandler(picking);
    click(pixelAt({0.3, 0, -0.2}));
    Yx::SyncAll();
    const auto boxes = model->getSpecialFolder(Yx::ObjName::ClippingBoxes)->collect<Yx::ClippingBox>(1, 1);
    ASSERT_EQ(boxes.size(), 1u);
    const Mat4d<double> placed = boxes[0]->calcTrafoTo(nullptr);
    EXPECT_NEAR(placed.getTranslation().y, 0, 2e-4);
    EXPECT_LT(std::acos(std::min(std::abs(placed.getRow(2).normalized().y), 1.0)), toRadians(0.005))
        << "square to the wall";
}

/// The numbers of `text` that are floats widened to double and written with the digits of a double, which would
/// then hold the noise of the float's binary form: 2.416f written as 2.4159998893737793.
std::vector<std::string> widenedFloatsIn(const std::string& text)
{
    std::vector<std::string> widened;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        const std::string_view digits = std::string_view(word).substr(word[0] == '+');
        double value = 0;
        const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (failed != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value) ||
            double(float(value)) != value)
            continue;
        char asFloat[32];
        const size_t floatLength =
            size_t(std::to_chars(std::begin(asFloat), std::end(asFloat), float(value)).ptr - asFloat);
        if (floatLength < digits.size())
            widened.push_back(word);
    }
    return widened;
}

TEST_F(ScanDepthPickByTools, WhatAClickTakesFromTheScanIsSavedInTheDigitsOfItsPoints)
{
    Yx::TempFolder folder;
    const auto install = [&](SmartPtr<Yx::EventHandler> handler) {
        handler->setTemporary(true);
        view.host->setEventHandler(handler);
    };
    // Off the wall's middle, where its points have coordinates that single precision does not hold.
    const Vec2i first = pixelAt({0.31, 0, -0.19}), second = pixelAt({-0.23, 0, 0.37});
    const std::pair<const char*, std::function<void()>> tools[] = {
        {"one-click clipping box",
         [&] {
             install(make<PickPointHandler>(PickPointHandler::CreateClippingBoxOneClick));
             click(first);
         }},
        {"note",
         [&] {
             install(make<CreateDocumentationObjectHandler>());
             click(first);
         }},
        {"reference point",
         [&] {
             install(make<SetReferencePointHandler>());
             click(first);
         }},
        {"measure",
         [&] {
             install(make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false));
             click(first);
             click(second);
         }},
        {"level on surface",
         [&] {
             install(make<PickPointHandler>(PickPointHandler::LevelViewObjectOneClick));
             click(first);
         }},
        // Last, since its scan stands before the wall: as a quick view marks what it identifies on a scan's cell.
        {"identification's marker",
         [&] {
             const auto scan = loadedGridScan(4, 3, flatWall(0.1), "Station");
             add(scan);
             ASSERT_TRUE(Yx::ObjectMarker::createAndAttachToModel(scan, {3, 1}, false));
         }},
    };
    for (const auto& [name, use] : tools) {
        SCOPED_TRACE(name);
        view.frame();
        const auto before = Yx::savedEntries(folder.path() / "before.Yxmod");
        use();
        Yx::SyncAll();
        view.host->installDefaultHandler();
        const auto after = Yx::savedEntries(folder.path() / "after.Yxmod");
        EXPECT_NE(after, before) << "the tool made something";
        for (const auto& [entry, bytes] : after) {
            std::vector<std::string> added = widenedFloatsIn(bytes), earlier = widenedFloatsIn(before.at(entry));
            for (const std::string& number : earlier) {
                if (const auto kept = std::ranges::find(added, number); kept != added.end())
                    added.erase(kept);
            }
            EXPECT_THAT(added, testing::IsEmpty()) << entry;
        }
        // A box cuts the wall away from the next clicks.
        for (const auto& box :
             model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true)->collect<Yx::ClippingBox>(1, 1))
            box->remove();
        Yx::SyncAll();
    }
}

TEST_F(ScanDepthPickByTools, AOneClickPlaneAtTheEdgeOfAPillarIsThePillarsOrTheWallsOrNoneWithAWord)
{
    // A pillar 2.5 m before the wall, its edge at x = 0.
    constexpr double Pillar = -2.5;
    addScanned(Yx::MemoryCloud().addWall({-1.5, Pillar, -0.75}, {0.01, 0, 0}, {0, 0, 0.01}, 151, {0, 0, 200}));
    Yx::SyncAll();
    view.frame();
    const Vec2i edge = pixelAt({0, Pillar, 0});
    int planes = 0, refused = 0;
    for (int column = -8; column <= 8; column += 2) {
        const Vec2i pixel(edge.x + column, edge.y);
        const size_t reasons = model->getNumExceptions();
        const auto picking = make<OneClickHandler>();
        picking->setTemporary(true);
        view.host->setEventHandler(picking);
        click(pixel);
        view.host->installDefaultHandler();
        if (picking->behaviour->planes.empty()) {
            ++refused;
            EXPECT_EQ(model->getNumExceptions(), reasons + 1) << "at " << column << ": a word of why";
            continue;
        }
        ++planes;
        const auto& [normal, inView] = picking->behaviour->planes[0];
        const Vec3 point = Vec3(inView) + view.scene().getParentTranslation();
        EXPECT_GT(std::abs(normal.y), std::cos(toRadians(1.0))) << "at " << column;
        EXPECT_LT(std::min(std::abs(point.y), std::abs(point.y - Pillar)), 0.005)
            << "at " << column << ": through " << point.x << ", " << point.y << ", " << point.z;
    }
    EXPECT_GE(planes, 6) << refused << " refused";
}

TEST_F(ScanDepthPick, AMeasurementBetweenTheLargePointsOfASparseObliqueWallStaysOnIt)
{
    _3Models::context()->changeScanPointSettings(&view.ogl(), [](ScanPointSettings& settings) {
        settings.pointSizeMode = PointSizeMode::Physical;
        settings.physicalPointSize = 0.5f;
    });
    const Wall sparse{10, 0.3, std::numbers::pi / 3};
    const auto [normal, onPlane] = addWall(sparse);
    const auto measuring = make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false);
    view.host->setEventHandler(measuring);
    // Halfway between two points along the wall, where only their discs are drawn.
    const Vec3 across(std::cos(sparse.turn), std::sin(sparse.turn), 0);
    for (const Vec3 between : {onPlane + across * 0.15, onPlane - across * 0.45 + Vec3(0, 0, 0.3)}) {
        const SVec2d<double> window = windowOf(between);
        click({int(std::lround(window.x)), int(std::lround(window.y))});
    }
    ASSERT_EQ(measuring->getMeasuredPoints().size(), 2u);
    for (const Vec3f& point : measuring->getMeasuredPoints())
        EXPECT_LT(std::abs((Vec3(point) - onPlane).dot(normal)), 0.01) << point.x << ", " << point.y << ", " << point.z;
}

/// The corner of a hall as three scanners see it from near the middle: a floor 1.6 m below the eye and a wall 12 m
/// ahead, points 3 cm apart across the view and, on the floor, 20 cm apart along it, shared out among the scans.
struct HallCorner : ScanUser {
    static constexpr double Across = 0.03, Along = 0.2, Floor = -1.6, Wall = 2;

    HallCorner()
    {
        std::array<Yx::MemoryCloud, 3> scans;
        int next = 0;
        const auto share = [&](const Vec3& point, Rgb8 color) {
            scans[size_t(next++ % 3)].points.push_back({point, color});
        };
        for (double x = -4; x <= 4; x += Across) {
            for (double y = Wall - 10; y < Wall; y += Along)
                share({x, y, Floor}, {0, 0, 200});
            for (double z = Floor; z <= Floor + 4; z += Across)
                share({x, Wall, z}, {200, 0, 0});
        }
        // Scanned from 10 m behind the camera, beyond a scanner's reach of the corner's points, so that the measuring
        // tool does not snap to them.
        const Vec3 scanner(Start - Vec3f(0, 10, 0));
        for (auto& cloud : scans) {
            for (auto& point : cloud.points)
                point.position -= scanner;
            const auto scan = make<Yx::PtSetObject>();
            scan->setDTrafoOut(Mat4d<double>::translation(scanner));
            const auto dataBase = make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, cloud.octree());
            dataBase->setTrafoToGlobal(Mat4d<double>::translation(scanner));
            scan->setOwnDataBase(dataBase);
            add(scan);
        }
        Yx::SyncAll();
        view.frame();
    }

    using Tool = std::function<std::optional<Vec3f>(Vec2i)>;
    /// Clicks once the view has drawn what it is asked to, as a user clicks on what is shown: a tool or a point that
    /// came before asks for a frame, whose depths a pick would wait for only so long.
    void clickWhenDrawn(Vec2i pixel)
    {
        view.frame();
        click(pixel);
    }
    /// In clear view, picks with each tool up a slant from the floor in front of the wall to the wall above it, and on
    /// points that are drawn as scan points where the scans have none.
    void expectEveryPickOnTheScansOrNothing(std::span<const std::pair<const char*, Tool>> tools)
    {
        // Drawn as scan points where the scans have none, 7 m before the wall.
        const Vec3f unbacked(1, Wall - 7, 0.3f);
        view.addNode(square(Probe::Points, unbacked, 0.2f, Green));
        view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, true);
        // As the command does.
        view.ogl().update(true);
        view.frame();
        ASSERT_TRUE(view.ogl().wasClearViewActive());
        // Up a slant from the floor in front of the wall to the wall above it, as in the measurement before, and on the
        // points that no scan holds.
        const SVec2d<double> corner = windowOf({0.3, Wall, Floor});
        std::vector<Vec2i> pixels;
        for (int row = -4; row <= 4; row += 2)
            pixels.push_back({int(corner.x) + row, int(corner.y) + row});
        for (const float x : {-0.1f, 0.f, 0.1f})
            pixels.push_back(view.pixelOf(unbacked + Vec3f(x, 0, x)));
        for (const auto& [name, pick] : tools) {
            SCOPED_TRACE(name);
            int taken = 0;
            for (const Vec2i pixel : pixels) {
                // What the last pick placed is drawn.
                view.frame();
                if (const auto point = pick(pixel)) {
                    ++taken;
                    EXPECT_LT(offTheScan(*point), 0.002) << "at " << pixel.x << ", " << pixel.y << ": " << point->x
                                                         << ", " << point->y << ", " << point->z;
                }
            }
            EXPECT_GE(taken, 2) << "of the 5 on the scans";
        }
    }

    /// How far the point lies from the scanned surfaces.
    static double offTheScan(const Vec3f& point)
    {
        const double fromFloor = std::hypot(point.z - Floor, std::max(0.0, point.y - Wall));
        const double fromWall = std::hypot(point.y - Wall, std::max(0.0, Floor - point.z));
        return std::min(fromFloor, fromWall);
    }
};

TEST_F(HallCorner, AMeasurementOnTheEdgeOfTheFloorFindsScanPointsWhateverTheEffect)
{
    const SVec2d<double> corner = windowOf({0.3, Wall, Floor});
    for (const bool clearView : {false, true}) {
        SCOPED_TRACE(clearView ? "clear view" : "no effect");
        view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, clearView);
        view.frame();
        const auto measuring = make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false);
        view.host->setEventHandler(measuring);
        // Up two slants from the floor in front of the wall to the wall above it.
        for (const int column : {0, 3}) {
            for (int row = -4; row <= 4; ++row)
                click({int(corner.x) + column + row, int(corner.y) + row});
        }
        for (const Vec3f& point : measuring->getMeasuredPoints())
            EXPECT_LT(offTheScan(point), 0.002) << point.x << ", " << point.y << ", " << point.z;
        EXPECT_GE(measuring->getMeasuredPoints().size(), 12u);
        tap(Yx::Key::Escape);
    }
}

/// Keeps the point it is handed, in the view's coordinates.
struct RecordingPoint : PickPointBehaviour {
    using PickPointBehaviour::PickPointBehaviour;
    void processPoint(const Vec3f& point) override { points.push_back(point); }
    std::vector<Vec3f> points;
};

struct PointPickHandler : ManipulatingHandler {
    PointPickHandler() : ManipulatingHandler(HandlerType::PickPoint)
    {
        auto recording = std::make_shared<RecordingPoint>(*this);
        behaviour = recording.get();
        setLeftMouseButtonBehaviour(std::move(recording));
    }
    RecordingPoint* behaviour;
};

/// Each tool that picks on the scans, in a test of its own: a clear-view frame takes long where the driver draws with
/// the processor, and every pick waits for one or two.
/// The documentation note that `click` places with the tool in `host`, or null where it places none.
SmartPtr<Yx::DocumentationObject> noteThatAClickPlaces(Yx::RootObject& model, ModelView& host,
                                                       const std::function<void()>& click)
{
    const auto folder = model.getSpecialFolder(Yx::ObjName::Documentation, true);
    const size_t before = folder->collect<Yx::DocumentationObject>(1, 1).size();
    const auto tool = make<CreateDocumentationObjectHandler>();
    tool->setTemporary(true);
    host.setEventHandler(tool);
    click();
    host.installDefaultHandler();
    const auto placed = folder->collect<Yx::DocumentationObject>(1, 1);
    return placed.size() == before ? nullptr : placed.back();
}

class HallCornerTool : public HallCorner, public testing::WithParamInterface<int> {
public:
    static constexpr const char* Names[] = {"Measure",          "AlignByPoints",  "ThreePointsOnASurface", "APoint",
                                            "APlaneByOneClick", "ReferencePoint", "Documentation"};

    HallCornerTool()
    {
        // Both kinds of depths are kept from every frame, as a tool that stays in use keeps them, so that a pick made
        // once a frame is drawn reads that frame's, rather than asking for a frame of its own and waiting for it only
        // so long.
        for (const bool pointsOnly : {false, true}) {
            keptDepths[pointsOnly] = make<DepthBufferSelector>();
            keptDepths[pointsOnly]->beginUsage(SmartPtr(&view.ogl()), pointsOnly);
        }
    }

    void install(SmartPtr<Yx::EventHandler> handler)
    {
        handler->setTemporary(true);
        view.host->setEventHandler(handler);
    }
    Vec3f sceneToGlobal(const Vec3f& point) const
    {
        return Vec3f(Vec3d<double>(point) + view.scene().getParentTranslation());
    }
    static Vec3f globalOf(const Yx::Object& object, const Vec3d<double>& position)
    {
        const Yx::AllocMain lock;
        return Vec3f(object.getParent()->calcTrafoTo(nullptr).transformPoint(position));
    }

    /// The tool of this test, under its name.
    std::pair<const char*, Tool> tool()
    {
        const std::pair<const char*, Tool> tools[] = {
            {"measure",
             [&](Vec2i pixel) -> std::optional<Vec3f> {
                 const auto measuring =
                     make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false);
                 install(measuring);
                 clickWhenDrawn(pixel);
                 const auto points = measuring->getMeasuredPoints();
                 tap(Yx::Key::Escape);
                 return points.empty() ? std::nullopt : std::optional(points[0]);
             }},
            {"align by points",
             [&](Vec2i pixel) -> std::optional<Vec3f> {
                 const auto [hit, point] = pickAlignmentPoint(pixel, &view.ogl());
                 return hit ? std::optional(Vec3f(point)) : std::nullopt;
             }},
            {"three points on a surface",
             [&](Vec2i pixel) -> std::optional<Vec3f> {
                 const auto corner = firstCornerOfThreeClicks(pixel, [&](Vec2i at) { clickWhenDrawn(at); });
                 return corner ? std::optional(sceneToGlobal(*corner)) : std::nullopt;
             }},
            {"a point, as for the grid or a flight",
             [&](Vec2i pixel) -> std::optional<Vec3f> {
                 const auto picking = make<PointPickHandler>();
                 install(picking);
                 clickWhenDrawn(pixel);
                 const auto points = picking->behaviour->points;
                 view.host->installDefaultHandler();
                 return points.empty() ? std::nullopt : std::optional(sceneToGlobal(points[0]));
             }},
            {"a plane by one click",
             [&](Vec2i pixel) -> std::optional<Vec3f> {
                 const auto picking = make<OneClickHandler>();
                 install(picking);
                 clickWhenDrawn(pixel);
                 const auto planes = picking->behaviour->planes;
                 view.host->installDefaultHandler();
                 return planes.empty() ? std::nullopt : std::optional(sceneToGlobal(planes[0].second));
             }},
            {"reference point",
             [&](Vec2i pixel) -> std::optional<Vec3f> {
                 const size_t before = model->collect<Yx::Point3d>().size();
                 install(make<SetReferencePointHandler>());
                 clickWhenDrawn(pixel);
                 view.host->installDefaultHandler();
                 const auto placed = model->collect<Yx::Point3d>();
                 if (placed.size() == before)
                     return std::nullopt;
                 return globalOf(*placed.back(), placed.back()->get(Yx::Point3d::Position));
             }},
            {"documentation",
             [&](Vec2i pixel) -> std::optional<Vec3f> {
                 const auto note = noteThatAClickPlaces(*model, *view.host, [&] { clickWhenDrawn(pixel); });
                 if (!note)
                     return std::nullopt;
                 return globalOf(*note, note->get(Yx::DocumentationObject::Position));
             }},
        };
        static_assert(std::size(tools) == std::size(Names));
        return tools[GetParam()];
    }

    std::array<SmartPtr<DepthBufferSelector>, 2> keptDepths;
};

TEST_P(HallCornerTool, InClearViewTakesAPointOfTheScansOrNothing)
{
    const auto picking = tool();
    expectEveryPickOnTheScansOrNothing({&picking, 1});
}

INSTANTIATE_TEST_SUITE_P(, HallCornerTool, testing::Range(0, int(std::size(HallCornerTool::Names))),
                         [](const auto& info) { return std::string(HallCornerTool::Names[info.param]); });

TEST_F(HallCorner, InClearViewANavigationPickTakesAPointOfTheScansOrNothing)
{
    // The camera's centre before a pick, far from anything: where it stays, the pick found nothing.
    const Vec3f unpicked(0, 1000, 1000);
    const auto centreAfter = [&](auto&& pickAt) -> std::optional<Vec3f> {
        view.host->installDefaultHandler();
        {
            const AllocCamera lock(view.camera());
            view.camera()->setRotCenter(unpicked);
        }
        view.frame();
        pickAt();
        Yx::SyncAll();
        const Vec3f centre = view.camera()->getRotCenter();
        view.lookAt(Vec3d<double>(Start));
        view.frame();
        if (centre == unpicked)
            return std::nullopt;
        return Vec3f(Vec3d<double>(centre) + view.scene().getParentTranslation());
    };
    const std::pair<const char*, Tool> tools[] = {
        {"rotation point by Shift and the middle button",
         [&](Vec2i pixel) {
             return centreAfter([&] {
                 press(Yx::Key::Shift);
                 click(pixel, Wheel);
                 release(Yx::Key::Shift);
             });
         }},
        {"fly to by a double click", [&](Vec2i pixel) { return centreAfter([&] { doubleClick(pixel); }); }},
    };
    expectEveryPickOnTheScansOrNothing(tools);
}

TEST_F(HallCorner, InClearViewAPickOnAnObjectBeforeTheScansTakesTheObject)
{
    const Vec3d<double> centre(-1, Wall - 4, 0);
    addBall(centre, 0.4);
    view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, true);
    view.ogl().update(true);
    view.frame();
    ASSERT_TRUE(view.ogl().wasClearViewActive());
    const auto picking = make<PointPickHandler>();
    picking->setTemporary(true);
    view.host->setEventHandler(picking);
    click(view.pixelOf(Vec3f(centre)));
    ASSERT_EQ(picking->behaviour->points.size(), 1u);
    const Vec3d<double> point = Vec3d<double>(picking->behaviour->points[0]) + view.scene().getParentTranslation();
    EXPECT_NEAR((point - centre).length(), 0.4, 0.01);
}

TEST_F(HallCorner, AOneClickPlaneAtTheFootOfTheWallIsTheFloorOrTheWallWhateverTheEffect)
{
    const SVec2d<double> corner = windowOf({0.3, Wall, Floor});
    for (const bool clearView : {false, true}) {
        SCOPED_TRACE(clearView ? "clear view" : "no effect");
        view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, clearView);
        view.ogl().update(true);
        view.frame();
        ASSERT_EQ(view.ogl().wasClearViewActive(), clearView);
        int planes = 0;
        // Up a slant from the floor in front of the wall to the wall above it.
        for (int row = -6; row <= 6; row += 2) {
            const Vec2i pixel(int(corner.x) + row, int(corner.y) + row);
            const auto picking = make<OneClickHandler>();
            picking->setTemporary(true);
            view.host->setEventHandler(picking);
            click(pixel);
            view.host->installDefaultHandler();
            for (const auto& [normal, inView] : picking->behaviour->planes) {
                ++planes;
                const Vec3f point(Vec3d<double>(inView) + view.scene().getParentTranslation());
                const bool floor = std::abs(normal.z) > std::abs(normal.y);
                std::ostringstream plane;
                plane << "at " << pixel.x << ", " << pixel.y << ": normal " << normal.x << ", " << normal.y << ", "
                      << normal.z << " through " << point.x << ", " << point.y << ", " << point.z;
                EXPECT_GT(std::abs(floor ? normal.z : normal.y), std::cos(toRadians(2.0))) << plane.str();
                EXPECT_LT(std::abs(floor ? point.z - Floor : point.y - Wall), 0.005) << plane.str();
                EXPECT_LT(offTheScan(point), 0.005) << plane.str();
            }
        }
        EXPECT_GE(planes, 4) << "of the 7 clicks";
    }
}

/// A room scanned from near its middle, a point to every degree of azimuth and elevation: 360 by 180 points, some
/// 3 cm apart on the ceiling above the scanner and more further off, so that what is drawn of a point covers far more
/// of the ceiling than the point itself; and a view of it, with the eyes from which it is clicked.
struct SparseRoomView {
    const char* name;
    Vec2i size;
    Vec3 scanner;
    double floor, ceiling, halfWidth, halfDepth;
    Vec3 looked;
    std::vector<Vec3> eyes;
    /// Whether every tool is clicked at the spots about `looked`.
    bool spots = true;
    /// Where the one-click tools are clicked besides: every this many pixels across the rows `gridRows` of the view,
    /// where Measure takes the ceiling; or nowhere.
    int gridStep = 0;
    std::pair<int, int> gridRows;
    /// Whether the points are shown in clear view, which blends the depths of the points about a pixel, rather than
    /// with their gaps filled.
    bool clearView = false;
};

/// The same view in clear view.
SparseRoomView inClearView(SparseRoomView room)
{
    room.clearView = true;
    return room;
}

struct SparseRoom : ScanUser, testing::WithParamInterface<SparseRoomView> {
    /// More than the points lie apart where the clicks go, seen from the corner.
    static constexpr double FarthestOffTheClick = 0.25;

    SparseRoom() : room(GetParam())
    {
        view.surface->resize(room.size);
        view.ogl().onSize(room.size.x, room.size.y, false);
        const auto file = folder.path() / "room.ptx";
        Yx::writePtx(file, {std::make_shared<Scanned>(room)});
        Yx::importPtx(*context, file);
        Yx::SyncAll();
        // As a host shows scans: what is drawn of the points lies in front of them, by centimetres at a slant, or in
        // clear view, which the host starts with.
        view.ogl().setEnableEffect(
            room.clearView ? OglViewer::ShaderEffect::ClearView : OglViewer::ShaderEffect::GapFilling, true);
        view.lookAt(room.eyes.front(), room.looked);
        view.frame();
    }

    /// What the scanner saw, column by column from the bottom up.
    struct Scanned : Yx::ScanSource {
        explicit Scanned(const SparseRoomView& room)
            : ScanSource({"Sparse room", 360, 180, Mat4d<double>::translation(room.scanner)}), room(room)
        {}
        void read(const Sink& sink) const override
        {
            std::vector<Yx::ScanPt> cells;
            for (int column = 0; column < 360; ++column) {
                for (int row = 0; row < 180; ++row) {
                    const double azimuth = toRadians(column + 0.5), elevation = toRadians(row + 0.5 - 90);
                    const Vec3 ray(std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
                                   std::sin(elevation));
                    cells.push_back(Yx::ScanPt::withColor(Vec3f(ray * distanceToTheRoom(room, ray)), {200, 200, 200}));
                }
            }
            sink(0, cells);
        }
        std::string identity() const override { return room.name; }
        SparseRoomView room;
    };

    /// How far the scanner saw along `ray`, from where it stood.
    static double distanceToTheRoom(const SparseRoomView& room, const Vec3& ray)
    {
        double nearest = 1e9;
        const auto towards = [&](double along, double bound) {
            if (along * bound > 0)
                nearest = std::min(nearest, bound / along);
        };
        towards(ray.z, room.ceiling - room.scanner.z);
        towards(ray.z, room.floor - room.scanner.z);
        for (const double side : {-1.0, 1.0}) {
            towards(ray.x, side * room.halfWidth - room.scanner.x);
            towards(ray.y, side * room.halfDepth - room.scanner.y);
        }
        return nearest;
    }

    /// The pixel, from the top left, at which the view shows the global point `point`.
    Vec2i pixelOf(const Vec3& point) const
    {
        const Vec3f window = view.camera()->fromWorldToClipSpace(Vec3f(point - view.scene().getParentTranslation()),
                                                                 room.size.x, room.size.y);
        return {int(std::lround(window.x)), int(std::lround(room.size.y - window.y))};
    }

    /// Where the ray of the pixel meets the plane of the ceiling, in global coordinates.
    Vec3 ceilingAt(Vec2i pixel) const
    {
        const Vec2i fromBottom{pixel.x, room.size.y - 1 - pixel.y};
        const Vec3 near = view.camera()->fromClipSpaceToWorld(fromBottom, -1, room.size.x, room.size.y),
                   far = view.camera()->fromClipSpaceToWorld(fromBottom, -10, room.size.x, room.size.y);
        const Vec3 along = far - near, offset = view.scene().getParentTranslation();
        return near + offset + along * ((room.ceiling - near.z - offset.z) / along.z);
    }

    /// Where the clicks go: on the ceiling around `looked`, on points and between them; each with the point of the
    /// ceiling that it shows.
    std::vector<std::pair<Vec2i, Vec3>> spotsOnTheCeiling() const
    {
        std::vector<std::pair<Vec2i, Vec3>> pixels;
        for (const Vec3& offset : {Vec3(0, 0, 0), Vec3(-0.27, -0.09, 0), Vec3(0.3, 0.37, 0), Vec3(-0.64, -0.31, 0),
                                   Vec3(1, 1.2, 0), Vec3(1.2, 0.6, 0)})
            pixels.push_back({pixelOf(room.looked + offset), room.looked + offset});
        return pixels;
    }

    /// Every `gridStep` pixels across the view, those at which Measure takes a point of the ceiling; each with the
    /// point of the ceiling that it shows.
    std::vector<std::pair<Vec2i, Vec3>> pixelsWhereMeasureTakesTheCeiling() const
    {
        std::vector<std::pair<Vec2i, Vec3>> pixels;
        if (room.gridStep == 0)
            return pixels;
        view.frame();
        for (int y = room.gridRows.first; y < room.gridRows.second; y += room.gridStep) {
            for (int x = room.gridStep / 2; x < room.size.x; x += room.gridStep) {
                const auto measured = surfacePointClickedAt(view.ogl(), {x, y});
                if (measured && std::abs(measured->z - room.ceiling) < 0.002)
                    pixels.push_back({{x, y}, ceilingAt({x, y})});
            }
        }
        return pixels;
    }

    const SparseRoomView room;
    Yx::TempFolder folder;
};

TEST_P(SparseRoom, EveryToolThatPicksOnTheCeilingTakesTheScanPointsPlace)
{
    const auto install = [&](SmartPtr<Yx::EventHandler> handler) {
        handler->setTemporary(true);
        view.host->setEventHandler(handler);
    };
    const auto globalOf = [](const Yx::Object& object, const Vec3d<double>& position) {
        const Yx::AllocMain lock;
        return object.getParent()->calcTrafoTo(nullptr).transformPoint(position);
    };
    const auto sceneToGlobal = [&](const Vec3f& point) {
        return Vec3d<double>(point) + view.scene().getParentTranslation();
    };
    using Tool = std::function<std::optional<Vec3>(Vec2i)>;
    const std::pair<const char*, Tool> oneClickTools[] = {
        {"one-click clipping box",
         [&](Vec2i pixel) -> std::optional<Vec3> {
             const auto folder = model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true);
             const size_t before = folder->collect<Yx::ClippingBox>(1, 1).size();
             install(make<PickPointHandler>(PickPointHandler::CreateClippingBoxOneClick));
             click(pixel);
             Yx::SyncAll();
             view.host->installDefaultHandler();
             const auto boxes = folder->collect<Yx::ClippingBox>(1, 1);
             if (boxes.size() == before)
                 return std::nullopt;
             const Vec3 placed = boxes.back()->calcTrafoTo(nullptr).getTranslation();
             // The next picks see all of the room again.
             boxes.back()->remove();
             Yx::SyncAll();
             return placed;
         }},
        {"one-click grid on the surface",
         [&](Vec2i pixel) -> std::optional<Vec3> {
             {
                 // Made, and hidden again so that the pick sees the ceiling alone.
                 const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
                 _3Grid::setDefaultInstanceVisible(&view.scene(), true);
                 _3Grid::setDefaultInstanceVisible(&view.scene(), false);
             }
             view.frame();
             _3Grid::getDefaultInstance(&view.scene(), false)->setAttachTo(_3Grid::Created);
             install(make<PickPointHandler>(PickPointHandler::AttachGridToSurfaceOneClick));
             click(pixel);
             view.host->installDefaultHandler();
             _3Grid* grid = _3Grid::getDefaultInstance(&view.scene(), false);
             if (!grid || grid->getAttachedTo() != _3Grid::OnSurface)
                 return std::nullopt;
             return Vec3(grid->getGridAttrContainer()->get(_3GridAttrContainer::Position));
         }},
    };
    const std::pair<const char*, Tool> pointTools[] = {
        {"measure",
         [&](Vec2i pixel) -> std::optional<Vec3> {
             const auto measuring = make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false);
             install(measuring);
             click(pixel);
             const auto points = measuring->getMeasuredPoints();
             tap(Yx::Key::Escape);
             return points.empty() ? std::nullopt : std::optional(Vec3(points[0]));
         }},
        {"documentation",
         [&](Vec2i pixel) -> std::optional<Vec3> {
             const auto note = noteThatAClickPlaces(*model, *view.host, [&] { click(pixel); });
             if (!note)
                 return std::nullopt;
             const Vec3 place = globalOf(*note, note->get(Yx::DocumentationObject::Position));
             // Its sign is drawn before the ceiling, where the next pick would take it.
             note->remove();
             Yx::SyncAll();
             return place;
         }},
        {"three points on a surface",
         [&](Vec2i pixel) -> std::optional<Vec3> {
             const auto corner = firstCornerOfThreeClicks(pixel, [&](Vec2i at) { click(at); });
             return corner ? std::optional(sceneToGlobal(*corner)) : std::nullopt;
         }},
        {"align by points",
         [&](Vec2i pixel) -> std::optional<Vec3> {
             const auto [hit, point] = pickAlignmentPoint(pixel, &view.ogl());
             return hit ? std::optional(Vec3(point)) : std::nullopt;
         }},
        {"the default grid at a point",
         [&](Vec2i pixel) -> std::optional<Vec3> {
             install(make<PickPointHandler>(PickPointHandler::SetPosDefaultGrid));
             click(pixel);
             view.host->installDefaultHandler();
             _3Grid* grid = _3Grid::getDefaultInstance(&view.scene(), false);
             if (!grid || grid->getAttachedTo() == _3Grid::OnSurface)
                 return std::nullopt;
             return Vec3(grid->getGridAttrContainer()->get(_3GridAttrContainer::Position));
         }},
        {"reference point",
         [&](Vec2i pixel) -> std::optional<Vec3> {
             const size_t before = model->collect<Yx::Point3d>().size();
             install(make<SetReferencePointHandler>());
             click(pixel);
             view.host->installDefaultHandler();
             const auto placed = model->collect<Yx::Point3d>();
             if (placed.size() == before)
                 return std::nullopt;
             const Vec3 reference = globalOf(*placed.back(), placed.back()->get(Yx::Point3d::Position));
             placed.back()->remove();
             Yx::SyncAll();
             return reference;
         }},
    };
    // Every tool at the spots about the place looked at; the tools that fit a plane also wherever across the view
    // Measure takes the ceiling.
    const auto expectOnTheCeiling = [&](std::span<const std::pair<const char*, Tool>> tools,
                                        std::span<const std::pair<Vec2i, Vec3>> pixels, const Vec3& eye) {
        for (const auto& [name, pick] : tools) {
            SCOPED_TRACE(testing::Message() << name << " from " << eye.x << ", " << eye.y << ", " << eye.z);
            for (const auto& [pixel, shown] : pixels) {
                view.frame();
                const auto point = pick(pixel);
                EXPECT_TRUE(point) << "at " << pixel.x << ", " << pixel.y;
                if (point) {
                    EXPECT_NEAR(point->z, room.ceiling, 0.002)
                        << "at " << pixel.x << ", " << pixel.y << ": " << point->x << ", " << point->y;
                    // Under the click, or at the scan point nearest to it, which lies less than a spacing of the
                    // points off.
                    EXPECT_LT(Vec3(point->x - shown.x, point->y - shown.y, 0).length(), FarthestOffTheClick)
                        << "at " << pixel.x << ", " << pixel.y << ": " << point->x << ", " << point->y;
                }
            }
        }
    };
    for (const Vec3& eye : room.eyes) {
        view.lookAt(eye, room.looked);
        view.frame();
        ASSERT_EQ(view.ogl().wasClearViewActive(), room.clearView);
        if (room.spots) {
            const auto spots = spotsOnTheCeiling();
            expectOnTheCeiling(oneClickTools, spots, eye);
            expectOnTheCeiling(pointTools, spots, eye);
        }
        expectOnTheCeiling(oneClickTools, pixelsWhereMeasureTakesTheCeiling(), eye);
    }
}

/// A room scanned from its middle, in a small view, looked at from the scanner and from a corner.
const SparseRoomView smallRoomView{
    "small view", {400, 300}, {0, 0, 0}, -1.5, 3, 4, 4, {1.5, 2, 3}, {{0, 0, 0}, {-3.5, -3.5, -1}}};

/// As a host window of its usual size shows a room scanned off its middle, looked at from beside the scanner; the
/// view's rows `rows` clicked every 50 pixels, or the spots about the place looked at.
SparseRoomView hostView(const char* name, std::pair<int, int> rows)
{
    constexpr int Step = 50;
    const bool spots = rows.first == rows.second;
    return {name, {800, 600}, {0.5, 0.3, 1.5}, 0, 3, 4, 3, {2.5, 1.3, 3}, {{0.5, 0.3, 1.2}}, spots, Step, rows};
}

// From the scanner and from a corner of the room, where the ceiling is seen aslant and its points are far apart; and
// in a host's view, where far off the ceiling's points lie farther apart than the drawn points fill.
INSTANTIATE_TEST_SUITE_P(, SparseRoom,
                         testing::Values(smallRoomView, hostView("host view", {}), hostView("host view top", {25, 175}),
                                         hostView("host view middle", {175, 325}),
                                         hostView("host view bottom", {325, 600}), inClearView(smallRoomView),
                                         inClearView(hostView("host view", {})),
                                         inClearView(hostView("host view top", {25, 175})),
                                         inClearView(hostView("host view middle", {175, 325})),
                                         inClearView(hostView("host view bottom", {325, 600}))),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             if (info.param.clearView)
                                 name += " in clear view";
                             std::ranges::replace(name, ' ', '_');
                             return name;
                         });
/// What the navigation takes of a click, on the surfaces of `Room`: the rotation centre of Shift and the middle button,
/// the end of a double click's flight, and the point that a notch of the wheel zooms towards.
template <class Room>
struct NavigationPicks : Room {
    /// A surface of the room as a plane: the points `p` with `normal.dot(p) == offset`.
    struct Plane {
        Vec3 normal;
        double offset;
        double off(const Vec3& point) const { return normal.dot(point) - offset; }
    };

    /// A notch of the wheel takes a sixteenth of the way to the point that it zooms towards.
    static constexpr double NotchTakes = 1.0 / 16;
    /// The rotation centre before a pick, far from anything: where it stays, the pick found nothing.
    static constexpr Vec3f Unpicked{0, 1000, 1000};

    Vec3 global(const Vec3f& inView) const { return Vec3d<double>(inView) + this->view.scene().getParentTranslation(); }
    /// The rotation centre after `pickAt`, in global coordinates; none where it did not move.
    std::optional<Vec3> centreAfter(const std::function<void()>& pickAt)
    {
        {
            const AllocCamera lock(this->view.camera());
            this->view.camera()->setRotCenter(Unpicked);
        }
        this->view.frame();
        pickAt();
        Yx::SyncAll();
        const Vec3f centre = this->view.camera()->getRotCenter();
        if (centre == Unpicked)
            return std::nullopt;
        return global(centre);
    }

    /// A flight runs on a thread of its own and sets its end pose for a moment before it leaves: it has ended once it
    /// has been seen running and then not, however late it begins.
    static void waitForTheFlight()
    {
        const auto end = Yx::patienceEnds();
        for (bool flying = false, flown = false; !flown && std::chrono::steady_clock::now() < end;) {
            const bool wasFlying = std::exchange(flying, CameraAnimation::isRunningAnimation());
            flown = wasFlying && !flying;
        }
    }

    /// From `eye` towards `looked`, with and without clear view, each navigation pick at each of the pixels, checked
    /// against the surface that the pixel shows: on it, within `nearTheClick` of the point shown.
    void expectEveryNavigationPickOn(const Plane& surface, const Vec3& eye, const Vec3& looked,
                                     const std::vector<std::pair<Vec2i, Vec3>>& pixels, double nearTheClick)
    {
        auto& view = this->view;
        using Pick = std::function<std::optional<Vec3>(Vec2i)>;
        const std::pair<const char*, Pick> picks[] = {
            {"rotation centre by Shift and the middle button",
             [&](Vec2i pixel) {
                 return centreAfter([&] {
                     this->press(Yx::Key::Shift);
                     this->click(pixel, User::Wheel);
                     this->release(Yx::Key::Shift);
                 });
             }},
            {"flight of a double click",
             [&](Vec2i pixel) -> std::optional<Vec3> {
                 const Vec3 before = global(this->eye());
                 const auto target = centreAfter([&] {
                     this->doubleClick(pixel);
                     waitForTheFlight();
                 });
                 if (!target)
                     return std::nullopt;
                 // The flight ends on the line from the target back to where it began, short of the target by its
                 // stand-off, on this side of the surface.
                 const Vec3 after = global(this->eye());
                 const Vec3 back = (before - *target).normalized();
                 EXPECT_LT(((after - *target) - back * (after - *target).dot(back)).length(), 0.001);
                 EXPECT_GT((after - *target).dot(back), 0.1);
                 EXPECT_GT(surface.off(after) * surface.off(before), 0) << "the flight ends behind the surface";
                 return target;
             }},
            {"centre of the orbit on the middle of the view, after a click",
             [&](Vec2i pixel) {
                 // Turned so that the middle of the view shows what the pixel's centre showed.
                 const auto [width, height] = view.ogl().getViewSize();
                 const Vec3f ahead(
                     view.camera()->fromPixelCentreToWorld({pixel.x, height - 1 - pixel.y}, -10, width, height));
                 view.lookAt(eye, global(ahead));
                 view.frame();
                 return centreAfter([&] { this->click(view.ogl().getViewSize() / 2); });
             }},
            {"zoom towards the cursor",
             [&](Vec2i pixel) -> std::optional<Vec3> {
                 const Vec3 before = global(this->eye());
                 this->turnWheel(Yx::WheelDelta, pixel);
                 const Vec3 after = global(this->eye());
                 if ((after - before).length() == 0)
                     return std::nullopt;
                 return before + (after - before) / NotchTakes;
             }},
        };
        for (const bool clearView : {false, true}) {
            view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, clearView);
            view.ogl().update(true);
            for (const auto& [name, pick] : picks) {
                SCOPED_TRACE(testing::Message() << name << (clearView ? " in clear view" : ""));
                for (const auto& [pixel, shown] : pixels) {
                    view.host->installDefaultHandler();
                    view.lookAt(eye, looked);
                    view.frame();
                    ASSERT_EQ(view.ogl().wasClearViewActive(), clearView);
                    const auto point = pick(pixel);
                    EXPECT_TRUE(point) << "at " << pixel.x << ", " << pixel.y;
                    if (!point)
                        continue;
                    std::ostringstream where;
                    where << "at " << pixel.x << ", " << pixel.y << ": " << point->x << ", " << point->y << ", "
                          << point->z;
                    EXPECT_LT(std::abs(surface.off(*point)), 0.002) << where.str();
                    const Vec3 along = (*point - shown) - surface.normal * surface.normal.dot(*point - shown);
                    EXPECT_LT(along.length(), nearTheClick) << where.str();
                }
            }
        }
        view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, false);
    }
};

using NavigationOnASparseCeiling = NavigationPicks<SparseRoom>;

TEST_P(NavigationOnASparseCeiling, EveryNavigationPickTakesTheCeilingWhereMeasureTakesIt)
{
    // From a corner of the room, where the ceiling is seen aslant and its points are far apart.
    const Vec3 eye = room.eyes.back();
    view.lookAt(eye, room.looked);
    expectEveryNavigationPickOn({{0, 0, 1}, room.ceiling}, eye, room.looked, spotsOnTheCeiling(), FarthestOffTheClick);
}

INSTANTIATE_TEST_SUITE_P(, NavigationOnASparseCeiling, testing::Values(smallRoomView),
                         [](const auto&) { return std::string("small_view"); });

using NavigationOnADenseWall = NavigationPicks<HallCorner>;

TEST_F(NavigationOnADenseWall, EveryNavigationPickTakesTheWallWhereMeasureTakesIt)
{
    const Vec3 eye(Start), looked(0, 0, 0);
    std::vector<std::pair<Vec2i, Vec3>> pixels;
    for (const Vec3 shown : {Vec3(0.3, Wall, 0), Vec3(-1, Wall, 0.8), Vec3(1.4, Wall, -0.9)}) {
        const SVec2d<double> window = windowOf(shown);
        pixels.push_back({{int(std::lround(window.x)), int(std::lround(window.y))}, shown});
    }
    // A pixel is some 4.5 cm wide on the wall. A pick takes the nearest of the pixels closest to the click, up to two
    // pixels from it; the orbit's centre is taken at the middle pixel, whose centre lies half a pixel's diagonal from
    // the middle that the view is turned to, and clear view's blended depths may settle a pixel on.
    constexpr double nearTheClick = 0.15;
    expectEveryNavigationPickOn({{0, 1, 0}, Wall}, eye, looked, pixels, nearTheClick);
}

/// A plane of scan points that rises by 20° along y, 4 cm apart, seen aslant from the camera's place, with gap
/// filling on as a host shows scans. Its points lie exactly on the plane, so what a click takes of it can be told to
/// the tenth of a millimetre and a hundredth of a degree.
struct SlantedPlane : ScanUser {
    static constexpr double Slope = 20 * std::numbers::pi / 180, Spacing = 0.04;
    static constexpr int Count = 101;

    SlantedPlane()
    {
        const double half = Spacing * (Count - 1) / 2;
        addScan(Yx::MemoryCloud().addWall({-half, -half, -half * std::tan(Slope)}, {Spacing, 0, 0},
                                          {0, Spacing, Spacing * std::tan(Slope)}, Count, {200, 200, 200}));
        eye = Vec3(0.5, -5.5, 1.2);
        view.lookAt(eye, {0, 0, 0});
        view.ogl().setEnableEffect(OglViewer::ShaderEffect::GapFilling, true);
        // Both kinds of depths are kept from every frame, as a tool that stays in use keeps them: a pick that asked
        // for a frame of its own here would wait for it only so long.
        for (const bool pointsOnly : {false, true}) {
            keptDepths[pointsOnly] = make<DepthBufferSelector>();
            keptDepths[pointsOnly]->beginUsage(SmartPtr(&view.ogl()), pointsOnly);
        }
        view.frame();
    }
    ~SlantedPlane() override
    {
        for (const auto& depths : keptDepths)
            depths->endUsage();
    }
    static Vec3 normal() { return {0, -std::sin(Slope), std::cos(Slope)}; }
    static double offPlane(const Vec3& point) { return std::abs(point.dot(normal())); }
    /// In degrees, whichever way the normal points.
    static double degreesOff(Vec3 other)
    {
        const double cosine = std::min(std::abs(other.normalized().dot(normal())), 1.0);
        return std::acos(cosine) * 180 / std::numbers::pi;
    }
    /// Three pixels that show the plane, far apart.
    std::array<Vec2i, 3> threePixels() const
    {
        std::array<Vec2i, 3> pixels;
        const Vec3 onPlane[] = {
            {-1.2, -1, -std::tan(Slope)}, {1, 0.8, 0.8 * std::tan(Slope)}, {0.9, -1.3, -1.3 * std::tan(Slope)}};
        for (size_t i = 0; i < pixels.size(); ++i) {
            const SVec2d<double> window = windowOf(onPlane[i]);
            pixels[i] = {int(std::lround(window.x)), int(std::lround(window.y))};
        }
        return pixels;
    }
    Vec3 sceneToGlobal(const Vec3f& point) const { return Vec3d<double>(point) + view.scene().getParentTranslation(); }
    void install(SmartPtr<Yx::EventHandler> handler)
    {
        handler->setTemporary(true);
        view.host->setEventHandler(handler);
    }

    /// What a tool took of the three clicks: the points in global coordinates, and the normal of the plane that it
    /// went by, or that of its points.
    struct Taken {
        std::vector<Vec3> points;
        std::optional<Vec3> normal;
        /// Of the normals taken so far and `other`, the one furthest off the plane's.
        Vec3 worst(const Vec3& other) const
        {
            return normal && degreesOff(*normal) > degreesOff(other) ? *normal : other;
        }
        void add(const std::optional<Vec3>& point, const Vec3& fitted)
        {
            if (point)
                points.push_back(*point);
            normal = worst(fitted);
        }
    };
    /// Clicks at `pixel` with `tool`, once the view has drawn what the last tool left, and waits for what it does.
    void clickWith(SmartPtr<Yx::EventHandler> tool, Vec2i pixel)
    {
        install(std::move(tool));
        view.frame();
        view.frame();
        click(pixel);
        Yx::SyncAll();
        view.host->installDefaultHandler();
    }
    /// Looks at the plane's middle from `from`, as the next clicks see it.
    void lookFrom(const Vec3& from)
    {
        eye = from;
        view.lookAt(eye, {0, 0, 0});
        view.frame();
    }
    /// The rotation centre in global coordinates after `pick`, or none where the pick left it. The camera is put back
    /// where it looked from, for the next click.
    std::optional<Vec3> rotationCentreAfter(const std::function<void()>& pick)
    {
        const Vec3f unpicked(0, 1000, 1000);
        {
            const AllocCamera lock(view.camera());
            view.camera()->setRotCenter(unpicked);
        }
        view.frame();
        pick();
        Yx::SyncAll();
        const Vec3f centre = view.camera()->getRotCenter();
        lookFrom(eye);
        if (centre == unpicked)
            return std::nullopt;
        return sceneToGlobal(centre);
    }
    /// Clicks with each tool that takes a point or a plane of a click, and holds what it takes to the plane.
    void everyToolTakesOfAClickThePointOnThePlaneThatMeasureTakes();
    Vec3 eye;
    std::array<SmartPtr<DepthBufferSelector>, 2> keptDepths;
};

/// A grid kept in the model, level through the plane's middle: it lies between the eye and the lower half of the
/// plane, where a click sees the points through its empty cells. Far behind the plane a ball fills the view, so that
/// the click's ray meets an object, as it meets a scan's in a host.
struct SlantedPlaneBehindAGrid : SlantedPlane {
    SlantedPlaneBehindAGrid()
    {
        addBall({0, 30, -32}, 39);
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        _3Grid* grid = _3Grid::getDefaultInstance(&view.scene(), true);
        grid->attachGridTo3Object(&view.scene(), true);
        grid->setVisible(true);
        stored = grid->storeInWorkspace(true);
        if (stored != grid)
            grid->setVisible(false);
    }
    _3Grid* stored = nullptr;
};

TEST_F(SlantedPlaneBehindAGrid, EveryToolTakesOfAClickThroughTheGridsCellsThePointOnThePlane)
{
    ASSERT_TRUE(stored);
    everyToolTakesOfAClickThePointOnThePlaneThatMeasureTakes();
}

TEST_F(SlantedPlane, EveryToolTakesOfAClickThePointOnThePlaneThatMeasureTakes)
{
    everyToolTakesOfAClickThePointOnThePlaneThatMeasureTakes();
}

void SlantedPlane::everyToolTakesOfAClickThePointOnThePlaneThatMeasureTakes()
{
    using Tool = std::function<Taken(std::span<const Vec2i>)>;
    const auto threeClicks = [&](std::span<const Vec2i> pixels) {
        for (const Vec2i pixel : pixels) {
            view.frame();
            click(pixel);
        }
    };
    // The view's grid, made and hidden again so that the click sees the plane alone, after a click of the grid tool.
    const auto gridAfterClickWith = [&](PickPointHandler::PickPtHandlerBehaviour mode, Vec2i pixel) {
        {
            const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
            _3Grid::setDefaultInstanceVisible(&view.scene(), true);
            _3Grid::setDefaultInstanceVisible(&view.scene(), false);
        }
        clickWith(make<PickPointHandler>(mode), pixel);
        return _3Grid::getDefaultInstance(&view.scene(), false);
    };
    // Of three points far apart, the plane is right to a hundredth of a degree. A plane by one click is fitted to the
    // points of a patch a few decimetres wide, which the scan holds up to 0.2 mm off the plane.
    constexpr double Degrees = 0.01, DegreesOfAPatch = 0.05;
    // A tool that takes the clicked point itself takes the one that Measure takes; one that fits a plane centres it
    // on the patch about that point.
    enum Takes { TakesTheClickedPoint, Fits };
    const std::tuple<const char*, double, Takes, Tool> tools[] = {
        {"measure", Degrees, TakesTheClickedPoint,
         [&](std::span<const Vec2i> pixels) {
             const auto measuring = make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false);
             install(measuring);
             threeClicks(pixels);
             Taken taken;
             for (const Vec3f& point : measuring->getMeasuredPoints())
                 taken.points.emplace_back(point);
             tap(Yx::Key::Escape);
             // What it measured is drawn over the plane, where the next tools would take it.
             for (const auto& measurement : model->collect<Yx::MeasureObject>())
                 measurement->remove();
             Yx::SyncAll();
             return taken;
         }},
        {"three points on a surface, as to look at, level, lay a grid or a clipping box", Degrees, TakesTheClickedPoint,
         [&](std::span<const Vec2i> pixels) {
             const auto triangle = pickTriangle<RecordingTriangle>();
             threeClicks(pixels);
             view.host->installDefaultHandler();
             Taken taken;
             for (const auto& corners : triangle->triangles) {
                 for (const Vec3f& corner : corners)
                     taken.points.push_back(sceneToGlobal(fromRootFrameToView(view.ogl(), corner)));
             }
             return taken;
         }},
        {"level on surface by three points", Degrees, Fits,
         [&](std::span<const Vec2i> pixels) {
             model->setLeveled(false);
             const auto level = pickTriangle<AlignViewObjToPickedTriangleBehavior>(true);
             threeClicks(pixels);
             view.host->installDefaultHandler();
             Taken taken;
             // The plane's normal that the turn takes to the vertical.
             const auto turned = model->getDTrafoOut();
             if (turned) {
                 Mat4d<double> back = *turned;
                 back.invert();
                 taken.normal = back.transformDirection(Vec3(0, 0, 1));
             }
             model->setDTrafoOut(Mat4d<double>());
             Yx::SyncAll();
             return taken;
         }},
        {"align by three points", Degrees, TakesTheClickedPoint,
         [&](std::span<const Vec2i> pixels) {
             Taken taken;
             for (const Vec2i pixel : pixels) {
                 view.frame();
                 if (const auto [hit, point] = pickAlignmentPoint(pixel, &view.ogl()); hit)
                     taken.points.emplace_back(point);
             }
             return taken;
         }},
        {"one click", DegreesOfAPatch, Fits,
         [&](std::span<const Vec2i> pixels) {
             Taken taken;
             for (const Vec2i pixel : pixels) {
                 const auto picking = make<OneClickHandler>();
                 install(picking);
                 view.frame();
                 click(pixel);
                 view.host->installDefaultHandler();
                 for (const auto& [normal, point] : picking->behaviour->planes)
                     taken.add(sceneToGlobal(point), Vec3(normal));
             }
             return taken;
         }},
        {"level on surface by one click", DegreesOfAPatch, Fits,
         [&](std::span<const Vec2i> pixels) {
             Taken taken;
             for (const Vec2i pixel : pixels) {
                 model->setLeveled(false);
                 clickWith(make<PickPointHandler>(PickPointHandler::LevelViewObjectOneClick), pixel);
                 const auto turned = model->getDTrafoOut();
                 if (turned) {
                     Mat4d<double> back = *turned;
                     back.invert();
                     taken.add(std::nullopt, back.transformDirection(Vec3(0, 0, 1)));
                 }
                 model->setDTrafoOut(Mat4d<double>());
                 Yx::SyncAll();
             }
             return taken;
         }},
        {"look at surface by one click", DegreesOfAPatch, Fits,
         [&](std::span<const Vec2i> pixels) {
             Taken taken;
             for (const Vec2i pixel : pixels) {
                 const auto centre = rotationCentreAfter([&] {
                     clickWith(make<PickPointHandler>(PickPointHandler::AlignCamToPlaneOneClick), pixel);
                     taken.normal = taken.worst(Vec3(view.camera()->extractCamDir()));
                 });
                 if (centre)
                     taken.points.push_back(*centre);
             }
             return taken;
         }},
        {"grid on surface by one click", DegreesOfAPatch, Fits,
         [&](std::span<const Vec2i> pixels) {
             Taken taken;
             for (const Vec2i pixel : pixels) {
                 _3Grid* grid = gridAfterClickWith(PickPointHandler::AttachGridToSurfaceOneClick, pixel);
                 if (grid && grid->getAttachedTo() == _3Grid::OnSurface) {
                     const auto attributes = grid->getGridAttrContainer();
                     taken.add(Vec3(attributes->get(_3GridAttrContainer::Position)),
                               Vec3(attributes->get(_3GridAttrContainer::Normal)));
                 }
                 const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
                 _3Grid::setDefaultInstanceVisible(&view.scene(), false);
             }
             return taken;
         }},
        {"clipping box by one click", DegreesOfAPatch, Fits,
         [&](std::span<const Vec2i> pixels) {
             Taken taken;
             const auto folder = model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true);
             for (const Vec2i pixel : pixels) {
                 clickWith(make<PickPointHandler>(PickPointHandler::CreateClippingBoxOneClick), pixel);
                 for (const auto& box : folder->collect<Yx::ClippingBox>(1, 1)) {
                     const Mat4d<double> placed = box->calcTrafoTo(nullptr);
                     taken.add(placed.getTranslation(), placed.getRow(2));
                     // The next clicks see all of the plane again.
                     box->remove();
                 }
                 Yx::SyncAll();
             }
             return taken;
         }},
        {"documentation", Degrees, TakesTheClickedPoint,
         [&](std::span<const Vec2i> pixels) {
             Taken taken;
             for (const Vec2i pixel : pixels) {
                 view.frame();
                 const auto note = noteThatAClickPlaces(*model, *view.host, [&] { click(pixel); });
                 if (!note)
                     continue;
                 {
                     const Yx::AllocMain lock;
                     taken.points.push_back(note->getParent()->calcTrafoTo(nullptr).transformPoint(
                         note->get(Yx::DocumentationObject::Position)));
                 }
                 // Its sign is drawn before the plane, where the next click would take it.
                 note->remove();
                 Yx::SyncAll();
             }
             return taken;
         }},
        {"reference point", Degrees, TakesTheClickedPoint,
         [&](std::span<const Vec2i> pixels) {
             Taken taken;
             for (const Vec2i pixel : pixels) {
                 const size_t before = model->collect<Yx::Point3d>().size();
                 clickWith(make<SetReferencePointHandler>(), pixel);
                 const auto placed = model->collect<Yx::Point3d>();
                 if (placed.size() == before)
                     continue;
                 {
                     const Yx::AllocMain lock;
                     taken.points.push_back(placed.back()->getParent()->calcTrafoTo(nullptr).transformPoint(
                         placed.back()->get(Yx::Point3d::Position)));
                 }
                 placed.back()->remove();
                 Yx::SyncAll();
             }
             return taken;
         }},
        {"the default grid at a point", Degrees, TakesTheClickedPoint,
         [&](std::span<const Vec2i> pixels) {
             Taken taken;
             for (const Vec2i pixel : pixels) {
                 _3Grid* grid = gridAfterClickWith(PickPointHandler::SetPosDefaultGrid, pixel);
                 if (grid && grid->getAttachedTo() != _3Grid::OnSurface)
                     taken.points.emplace_back(grid->getGridAttrContainer()->get(_3GridAttrContainer::Position));
             }
             return taken;
         }},
        {"rotation point", Degrees, TakesTheClickedPoint,
         [&](std::span<const Vec2i> pixels) {
             Taken taken;
             for (const Vec2i pixel : pixels) {
                 if (const auto centre = rotationCentreAfter(
                         [&] { clickWith(make<PickPointHandler>(PickPointHandler::SetRotationPt), pixel); }))
                     taken.points.push_back(*centre);
             }
             return taken;
         }},
        // Fly to Point takes its point as the row before does; the camera flies on after the click, so it is no row of
        // its own here.
    };
    // Slanted from the side, and from above at the plane's own slope.
    const std::pair<Vec3, const char*> eyes[] = {{{0.5, -5.5, 1.2}, "aslant"}, {{0, -2, 5}, "from above"}};
    constexpr double OnPlane = 0.0005;
    for (const auto& [from, seen] : eyes) {
        lookFrom(from);
        const auto pixels = threePixels();
        std::vector<Vec3> measured;
        for (const auto& [name, degrees, takes, pick] : tools) {
            SCOPED_TRACE(testing::Message() << name << ", " << seen);
            Taken taken = pick(pixels);
            if (measured.empty())
                measured = taken.points;
            if (taken.points.size() == 3 && !taken.normal)
                taken.normal = (taken.points[1] - taken.points[0]).cross(taken.points[2] - taken.points[0]);
            for (const Vec3& point : taken.points)
                EXPECT_LT(offPlane(point), OnPlane) << point.x << ", " << point.y << ", " << point.z;
            if (takes == TakesTheClickedPoint && taken.points.size() == measured.size()) {
                for (size_t i = 0; i < measured.size(); ++i)
                    EXPECT_LT((taken.points[i] - measured[i]).length(), OnPlane) << "at click " << i;
            }
            if (!taken.normal) {
                ADD_FAILURE() << "took " << taken.points.size() << " points and no plane";
                continue;
            }
            EXPECT_LT(degreesOff(*taken.normal), degrees);
        }
    }
}

/// A plane that rises by 20° along x, scanned from below its middle: a sparse scan of 40 by 30 points 5 cm apart, read
/// in the scanner's rows or as points without order, and a dense one of 200 by 150 points 1 cm apart.
struct SlopedScan {
    const char* name;
    int columns, rows;
    bool ordered;
    /// Where the last column lies, the first lying at x -1.
    double right = 1;
    Vec2i viewSize{400, 300};
};

struct SlopedPlane : ScanUser, testing::WithParamInterface<SlopedScan> {
    static constexpr double Slope = 20 * std::numbers::pi / 180, Left = -1, Near = 2, Far = 3.45;

    SlopedPlane()
    {
        const SlopedScan& scan = GetParam();
        view.surface->resize(scan.viewSize);
        view.ogl().onSize(scan.viewSize.x, scan.viewSize.y, false);
        if (scan.ordered) {
            const auto file = folder.path() / "sloped.ptx";
            Yx::writePtx(file, {std::make_shared<Scanned>(scan)});
            Yx::importPtx(*context, file);
        } else {
            Yx::MemoryCloud cloud;
            for (int cell = 0; cell < scan.columns * scan.rows; ++cell)
                cloud.points.push_back({pointOf(scan, cell / scan.rows, cell % scan.rows), {200, 200, 200}});
            const auto points = make<Yx::PtSetObject>();
            points->setOwnDataBase(
                make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, cloud.octree()));
            add(points);
        }
        Yx::SyncAll();
        view.lookAt({0, 0, 0}, {0, (Near + Far) / 2, 0});
        view.ogl().setEnableEffect(OglViewer::ShaderEffect::GapFilling, true);
        view.frame();
    }

    static Vec3 pointOf(const SlopedScan& scan, int column, int row)
    {
        const double x = Left + (scan.right - Left) * column / (scan.columns - 1);
        return {x, Near + (Far - Near) * row / (scan.rows - 1), x * std::tan(Slope)};
    }
    static double degreesOff(const Vec3& normal)
    {
        const Vec3 plane(-std::sin(Slope), 0, std::cos(Slope));
        return std::acos(std::min(std::abs(normal.normalized().dot(plane)), 1.0)) * 180 / std::numbers::pi;
    }

    struct Scanned : Yx::ScanSource {
        explicit Scanned(SlopedScan scan) : ScanSource({"Sloped plane", scan.columns, scan.rows, {}}), scan(scan) {}
        void read(const Sink& sink) const override
        {
            std::vector<Yx::ScanPt> cells;
            for (int column = 0; column < scan.columns; ++column) {
                for (int row = 0; row < scan.rows; ++row)
                    cells.push_back(Yx::ScanPt::withColor(Vec3f(pointOf(scan, column, row)), {200, 200, 200}));
            }
            sink(0, cells);
        }
        std::string identity() const override { return scan.name; }
        SlopedScan scan;
    };

    /// Clicks at `pixel` with the one-click tool `mode`, once the view has drawn what the last tool left.
    void clickWith(PickPointHandler::PickPtHandlerBehaviour mode, Vec2i pixel)
    {
        const auto tool = make<PickPointHandler>(mode);
        tool->setTemporary(true);
        view.host->setEventHandler(tool);
        view.frame();
        view.frame();
        click(pixel);
        Yx::SyncAll();
        view.host->installDefaultHandler();
    }

    Yx::TempFolder folder;
};

TEST_P(SlopedPlane, EveryOneClickToolFitsThePlaneOfThePointsUnderTheClickOrSaysWhyNot)
{
    // The normal that each tool went by, in global coordinates, or none where it took no plane.
    using Tool = std::function<std::optional<Vec3>(Vec2i)>;
    const std::pair<const char*, Tool> tools[] = {
        {"level on surface",
         [&](Vec2i pixel) -> std::optional<Vec3> {
             model->setLeveled(false);
             model->setDTrafoOut(Mat4d<double>());
             clickWith(PickPointHandler::LevelViewObjectOneClick, pixel);
             auto turned = model->getDTrafoOut();
             model->setDTrafoOut(Mat4d<double>());
             Yx::SyncAll();
             if (!turned || *turned == Mat4d<double>())
                 return std::nullopt;
             turned->invert();
             return turned->transformDirection(Vec3(0, 0, 1));
         }},
        {"grid on surface",
         [&](Vec2i pixel) -> std::optional<Vec3> {
             {
                 const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
                 _3Grid::setDefaultInstanceVisible(&view.scene(), true);
                 _3Grid::setDefaultInstanceVisible(&view.scene(), false);
             }
             clickWith(PickPointHandler::AttachGridToSurfaceOneClick, pixel);
             _3Grid* grid = _3Grid::getDefaultInstance(&view.scene(), false);
             std::optional<Vec3> normal;
             if (grid && grid->getAttachedTo() == _3Grid::OnSurface)
                 normal = Vec3(grid->getGridAttrContainer()->get(_3GridAttrContainer::Normal));
             const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
             _3Grid::setDefaultInstanceVisible(&view.scene(), false);
             return normal;
         }},
        {"clipping box on surface",
         [&](Vec2i pixel) -> std::optional<Vec3> {
             clickWith(PickPointHandler::CreateClippingBoxOneClick, pixel);
             std::optional<Vec3> normal;
             const auto folder = model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true);
             for (const auto& box : folder->collect<Yx::ClippingBox>(1, 1)) {
                 normal = box->calcTrafoTo(nullptr).getRow(2);
                 box->remove();
             }
             Yx::SyncAll();
             return normal;
         }},
        {"look at surface",
         [&](Vec2i pixel) -> std::optional<Vec3> {
             const Vec3f before = view.camera()->extractCamDir();
             clickWith(PickPointHandler::AlignCamToPlaneOneClick, pixel);
             const Vec3f after = view.camera()->extractCamDir();
             if (after == before)
                 return std::nullopt;
             return Vec3(after);
         }},
    };
    // On the plane's middle and towards its corners, on points and between them.
    const Vec3 spots[] = {{0, 2.72, 0},
                          {-0.42, 2.31, -0.42 * std::tan(Slope)},
                          {0.53, 3.1, 0.53 * std::tan(Slope)},
                          {0.31, 2.47, 0.31 * std::tan(Slope)}};
    constexpr double Degrees = 0.05;
    // From the scanner, and from afar, where a sparse scan's drawn points fill the gaps between them.
    const std::pair<Vec3, const char*> eyes[] = {{{0, 0, 0}, "from the scanner"}, {{-2, -3.5, 3}, "from afar"}};
    for (const auto& [eye, seen] : eyes) {
        for (const auto& [name, pick] : tools) {
            for (const Vec3& spot : spots) {
                SCOPED_TRACE(testing::Message() << name << " at " << spot.x << ", " << spot.y << ", " << seen);
                view.lookAt(eye, {0, (Near + Far) / 2, 0});
                const SVec2d<double> window = windowOf(spot);
                const size_t told = model->getExceptions().size();
                view.frame();
                const auto normal = pick({int(std::lround(window.x)), int(std::lround(window.y))});
                if (normal) {
                    EXPECT_LT(degreesOff(*normal), Degrees) << normal->x << ", " << normal->y << ", " << normal->z;
                    continue;
                }
                // A click that took no plane says why.
                const auto exceptions = model->getExceptions();
                ASSERT_GT(exceptions.size(), told) << "no plane and no word";
                EXPECT_EQ(exceptions.back().getCode(), Result::PlaneNotFound);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, SlopedPlane,
                         testing::Values(SlopedScan{"sparse scan", 40, 30, true},
                                         SlopedScan{"sparse points", 40, 30, false},
                                         SlopedScan{"dense scan", 200, 150, true},
                                         // Points 5 cm apart, in the view of a host window of its usual size.
                                         SlopedScan{"sparse scan in a host view", 40, 30, true, 0.95, {800, 600}}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::ranges::replace(name, ' ', '_');
                             return name;
                         });

} // namespace
} // namespace Yx3d
namespace Yx3d {
namespace {

/// A small clipping box that clips nothing, hung in the air before the plane, its label drawn over the plane: a click
/// on the label's dot or on its caption takes the plane behind them.
TEST_F(SlantedPlane, AClickOnALabelsDotOrCaptionTakesThePlaneBehindIt)
{
    const auto box = make<Yx::ClippingBox>();
    box->setName("Cut-away");
    box->enableClippingBox(false);
    const Vec3 onPlane(0.9, -1.3, -1.3 * std::tan(Slope));
    const Vec3 centre = onPlane + (eye - onPlane).normalized() * 1.5;
    box->setDTrafoOut(Mat4d<double>::scaling({0.1, 0.1, 0.1}) * Mat4d<double>::translation(centre));
    model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true)->addChild(box);
    Yx::SyncAll();
    view.frame();
    view.frame();
    const auto labels = view.nodeOf(box)->collect<_3LabelObject>();
    ASSERT_EQ(labels.size(), 1u);
    const SVec2d<double> anchor = windowOf(Vec3(labels[0]->getCachedPos()) + view.scene().getParentTranslation());
    const Vec2i dot{int(std::lround(anchor.x)), int(std::lround(anchor.y))};
    // The caption stands above the dot and to its right, in a box; its text lies about the box's middle.
    Vec2i low = Size, high{-1, -1};
    for (int up = 8; up < 60; ++up) {
        for (int right = 8; right < 120; ++right) {
            const Vec2i pixel{dot.x + right, dot.y - up};
            if (labels[0]->hit2d({pixel.x, Size.y - 1 - pixel.y}, &view.ogl())) {
                low = {std::min(low.x, pixel.x), std::min(low.y, pixel.y)};
                high = {std::max(high.x, pixel.x), std::max(high.y, pixel.y)};
            }
        }
    }
    ASSERT_GT(high.x, low.x + 20) << "no caption beside the dot";
    const Vec2i caption{(low.x + high.x) / 2, (low.y + high.y) / 2};
    for (const auto& [part, pixel] : {std::pair{"dot", dot}, std::pair{"caption", caption}}) {
        SCOPED_TRACE(part);
        const auto taken = surfacePointClickedAt(view.ogl(), pixel);
        ASSERT_TRUE(taken);
        EXPECT_LT(offPlane(*taken), 0.0005);
        {
            // Made, and hidden again, so that only the click puts it on a surface.
            const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
            _3Grid::setDefaultInstanceVisible(&view.scene(), true);
            _3Grid::setDefaultInstanceVisible(&view.scene(), false);
            _3Grid::getDefaultInstance(&view.scene(), false)->setAttachTo(_3Grid::Created);
        }
        clickWith(make<PickPointHandler>(PickPointHandler::AttachGridToSurfaceOneClick), pixel);
        _3Grid* grid = _3Grid::getDefaultInstance(&view.scene(), false);
        ASSERT_TRUE(grid && grid->getAttachedTo() == _3Grid::OnSurface);
        const auto attributes = grid->getGridAttrContainer();
        EXPECT_LT(offPlane(Vec3(attributes->get(_3GridAttrContainer::Position))), 0.0005);
        EXPECT_LT(degreesOff(Vec3(attributes->get(_3GridAttrContainer::Normal))), 0.05);
    }
}

} // namespace
} // namespace Yx3d

namespace Yx3d {
namespace {

TEST_F(SlantedPlane, EverySurfaceThatAToolTakesOfClicksFacesTheEyeThatSawIt)
{
    const auto threeClicks = [&](std::span<const Vec2i> pixels) {
        for (const Vec2i pixel : pixels) {
            view.frame();
            click(pixel);
        }
        view.host->installDefaultHandler();
    };
    const auto oneClick = [&](PickPointHandler::PickPtHandlerBehaviour mode, std::span<const Vec2i> pixels) {
        clickWith(make<PickPointHandler>(mode), pixels[0]);
    };
    const auto defaultGrid = [&] {
        const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
        _3Grid::setDefaultInstanceVisible(&view.scene(), true);
        _3Grid::setDefaultInstanceVisible(&view.scene(), false);
    };
    const auto gridNormal = [&]() -> std::optional<Vec3> {
        _3Grid* grid = _3Grid::getDefaultInstance(&view.scene(), false);
        if (!grid || (grid->getAttachedTo() != _3Grid::OnSurface && grid->getAttachedTo() != _3Grid::OnPickedPoints))
            return std::nullopt;
        return Vec3(grid->getGridAttrContainer()->get(_3GridAttrContainer::Normal));
    };
    const auto boxNormal = [&]() -> std::optional<Vec3> {
        std::optional<Vec3> normal;
        for (const auto& box :
             model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true)->collect<Yx::ClippingBox>(1, 1)) {
            normal = box->calcTrafoTo(nullptr).getRow(2);
            box->remove();
        }
        Yx::SyncAll();
        return normal;
    };
    // The normal that levelling turns to the vertical.
    const auto levelledNormal = [&]() -> std::optional<Vec3> {
        auto turned = model->getDTrafoOut();
        model->setDTrafoOut(Mat4d<double>());
        Yx::SyncAll();
        if (!turned || *turned == Mat4d<double>())
            return std::nullopt;
        turned->invert();
        return turned->transformDirection(Vec3(0, 0, 1));
    };
    // Looking at the surface, the camera stays on its side of it: the normal is that from the plane to the camera.
    const auto lookedFrom = [&](const std::function<void()>& look) -> std::optional<Vec3> {
        look();
        const Vec3 after = sceneToGlobal(view.camera()->getCamPos());
        lookFrom(eye);
        return (after - Vec3(0, 0, 0)).dot(normal()) > 0 ? normal() : -normal();
    };
    using Tool = std::function<std::optional<Vec3>(std::span<const Vec2i>)>;
    const std::pair<const char*, Tool> tools[] = {
        {"grid on surface by one click",
         [&](auto pixels) {
             defaultGrid();
             oneClick(PickPointHandler::AttachGridToSurfaceOneClick, pixels);
             return gridNormal();
         }},
        {"grid on surface by three points",
         [&](auto pixels) {
             defaultGrid();
             pickTriangle<AttachDefaultGridToSurfacetBehaviour>();
             threeClicks(pixels);
             return gridNormal();
         }},
        {"clipping box by one click",
         [&](auto pixels) {
             oneClick(PickPointHandler::CreateClippingBoxOneClick, pixels);
             return boxNormal();
         }},
        {"clipping box by three points",
         [&](auto pixels) {
             pickTriangle<CreateClippingBoxAttachedToSurfaceBehaviour>();
             threeClicks(pixels);
             return boxNormal();
         }},
        {"level on surface by one click",
         [&](auto pixels) {
             model->setLeveled(false);
             oneClick(PickPointHandler::LevelViewObjectOneClick, pixels);
             return levelledNormal();
         }},
        {"level on surface by three points",
         [&](auto pixels) {
             model->setLeveled(false);
             pickTriangle<AlignViewObjToPickedTriangleBehavior>(true);
             threeClicks(pixels);
             return levelledNormal();
         }},
        {"look at surface by one click",
         [&](auto pixels) { return lookedFrom([&] { oneClick(PickPointHandler::AlignCamToPlaneOneClick, pixels); }); }},
        {"look at surface by three points",
         [&](auto pixels) {
             return lookedFrom([&] {
                 pickTriangle<DefineCamAlignmentTrianglePointBehaviour>();
                 threeClicks(pixels);
             });
         }},
    };
    // From above the plane and from below it, the three clicks going round either way on the screen; the one-click
    // tools take the first of them.
    const std::pair<Vec3, const char*> eyes[] = {{{0, -2, 5}, "from above"}, {{0.5, -3, -4}, "from below"}};
    for (const auto& [from, seen] : eyes) {
        lookFrom(from);
        for (const bool reversed : {false, true})
            for (const auto& [name, take] : tools) {
                SCOPED_TRACE(testing::Message()
                             << name << ", " << seen << (reversed ? ", clicked the other way round" : ""));
                auto pixels = threePixels();
                if (reversed)
                    std::ranges::reverse(pixels);
                const auto taken = take(pixels);
                if (!taken) {
                    ADD_FAILURE() << "no plane";
                    continue;
                }
                EXPECT_LT(degreesOff(*taken), 0.1);
                EXPECT_GT(taken->normalized().dot(from), 0) << taken->x << ", " << taken->y << ", " << taken->z;
            }
    }
}

} // namespace
} // namespace Yx3d
