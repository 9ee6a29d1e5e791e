#include "view3d/selection/SelectionTest.h"

#include "OneClickRecording.h"

#include "model/ClippingBox.h"
#include "model/RootObject.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanImport.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/grid/_3GridContainers.h"
#include "view3d/interaction/CreateDocumentationObjectHandler.h"
#include "view3d/interaction/MeasureObject3dHandler.h"
#include "view3d/interaction/PickPointHandler.h"
#include "view3d/quickview/_3QuickviewIdentifyHandlers.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"

#include <functional>
#include <tuple>

namespace Yx3d {
namespace {

/// A room scanned from inside, a point to every degree of azimuth and elevation, with a ball on its far side; and a
/// view of it with or without clear view, from inside the room or from outside, where clear view shows the inside of
/// the room through the wall that was scanned from behind. Each pick is made on the ball and on the far wall beside
/// it.
struct Room {
    static constexpr Vec3 Scanner{0, 0, 1.5}, Ball{1.5, 1, 1};
    static constexpr double Radius = 0.3;
    static constexpr Vec3 Low{-3, -2, 0}, High{3, 2, 3};
    static constexpr Vec3 Outside{1.5, -6, 1}, Inside{-2, -1.5, 1.2};
    /// On the far wall, seen from both eyes beside the ball.
    static constexpr Vec3 OnTheFarWall{0.5, High.y, 1.5};

    /// How far the scanner saw along the unit `ray`.
    static double distanceAlong(const Vec3& ray)
    {
        double nearest = std::numeric_limits<double>::infinity();
        for (int axis = 0; axis < 3; ++axis) {
            for (const double bound : {Low[axis], High[axis]}) {
                if (const double along = (bound - Scanner[axis]) / ray[axis]; ray[axis] != 0 && along > 0)
                    nearest = std::min(nearest, along);
            }
        }
        const Vec3 fromBall = Scanner - Ball;
        const double half = fromBall.dot(ray), rest = fromBall.dot(fromBall) - Radius * Radius;
        if (const double square = half * half - rest; square > 0 && -half - std::sqrt(square) > 0)
            nearest = std::min(nearest, -half - std::sqrt(square));
        return nearest;
    }

    struct Scanned : Yx::ScanSource {
        Scanned() : ScanSource({"Room with a ball", 360, 180, Mat4d<double>::translation(Scanner)}) {}
        void read(const Sink& sink) const override
        {
            std::vector<Yx::ScanPt> cells;
            for (int column = 0; column < 360; ++column) {
                for (int row = 0; row < 180; ++row) {
                    const double azimuth = toRadians(column + 0.5), elevation = toRadians(row + 0.5 - 90);
                    const Vec3 ray(std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
                                   std::sin(elevation));
                    cells.push_back(Yx::ScanPt::withColor(Vec3f(ray * distanceAlong(ray)), {128, 128, 128}));
                }
            }
            sink(0, cells);
        }
        std::string identity() const override { return "room with a ball"; }
    };
};

/// The surfaces that a pixel may show, each as how far a point lies off it.
enum class Surface { Ball, FarWall, NearWall };

double offThe(Surface surface, const Vec3& point)
{
    switch (surface) {
    case Surface::Ball: return std::abs((point - Room::Ball).length() - Room::Radius);
    case Surface::FarWall: return std::abs(point.y - Room::High.y);
    case Surface::NearWall: return std::abs(point.y - Room::Low.y);
    }
    return 0;
}

const char* nameOf(Surface surface)
{
    switch (surface) {
    case Surface::Ball: return "the ball";
    case Surface::FarWall: return "the far wall";
    case Surface::NearWall: return "the near wall";
    }
    return "";
}

/// A pick that reads a point: what it takes of a click, in global coordinates, or nothing.
struct Pick {
    const char* name;
    /// Whether it takes a curved surface, or a flat one only.
    bool onTheBall, onAWall;
};

constexpr Pick Picks[] = {
    {"Identify sphere", true, false},
    {"Identify plane", false, true},
    {"Identify point", true, true},
    {"Measure", true, true},
    {"Level or Look at Surface", false, true},
    {"Grid on Surface", false, true},
    {"Clipping Box on Surface", false, true},
    {"Documentation", true, true},
    {"Orbit centre", true, true},
};

using Row = std::tuple<int, bool, bool, Yx::OctreeKind>; // pick, clear view, eye inside, octree

class RoomUser : public ScanUser {
protected:
    /// With the octree that the host builds, or with the older kind, which clear view draws otherwise.
    explicit RoomUser(Yx::OctreeKind octree = Yx::OctreeKind::Chunked)
    {
        const auto file = folder.path() / "room.ptx";
        Yx::writePtx(file, {std::make_shared<Room::Scanned>()});
        Yx::importPtx(*context, file, {.octree = octree});
        Yx::SyncAll();
    }

    void showFrom(const Vec3& eye, bool clearView)
    {
        view.ogl().setEnableEffect(OglViewer::ShaderEffect::ClearView, clearView);
        view.ogl().update(true);
        eyeAt = eye;
        view.lookAt(eyeAt, Room::Ball);
        view.frame();
    }

