// Times parts of fitting an object to scan points, and prints one JSON object for each:
//  - a least-squares step with twice the correspondences, which should cost at most 2.5 times as much;
//  - the nearest-point search through the box tree against a search of every triangle;
//  - a drag of the sample site's fitted floor, whose fit follows it: measured between every two moves of the mouse, as
//    it was, against once after the drag, as a drag now measures it. The ratio should be about the number of moves.
//
//     yx3d-bench-fitting

#include "base/Time.h"
#include "fits/SurfaceDeviation.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Functors.h"
#include "model/Mesh.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/Timer.h"
#include "points/scan/PtReference.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/ScanImport.h"
#include "points/scan/ScanSource.h"
#include "points/site/SiteGeometry.h"
#include "view3d/Library.h"
#include "view3d/embed/ModelView.h"
#include "view3d/fitting/Adjust_object_to_points.h"
#include "view3d/fitting/NearestPointOnObject.h"
#include "view3d/fitting/_3ObjectFit.h"
#include "view3d/interaction/ObjectManipulationHandler.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/mesh/PolygonTree.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Root.h"
#include "window/InputState.h"
#include "window/OffscreenSurface.h"

#include <cstdio>
#include <optional>
#include <random>

namespace {

using namespace Yx;
using namespace Yx3d;

// The fastest of three rounds is reported for the steps, the searches and the drags. Only the
// building of the tree is timed once.
constexpr int Rounds = 3;

// A scan held in memory, so that the points of a fit can be computed instead of read from a file.
// read() hands over the whole list in one call and leaves it as it is, so it can be repeated.
class ListedScan : public ScanSource {
public:
    // The base class is initialised first and takes the size of `points` before the list is moved
    // into m_points.
    explicit ListedScan(std::vector<Vec3f> points)
        : ScanSource({"Listed", 1, int(points.size()), {}}), m_points(std::move(points))
    {}
    void read(const Sink& sink) const override
    {
        std::vector<ScanPt> cells;
        for (const Vec3f& point : m_points)
            cells.push_back(ScanPt::withIntensity(point, 100));
        sink(0, cells);
    }
    std::string identity() const override { return "listed"; }

private:
    std::vector<Vec3f> m_points;
};

/// Counts how often a run asks whether to go on: once after each of its steps but the last.
struct CountingApp : AppInterface {
    // Answering false lets each run go on to its own end, so the count depends on the fit alone.
    bool isCancelRequested() const override
    {
        ++asked;
        return false;
    }
    // Mutable because the question is asked through a const method. secondsOfStep sets it back to
    // 0 before each run.
    mutable int asked = 0;
};

/// Opens its runs to timing.
class TimedAdjuster : public Adjust_object_to_points {
public:
    using Adjust_object_to_points::adjustment;
    using Adjust_object_to_points::set_current_state;
};

/// A unit cube of twelve triangles, and `perSide`² points on each of three of its faces.
MeshArrays cube()
{
    MeshArrays box;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-0.5f, 0.5f}) {
            // One component of each vector is set below, and the others have to start at zero.
            // `centre` is the middle of the face; `u` and `v` reach from there to its edges. For
            // axis 2 the face lies across z, with u along x and v along y.
            Vec3f centre, u, v;
            centre[size_t(axis)] = side;
            u[size_t((axis + 1) % 3)] = 0.5f;
            v[size_t((axis + 2) % 3)] = 0.5f;
            // The faces share no vertices, so the cube has 24. The next three calls append right
            // after this one, which is why the triangles can count on from `first`.
            const uint32_t first = box.addVertex(centre - u - v, {}, {});
            box.addVertex(centre + u - v, {}, {});
            box.addVertex(centre + u + v, {}, {});
            box.addVertex(centre - u + v, {}, {});
            box.addTriangle(first, first + 1, first + 2);
            box.addTriangle(first, first + 2, first + 3);
        }
    }
    return box;
}