    void install(SmartPtr<Yx::EventHandler> handler)
    {
        handler->setTemporary(true);
        view.host->setEventHandler(handler);
    }
    Vec3 global(const Vec3f& inView) const { return Vec3d<double>(inView) + view.scene().getParentTranslation(); }
    static Vec3 globalOf(const Yx::Object& object, const Vec3& position)
    {
        const Yx::AllocMain lock;
        return object.getParent()->calcTrafoTo(nullptr).transformPoint(position);
    }
    /// What a fit in the view placed anew, of that kind.
    template <class Kind>
    SmartPtr<Kind> identified(const std::function<void()>& identify)
    {
        const auto before = model->collect<Kind>();
        identify();
        Yx::SyncAll();
        for (const auto& object : model->collect<Kind>()) {
            if (std::ranges::find(before, object) == before.end())
                return object;
        }
        return nullptr;
    }

    /// The point that the pick takes of a click at the pixel, or nothing.
    std::optional<Vec3> take(const Pick& pick, Vec2i pixel)
    {
        const auto identify = [&](const char* kind) {
            app->set(Yx::AppInterface::IdentifiedObjectType, String(kind));
            return [=, this] { make<QuickviewIdentifyObjectsHandler>()->create3dObject(view.host.get(), pixel); };
        };
        const std::string name = pick.name;
        if (name == "Identify sphere") {
            const auto sphere = identified<Yx::Sphere>(identify("Sphere"));
            if (!sphere)
                return std::nullopt;
            // The front of the ball that was found, which the eye sees.
            const Vec3 centre = globalOf(*sphere, sphere->get(Yx::Sphere::Position));
            return centre + (eyeAt - centre).normalized() * sphere->get(Yx::Sphere::Radius);
        }
        if (name == "Identify plane") {
            const auto plane = identified<Yx::Plane>(identify("Plane"));
            return plane ? std::optional(globalOf(*plane, plane->get(Yx::Plane::Position))) : std::nullopt;
        }
        if (name == "Identify point") {
            const auto point = identified<Yx::Point3d>(identify("Point"));
            return point ? std::optional(globalOf(*point, point->get(Yx::Point3d::Position))) : std::nullopt;
        }
        if (name == "Measure") {
            const auto measuring = make<MeasureObject3dHandler>(MeasureObject3dHandler::TypeCode, view.host, false);
            install(measuring);
            click(pixel);
            const auto points = measuring->getMeasuredPoints();
            tap(Yx::Key::Escape);
            return points.empty() ? std::nullopt : std::optional(Vec3(points[0]));
        }
        if (name == "Level or Look at Surface") {
            const auto picking = make<OneClickHandler>();
            install(picking);
            click(pixel);
            view.host->installDefaultHandler();
            const auto& planes = picking->behaviour->planes;
            return planes.empty() ? std::nullopt : std::optional(global(planes[0].second));
        }
        if (name == "Grid on Surface") {
            {
                // Made, and hidden again, so that the click sees the room alone.
                const AllocScene lock(&view.ogl(), AllocScene::getWriteContext());
                _3Grid::setDefaultInstanceVisible(&view.scene(), true);
                _3Grid::setDefaultInstanceVisible(&view.scene(), false);
            }
            view.frame();
            install(make<PickPointHandler>(PickPointHandler::AttachGridToSurfaceOneClick));
            click(pixel);
            view.host->installDefaultHandler();
            const _3Grid* grid = _3Grid::getDefaultInstance(&view.scene(), false);
            if (!grid || grid->getAttachedTo() != _3Grid::OnSurface)
                return std::nullopt;
            return Vec3(grid->getGridAttrContainer()->get(_3GridAttrContainer::Position));
        }
        if (name == "Clipping Box on Surface") {
            const auto boxes = model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true);
            install(make<PickPointHandler>(PickPointHandler::CreateClippingBoxOneClick));
            click(pixel);
            Yx::SyncAll();
            view.host->installDefaultHandler();
            const auto placed = boxes->collect<Yx::ClippingBox>(1, 1);
            return placed.empty() ? std::nullopt : std::optional(placed.back()->calcTrafoTo(nullptr).getTranslation());
        }
        if (name == "Documentation") {
            const auto notes = model->getSpecialFolder(Yx::ObjName::Documentation, true);
            install(make<CreateDocumentationObjectHandler>());
            click(pixel);
            view.host->installDefaultHandler();
            const auto placed = notes->collect<Yx::DocumentationObject>(1, 1);
            return placed.empty()
                       ? std::nullopt
                       : std::optional(globalOf(*placed.back(), placed.back()->get(Yx::DocumentationObject::Position)));
        }
        // Shift and the middle button.
        constexpr Vec3f Unpicked{0, 1000, 1000};
        {
            const AllocCamera lock(view.camera());
            view.camera()->setRotCenter(Unpicked);
        }
        view.host->installDefaultHandler();
        view.frame();
        press(Yx::Key::Shift);
        click(pixel, Wheel);
        release(Yx::Key::Shift);
        Yx::SyncAll();
        const Vec3f centre = view.camera()->getRotCenter();
        return centre == Unpicked ? std::nullopt : std::optional(global(centre));
    }