std::vector<Vec3f> pointsOnCube(int perSide)
{
    std::vector<Vec3f> points;
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < perSide; ++i) {
            for (int j = 0; j < perSide; ++j) {
                Vec3f point;
                // Only the faces on the positive side get points.
                point[size_t(axis)] = 0.5f;
                // Points sit in the middle of their cells and so never on an edge of the cube:
                // with 116 to a side, the first is at 0.5 / 116 - 0.5, about -0.496, and the last
                // at about 0.496.
                point[size_t((axis + 1) % 3)] = (float(i) + 0.5f) / float(perSide) - 0.5f;
                point[size_t((axis + 2) % 3)] = (float(j) + 0.5f) / float(perSide) - 0.5f;
                points.push_back(point);
            }
        }
    }
    return points;
}

void measureSteps(Yx3d::ModelView& view)
{
    const auto root = Models::theRoot();
    const auto box = make<Transform>();
    const auto mesh = make<Mesh>();
    const auto node = make<_3Mesh>();
    node->getGeoContainer()->setGeometry(cube().toGeometry());
    node->getGeoContainer()->setAppearance(_3Appearance::withColor({1, 1, 1}));
    mesh->set3dAspect(node);
    box->addChild(mesh);
    root->addChild(box);

    // 3 * 116 * 116 makes 40,368 points, so the two limits used below are 20,184 and 40,368.
    const std::vector<Vec3f> points = pointsOnCube(116);
    const auto scan = make<PtSetObject>();
    scan->setPointSet(make<ScanDataXYZ>(std::make_shared<ListedScan>(points)));
    scan->load();
    root->addChild(scan);
    const auto reference = PtReference::toWholeScan(*scan->getPointSet());
    const auto pointSet = make<_3PointSet>();
    pointSet->addRefObject(reference);
    // The view gets its node for `box` when the queue is served, so this has to come before the
    // lookup.
    SyncAll();
    SmartPtr<_3Transform> object;
    {
        // The lock covers only the lookup and is released before the fits run.
        const AllocMain lock;
        object = dynamicCast<_3Transform>(view.scene().lookupMatchToObject(box));
    }

    // Each limit gets a fit and an adjuster of its own, so the second measurement doesn't start
    // from the state of the first. `pairs` and `steps` hand back what was really used.
    const auto secondsOfStep = [&](int limit, uint64_t& pairs, int& steps) {
        const auto fit = make<_3ObjectFit>();
        fit->set(_3ObjectFit::MaxNumPoints, limit);
        // Well above the cube's twelve triangles, so the number of points alone sets the amount of
        // work.
        fit->set(_3ObjectFit::MaxNumTriangles, 100);
        fit->set(_3ObjectFit::MaxPointDist, 0.1);
        const auto adjuster = make<TimedAdjuster>();
        adjuster->set_data(fit, object, {pointSet.get()});
        // The correspondences are set up once, outside the clock. The number returned is printed,
        // so the output shows whether the work really doubled.
        pairs = adjuster->set_current_state();
        Adjust_object_to_points::Delta_params sigma;
        // The cast isn't checked at run time: it holds because main() installs a CountingApp
        // before anything else.
        auto& app = static_cast<CountingApp&>(*theApp());
        const ProgressBar progress("Step");
        double best = HUGE_VAL;
        // The run stops after the step that gains nothing, which is timed too.
        for (int round = 0; round < Rounds; ++round) {
            app.asked = 0;
            const double start = Time::now();
            adjuster->adjustment(sigma);
            // The last step isn't followed by a question, hence the one added: 4 questions mean 5
            // steps. It also keeps the divisor from being zero.
            steps = app.asked + 1;
            best = std::min(best, (Time::now() - start) / steps);
        }
        return best;
    };
    uint64_t fewer = 0, more = 0;
    int fewerSteps = 0, moreSteps = 0;
    const double single = secondsOfStep(int(points.size() / 2), fewer, fewerSteps);
    const double twice = secondsOfStep(int(points.size()), more, moreSteps);
    std::printf("{\"measured\": \"least-squares step\", \"correspondences\": %llu, \"steps\": %d, \"step_s\": %.4f, "
                "\"twice_as_many\": %llu, \"steps_then\": %d, \"twice_as_many_s\": %.4f, \"ratio\": %.2f}\n",
                static_cast<unsigned long long>(fewer), fewerSteps, single, static_cast<unsigned long long>(more),
                moreSteps, twice, twice / single);
    // Both have to be gone before measureDrag(), where fittedFloor() measures its plane against
    // the whole root.
    box->remove();
    scan->remove();
}