    /// The pixel at which the view shows the point, from the top left.
    Vec2i pixelAt(const Vec3& point) const
    {
        const SVec2d<double> window = windowOf(Vec3d<double>(Vec3f(point - view.scene().getParentTranslation())));
        return {int(std::lround(window.x)), int(std::lround(window.y))};
    }

    /// A point of the ball that both the scanner and the eye see, more or less towards the scanner.
    Vec3 onTheBall(double towardsTheScanner) const
    {
        const Vec3 toEye = (eyeAt - Room::Ball).normalized(), toScanner = (Room::Scanner - Room::Ball).normalized();
        return Room::Ball +
               (toEye * (1 - towardsTheScanner) + toScanner * towardsTheScanner).normalized() * Room::Radius;
    }

    Vec3 eyeAt;
    Yx::TempFolder folder;
};

class ClearViewPick : public RoomUser, public testing::WithParamInterface<Row> {
protected:
    ClearViewPick() : RoomUser(std::get<3>(GetParam()))
    {
        const auto [pick, clearView, inside, octree] = GetParam();
        showFrom(inside ? Room::Inside : Room::Outside, clearView);
    }

    const Pick& pick() const { return Picks[std::get<0>(GetParam())]; }
    bool clearView() const { return std::get<1>(GetParam()); }

    /// What the view draws at a point's pixel: without clear view, the wall before the room hides it from outside.
    Surface drawnAt(Surface behind) const
    {
        const bool hidden = !clearView() && eyeAt == Room::Outside;
        return hidden ? Surface::NearWall : behind;
    }

    /// On the ball, and on the far wall beside it, as the pick takes either.
    std::vector<std::pair<Vec3, Surface>> spots() const
    {
        std::vector<std::pair<Vec3, Surface>> spots;
        if (pick().onTheBall) {
            for (const double towardsTheScanner : {0.3, 0.6})
                spots.push_back({onTheBall(towardsTheScanner), Surface::Ball});
        }
        if (pick().onAWall)
            spots.push_back({Room::OnTheFarWall, Surface::FarWall});
        return spots;
    }
};

TEST_P(ClearViewPick, TakesTheSurfaceDrawnAtThePixel)
{
    // The surfaces lie metres apart; a fit of a plane to a patch of the ball lies a little inside it.
    constexpr double OffTheSurface = 0.05;
    for (const auto& [spot, behind] : spots()) {
        const Surface drawn = drawnAt(behind);
        const Vec2i pixel = pixelAt(spot);
        SCOPED_TRACE(testing::Message() << "at " << pixel.x << ", " << pixel.y << ", which shows " << nameOf(drawn));
        view.frame();
        ASSERT_EQ(view.ogl().wasClearViewActive(), clearView());
        const auto taken = take(pick(), pixel);
        // A wall holds no ball to find.
        if (std::string(pick().name) == "Identify sphere" && drawn != Surface::Ball) {
            EXPECT_FALSE(taken && offThe(Surface::Ball, *taken) < OffTheSurface) << "the hidden ball was found";
            continue;
        }
        ASSERT_TRUE(taken) << "nothing taken";
        EXPECT_LT(offThe(drawn, *taken), OffTheSurface) << taken->x << ", " << taken->y << ", " << taken->z;
    }
}

TEST_F(RoomUser, InClearViewAPickPassesWhatAClippingBoxCutsAway)
{
    // The box takes the ball away, and the far wall shows where it was.
    const auto box = make<Yx::ClippingBox>();
    box->setDTrafoOut(Mat4d<double>::translation(Room::Ball));
    box->setClippingMode(Yx::ClippingBox::RemoveInside);
    add(box, model->getSpecialFolder(Yx::ObjName::ClippingBoxes, true).get());
    showFrom(Room::Outside, true);
    ASSERT_TRUE(view.ogl().wasClearViewActive());
    const auto taken = take(Picks[3], pixelAt(onTheBall(0.3)));
    ASSERT_TRUE(taken);
    EXPECT_LT(offThe(Surface::FarWall, *taken), 0.01) << taken->x << ", " << taken->y << ", " << taken->z;
}

std::string rowName(const testing::TestParamInfo<Row>& info)
{
    const auto [pick, clearView, inside, octree] = info.param;
    std::string name = std::string(Picks[pick].name) + (clearView ? " in clear view" : " without clear view") +
                       (inside ? " from inside" : " from outside") +
                       (octree == Yx::OctreeKind::Legacy ? " older octree" : "");
    std::ranges::replace_if(
        name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

INSTANTIATE_TEST_SUITE_P(, ClearViewPick,
                         testing::Combine(testing::Range(0, int(std::size(Picks))), testing::Bool(), testing::Bool(),
                                          testing::Values(Yx::OctreeKind::Chunked, Yx::OctreeKind::Legacy)),
                         rowName);

} // namespace
} // namespace Yx3d