// The plain reference for the box tree. The nearest point is either on an edge or, if the foot of
// the perpendicular falls inside the triangle, that foot.
double distanceToTriangle(const Vec3f& p, const Vec3f& a, const Vec3f& b, const Vec3f& c)
{
    const auto toSegment = [&](const Vec3f& from, const Vec3f& to) {
        const Vec3f along = to - from;
        const float squared = along.squaredLength();
        // Clamping keeps the nearest point between the ends: from (0, 0, 0) to (2, 0, 0), the
        // point (3, 1, 0) gives 6 / 4, cut to 1, and so the distance to the end. An edge of length
        // zero is treated as a point, which avoids dividing by zero.
        const float s = squared > 0 ? std::clamp((p - from).dot(along) / squared, 0.0f, 1.0f) : 0.0f;
        return (from + along * s - p).length();
    };
    const float onEdges = std::min({toSegment(a, b), toSegment(b, c), toSegment(c, a)});
    // Not of unit length, so the foot divides by its squared length and the distance by its
    // length. For a = (0, 0, 0), b = (2, 0, 0), c = (0, 2, 0) it is (0, 0, 4); the point (0.5,
    // 0.5, 3) then has its foot at (0.5, 0.5, 0) and the distance 12 / 4 = 3.
    const Vec3f normal = (b - a).cross(c - a);
    const Vec3f foot = p - normal * ((p - a).dot(normal) / normal.squaredLength());
    const auto inside = [&](const Vec3f& from, const Vec3f& to) {
        // Either winding works, as the normal turns with the order of the corners. For a triangle
        // without area the foot is not a number, the comparison fails, and the distance to the
        // edges is returned.
        return (to - from).cross(foot - from).dot(normal) >= 0;
    };
    if (inside(a, b) && inside(b, c) && inside(c, a))
        return std::abs((p - a).dot(normal)) / normal.length();
    return onEdges;
}

void measureSearch()
{
    constexpr int Triangles = 100'000, TreeQueries = 2'000, BruteQueries = 50;
    // A fixed seed repeats the same triangles and queries from run to run, so times can be
    // compared.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0, 1);
    const auto point = [&](float scale) { return Vec3f(unit(random), unit(random), unit(random)) * scale; };
    std::vector<Vec3f> vertices;
    std::vector<uint32_t> indices;
    for (int t = 0; t < Triangles; ++t) {
        const Vec3f corner = point(10);
        // Small triangles, each within about 0.2 of its corner, scattered through a cube of side
        // 10. None shares a vertex, so there are 300,000 vertices.
        for (const Vec3f& v : {corner, corner + point(0.2f), corner + point(0.2f) - Vec3f(0.1f, 0, 0.1f)}) {
            indices.push_back(uint32_t(vertices.size()));
            vertices.push_back(v);
        }
    }
    const auto tree = make<PolygonTree>(make<_3TriangleMesh>(vertices, indices));
    const double buildStart = Time::now();
    // Built once, before the queries, and reported by itself: the speed-up printed below leaves
    // this time out.
    tree->build();
    const double buildSeconds = Time::now() - buildStart;

    std::vector<Vec3f> queries(TreeQueries);
    std::ranges::generate(queries, [&] { return point(10); });
    double treePerQuery = HUGE_VAL, brutePerQuery = HUGE_VAL, checksum = 0;
    for (int round = 0; round < Rounds; ++round) {
        NearestPointOnObject search;
        double start = Time::now();
        for (const Vec3f& query : queries) {
            search.setPoint(query);
            search.findNearestPointOnMesh(tree);
            // Adding the results up keeps the compiler from dropping searches whose outcome nobody
            // reads. The sum mixes coordinates and distances of both searches, so it doesn't
            // compare one with the other.
            checksum += search.getNearestPoint().x;
        }
        treePerQuery = std::min(treePerQuery, (Time::now() - start) / TreeQueries);

        start = Time::now();
        // Only the first 50 of the 2,000 queries, as each one visits all 100,000 triangles. Both
        // times are divided by their own number of queries and so remain comparable.
        for (int q = 0; q < BruteQueries; ++q) {
            double nearest = HUGE_VAL;
            for (size_t t = 0; t < indices.size(); t += 3)
                nearest = std::min(nearest, distanceToTriangle(queries[size_t(q)], vertices[indices[t]],
                                                               vertices[indices[t + 1]], vertices[indices[t + 2]]));
            checksum += nearest;
        }
        brutePerQuery = std::min(brutePerQuery, (Time::now() - start) / BruteQueries);
    }
    std::printf("{\"measured\": \"nearest point\", \"triangles\": %d, \"tree_build_s\": %.3f, \"tree_query_us\": %.2f, "
                "\"every_triangle_query_us\": %.1f, \"speed_up\": %.0f, \"checksum\": %.3f}\n",
                Triangles, buildSeconds, treePerQuery * 1e6, brutePerQuery * 1e6, brutePerQuery / treePerQuery,
                checksum);
}

/// The sample site's floor, fitted as the site fits it.
SmartPtr<Plane> fittedFloor()
{
    constexpr double Reach = 0.01;
    const auto& features = SiteGeometry::the().planes;
    // The sample site has to have a plane of exactly this name, as the result is used without a
    // test for the end.
    const auto& floor = *std::ranges::find(features, std::string("Floor"), &SiteFeature<SitePlane>::name);
    const auto plane = make<Plane>();
    plane->set(Plane::Position, floor.center);
    plane->set(Plane::Normal, floor.normal());
    Models::theRoot()->addChild(plane);
    const auto fit = make<_3ObjectFit>();
    // The same reach as in the measurement below, so that the stored statistics match what the fit
    // would count itself.
    fit->set(_3ObjectFit::MaxPointDist, Reach);
    // The fit belongs to the plane as its child; measureDrag() gets it back with getActiveIn().
    plane->addChild(fit);
    const ObjectFit::VaryStatistics statistics = measureDeviation(*plane, *Models::theRoot(), Reach);
    fit->setObjectParam({}, &statistics);
    SyncAll();
    return plane;
}

/// Of a drag of `moves` steps of a millimetre, the UI queue served after each, and once more after the drag.
double secondsOfDrag(Plane& floor, int moves, bool measuredAfter)
{
    const double start = Time::now();
    {
        std::optional<ObjectFit::MeasureLater> drag;
        // While this object lives, measuring waits. The inner block ends its life before the last
        // SyncAll(), so the one measurement that was put off still falls within the time.
        if (measuredAfter)
            drag.emplace();
        for (int move = 0; move < moves; ++move) {
            floor.set(Plane::Position, floor.get(Plane::Position) + Vec3d<double>(0, 0, 0.001));
            // Served after every move, so that without `drag` each move is measured by itself and
            // not several at once.
            SyncAll();
        }
    }
    SyncAll();
    return Time::now() - start;
}

/// Of `ticks` steps of the Move Object tool's arrow key held down, the UI queue served after each, up to the
/// measurement after its release.
double secondsOfKeyHeld(ModelView& view, int ticks)
{
    constexpr double Tick = 0.05;
    // Moved on by hand, so the ticks of the held key needn't be waited for.
    ManualClock clock;
    const auto handler = view.getEventHandler();
    const double start = Time::now();
    // The key state and the event are set separately, here and at the release. The state comes
    // first, so a handler that looks it up finds it in agreement with the event.
    InputState::setKeyDown(Key::Right, true);
    handler->OnKeyDown(Key::Right, false);
    // Starts at 1 because the press counts as the first step: 20 ticks are the press and 19
    // advances.
    for (int tick = 1; tick < ticks; ++tick) {
        clock.advance(Tick);
        SyncAll();
    }
    InputState::setKeyDown(Key::Right, false);
    handler->OnKeyUp(Key::Right);
    // One more tick after the release, so that work waiting on the clock comes due and is still
    // timed.
    clock.advance(Tick);
    SyncAll();
    return Time::now() - start;
}

void measureDrag(ModelView& view)
{
    constexpr int Moves = 20;
    constexpr uint64_t Points = 5'000'000;
    // The site has to be there before the floor is fitted, as its points are what the plane is
    // measured against.
    const auto site = importSampleSite(*Models::theContext(), {.points = Points}, {.loadGrids = true});
    const auto floor = fittedFloor();
    // Read before any drag, so it tells how many points the floor had where it was fitted.
    const int used = ObjectFit::getActiveIn(floor.get())->get(ObjectFit::UsedPoints);
    double everyMove = HUGE_VAL, after = HUGE_VAL;
    for (int round = 0; round < Rounds; ++round) {
        everyMove = std::min(everyMove, secondsOfDrag(*floor, Moves, false));
        after = std::min(after, secondsOfDrag(*floor, Moves, true));
    }
    std::printf("{\"measured\": \"drag of a fitted floor\", \"site_points\": %llu, \"fit_points\": %d, \"moves\": %d, "
                "\"measured_every_move_s\": %.3f, \"measured_after_s\": %.3f, \"ratio\": %.1f}\n",
                static_cast<unsigned long long>(Points), used, Moves, everyMove, after, everyMove / after);

    // The same steps by the arrow key of Move Object, against measuring at each of them.
    const Vec3d<double> before = floor->get(Plane::Position);
    // The tool needs the floor selected and the view active before its handler is installed.
    Models::theRoot()->setSelection({floor});
    view.makeActive();
    // From above, so that the steps keep the floor on its points, and each measurement finds as many as a drag's.
    view.lookAt(before + floor->get(Plane::Normal) * 10 + Vec3d<double>(0, -0.01, 0), before);
    view.setEventHandler(make<ObjectTranslatingHandler>());
    double keyHeld = HUGE_VAL;
    double moved = 0;
    int usedAfterKeys = 0;
    for (int round = 0; round < Rounds; ++round) {
        keyHeld = std::min(keyHeld, secondsOfKeyHeld(view, Moves));
        // Read before the floor is put back. The distance and the number of points show in the
        // output whether the key really moved the floor and whether it was still measured.
        moved = (floor->get(Plane::Position) - before).length();
        usedAfterKeys = ObjectFit::getActiveIn(floor.get())->get(ObjectFit::UsedPoints);
        // Each round starts from the same place. The queue is served here so that a measurement
        // caused by putting the floor back isn't timed in the next round.
        floor->set(Plane::Position, before);
        SyncAll();
    }
    view.installDefaultHandler();
    Models::theRoot()->setSelection({});
    // The time with a measurement at every move is taken over from the drags above, which works
    // because both make the same number of steps.
    std::printf("{\"measured\": \"arrow key held on a fitted floor\", \"fit_points\": %d, \"steps\": %d, "
                "\"moved_m\": %.3f, \"fit_points_after\": %d, \"measured_every_move_s\": %.3f, \"key_held_s\": %.3f, "
                "\"ratio\": %.1f}\n",
                used, Moves, moved, usedAfterKeys, everyMove, keyHeld, everyMove / keyHeld);
    floor->remove();
    site->remove();
}

} // namespace

int main()
{
    // Has to come before measureSteps(), which casts the application to this type to read its
    // count.
    Models::the()->setAppInterface(make<CountingApp>());
    Yx3d::attach();
    const auto context = Models::the()->newContext();
    context->makeCurrent();
    const auto view = Yx3d::ModelView::open(make<OffscreenSurface>(Vec2i(64, 48)));
    measureSteps(*view);
    measureSearch();
    measureDrag(*view);
    // Taken down in the reverse order of setting up: the view, then its context, then what is
    // still queued, and the library last.
    view->destroyWindow();
    Models::the()->rmContext(context->getId());
    SyncAll();
    Yx3d::detach();
}
