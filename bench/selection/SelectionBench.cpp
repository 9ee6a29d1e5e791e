// Times selecting, deleting, undoing and redoing scan points in a view of the sample site, at 10 and 100 million
// points in one run, and prints one JSON object. Ratios within the run are what counts; the machine's speed varies.
//
//     yx3d-bench-selection [--points N]...
//
// Exactness fails the run (exit code 1): after a delete the cloud streams the original points less exactly those
// that a test of every point against the volume finds; after undo the original ones; after redo those of the delete.

#include "ChildJob.h"
#include "TimedView.h"
#include "base/Time.h"
#include "model/Command.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/DeletionRecord.h"
#include "points/scan/PointSet.h"
#include "points/scan/PtSetObject.h"
#include "points/selection/PointSelection.h"
#include "view3d/camera/Camera.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/_3Root.h"
#include "view3d/selection/Delete3dPtVisitor.h"
#include "view3d/selection/JobResultLink.h"
#include "view3d/selection/SelectBrush3dHandler.h"
#include "view3d/shapes/_3Polygon2d.h"
#include "view3d/viewer/OglViewer.h"
#include "window/InputState.h"
#include "window/Keys.h"

#include <fmt/format.h>

#include <charconv>

namespace Bench {
namespace {

using DataBases = std::set<SmartPtr<Yx::ScanPointOctDataBase>>;

/// Count and an order-independent checksum of what the databases stream.
struct Census {
    // The checksum is a sum that may wrap around. Unlike an exclusive or, it does not let two
    // equal points cancel each other.
    uint64_t count = 0, checksum = 0;
    bool operator==(const Census&) const = default;
};

// Every step can be reversed, so different inputs give different outputs. The stirring keeps the
// plain sum in Census from hiding changes that offset each other, such as one point moved up and
// another moved down by as much.
uint64_t mix(uint64_t value)
{
    value += 0x9E3779B97F4A7C15;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EB;
    return value ^ (value >> 31);
}

// The calls are nested so that each coordinate has its own place: swapping x and y gives another
// hash.
uint64_t hashOf(const Vec3d<double>& point)
{
    // Rounds to a ten-thousandth of a unit, so 1.23456 becomes 12346. A negative value wraps
    // around: -0.5 becomes 2^64 - 5000, which is still distinct.
    const auto quantised = [](double value) { return uint64_t(std::llround(value * 1e4)); };
    return mix(quantised(point.x) ^ mix(quantised(point.y) ^ mix(quantised(point.z))));
}

/// Streams every point in global coordinates.
void forEachPoint(const DataBases& dataBases, const std::function<void(const Vec3d<double>&)>& visit)
{
    for (const auto& dataBase : dataBases) {
        // The octree streams positions in the database's own coordinates, while the volumes are
        // tested in global ones.
        const Mat4d<double> toGlobal = dataBase->getTrafoToGlobal();
        dataBase->getChunkedOctree()->readPoints([&](std::span<const Yx::SourcePoint> batch) {
            for (const Yx::SourcePoint& point : batch)
                visit(toGlobal.transformPoint(point.position));
        });
    }
}

// With a volume given, the points inside it are left out, which yields the census that a correct
// delete must leave. With null every point counts.
Census censusOf(const DataBases& dataBases, const Yx::SelectionVolume* without = nullptr)
{
    Census census;
    forEachPoint(dataBases, [&](const Vec3d<double>& point) {
        if (without && without->contains(point))
            return;
        ++census.count;
        census.checksum += hashOf(point);
    });
    return census;
}

// Each test adds 0 or 1. After a delete the result must be 0.
uint64_t countInside(const DataBases& dataBases, const Yx::SelectionVolume& volume)
{
    uint64_t inside = 0;
    forEachPoint(dataBases, [&](const Vec3d<double>& point) { inside += volume.contains(point); });
    return inside;
}

// The figures and the verdict of one selection as it is deleted, undone and redone. A failed check
// clears the flag and adds to the text, so several failures can be reported together.
struct Cycle {
    double select = 0, remove = 0, undo = 0, redo = 0; ///< Seconds.
    uint64_t selected = 0;
    // The path points stay 0 for the polygon, which has no stroke.
    size_t savedBytes = 0, pathPoints = 0;
    bool exact = true;
    std::string failure;
};

bool runCommand(const char* id)
{
    return Yx::UIDispatcher::run(id, Yx::StateContext::current());
}

/// Deletes the current selection, undoes and redoes it, and checks each state against the volume.
void deleteUndoRedo(const DataBases& dataBases, Cycle& cycle)
{
    // Reads the volume back from the selection that the caller has just applied, so the checks use
    // the same volume as the delete. Any missing link in the chain from formula to job to volume
    // ends in the exception below.
    const auto formula = Yx::Models::theRoot()->getCurrentSelectionFormula();
    const auto job = formula ? dynamicCast<Yx::VolumeSelectionJob>(formula->getPermanentInput(0)) : nullptr;
    const auto volume = job ? job->getVolume() : nullptr;
    if (!volume)
        throw std::runtime_error("The selection has no volume.");
    // Both are taken while the cloud is still whole. With 1000 points of which 300 lie inside, the
    // original counts 1000, the expected 700, and 300 are selected.
    const Census original = censusOf(dataBases), expected = censusOf(dataBases, volume.get());
    cycle.selected = original.count - expected.count;

    // Records a mismatch instead of throwing, so the steps after it still run and are checked too.
    // The census is streamed outside the timed calls.
    const auto check = [&](const char* step, const Census& wanted) {
        if (censusOf(dataBases) != wanted) {
            cycle.exact = false;
            cycle.failure += fmt::format("{} streams other points; ", step);
        }
    };
    // Only the command itself is timed. A refusal throws, since the steps after it would have
    // nothing to undo.
    cycle.remove = secondsFor([] {
        if (!runCommand("Selected3d:Delete"))
            throw std::runtime_error("Delete is not available.");
    });
    check("delete", expected);
    // Asks the volume directly, without relying on the checksum.
    if (countInside(dataBases, *volume) != 0) {
        cycle.exact = false;
        cycle.failure += "points inside the volume are left; ";
    }
    // Summed between the delete and the undo, while the deletion is in force.
    for (const auto& dataBase : dataBases)
        cycle.savedBytes += Yx::DeletionRecord::of(*dataBase).bytes.size();
    cycle.undo = secondsFor([] { runCommand("Selected3d:UndoDelete"); });
    check("undo", original);
    cycle.redo = secondsFor([] { runCommand("Selected3d:RedoDelete"); });
    check("redo", expected);
    // Back to the whole cloud for what follows.
    runCommand("Selected3d:UndoDelete");
}

/// The middle quarter of the view.
Cycle measurePolygon(TimedView& timed, const DataBases& dataBases)
{
    Yx3d::OglViewer& view = timed.modelView().ogl();
    const auto camera = view.getSceneCamera();
    // The camera's matrices work in the scene's shifted coordinates. This translation takes the
    // frustum back to the global ones, in which the points are tested.
    Mat4d<double> localToGlobal;
    localToGlobal.setTranslation(view.getSceneRoot()->getParentTranslation());
    const Yx::PolygonFrustum frustum({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}},
                                     camera->getMatOut() * camera->getPMat(), localToGlobal, true, camera->getZNear(),
                                     camera->getZFar());
    // Builds the selection by hand as a chain: the attributes hang on the wrapper, the wrapper is
    // input 0 of the polygon job, and that job is input 0 of the formula. deleteUndoRedo looks for
    // the job at that last place.
    const auto attributes = make<Yx::PolygonFrustumAttributes>();
    Yx::writeToAttributes(frustum, attributes);
    const auto wrapper = make<Yx::ResultWrapperJob>();
    Yx3d::setJobResultLink(wrapper.get(), attributes);
    const auto job = make<Yx::Polygon3dSelectionJob>();
    job->setPermanentInput(0, wrapper, 1);
    const auto formula = make<Yx::PtSelectionFormula>();
    formula->setPermanentInput(0, job, 0);

    Cycle cycle;
    // The formula is ready by now, so the time covers its application alone.
    cycle.select = secondsFor([&] { Yx::theApp()->applySelectionFormula(formula, Yx::SelectionMode::New, nullptr); });
    deleteUndoRedo(dataBases, cycle);
    return cycle;
}

/// Fifty steps over the floor in the lower part of the view, painted as a user would: across the middle, the cursor
/// would jump between near and far surfaces, and a jump is not added to a stroke.
Cycle measureBrush(TimedView& timed, const DataBases& dataBases, double& strokeSeconds)
{
    Yx3d::ModelView& host = timed.modelView();
    const auto brush = make<Yx3d::SelectBrush3dHandler>();
    brush->setTemporary(true);
    host.setEventHandler(brush);
    const Vec2i size = host.ogl().getViewSize();
    // Goes from 30 to 70 percent of the width at 80 percent of the height. In a view of 1000 x
    // 500, step 0 is at (300, 400), step 25 at (500, 400) and step 50 at (700, 400).
    const auto at = [&](int step) { return Vec2i(size.x * (3 + step * 4 / 50.0) / 10, size.y * 8 / 10); };
    // Three notches with Shift make a brush of 0.25 m.
    Yx::InputState::setKeyDown(Yx::Key::Shift, true);
    for (int notch = 0; notch < 3; ++notch)
        brush->OnMouseWheel(0, 120, at(0));
    // The key state is shared by the whole program, so Shift must be let go before the stroke
    // starts.
    Yx::InputState::setKeyDown(Yx::Key::Shift, false);

    Cycle cycle;
    // Covers the painting only: a move without a button, the press, then fifty moves with the
    // button down. The release is timed apart, as the selection.
    strokeSeconds = secondsFor([&] {
        brush->OnMouseMove(0, at(0));
        brush->OnLButtonDown(Yx::MouseFlag::LeftButton, at(0));
        for (int step = 1; step <= 50; ++step)
            brush->OnMouseMove(Yx::MouseFlag::LeftButton, at(step));
    });
    cycle.pathPoints = brush->getStrokePath()->getPoints().size();
    cycle.select = secondsFor([&] { brush->OnLButtonUp(0, at(50)); });
    deleteUndoRedo(dataBases, cycle);
    // Sent only after deleteUndoRedo, which still needs the selection that the stroke made.
    brush->OnKeyUp(Yx::Key::Escape);
    return cycle;
}

// The first three gather seconds over all scans and become nanoseconds a point only at the end of
// measureVisitor.
struct VisitorFigures {
    double blocks = 0, eachPoint = 0, counting = 0; ///< Nanoseconds a point.
    double testedShare = 0; ///< Of the points, those that the visitor by blocks still tested one by one.
};

/// The older tool's visitor as it walks the loaded grids of the site's scans (up to ten million points), the same
/// visitor testing each point as it did before it classified blocks, and one that only counts.
VisitorFigures measureVisitor(TimedView& timed)
{
    Yx3d::OglViewer& view = timed.modelView().ogl();
    // A threshold, not a cap: scans are taken until their sum reaches it, and the last is taken
    // whole. Scans of four million points each would give three scans and twelve million points.
    constexpr size_t Points = 10'000'000;
    std::vector<std::pair<SmartPtr<Yx::PtSetObject>, SmartPtr<Yx3d::_3PointSet>>> scans;
    size_t loaded = 0;
    for (const auto& node : view.getSceneRoot()->collect<Yx3d::_3PointSet>()) {
        const auto scan = dynamicCast<Yx::PtSetObject>(node->getCorrespondingYXObject());
        if (loaded >= Points || !scan || !scan->canReadGrid() || scan->load() != Result::Ok)
            continue;
        // A walk of its own finds how many points the visitors will meet. The sum over the scans
        // is the divisor of all figures.
        Yx::MeanPointVisitor counter;
        scan->getPointSet()->runVisitor(counter);
        loaded += counter.getNumPoints();
        scans.emplace_back(scan, node);
    }
    if (!loaded)
        throw std::runtime_error("No scan has a grid to walk.");

    // The same middle quarter as in measurePolygon, here in pixels: in a view of 800 x 600 it runs
    // from (200, 150) to (600, 450).
    const auto polygon = make<Yx3d::_3Polygon2d>();
    polygon->setMode(Yx3d::_3Polygon2d::CLOSED_POLYGON);
    const Vec2i size = view.getViewSize();
    polygon->setPolygon({{size.x * 0.25, size.y * 0.25},
                         {size.x * 0.75, size.y * 0.25},
                         {size.x * 0.75, size.y * 0.75},
                         {size.x * 0.25, size.y * 0.75}},
                        -1, {255, 255, 0, 50});
    // The cost of the walk itself, against which the two deleting visitors can be read.
    struct Counter : Yx::ScanPtVisitor {
        size_t count = 0;
        int visit(const Yx::ScanPt&) override { return ++count, Visit::Continue; }
    };
    struct EachPoint : Yx3d::Delete3dPtVisitor {
        using Delete3dPtVisitor::Delete3dPtVisitor;
        bool classifiesBlocks() const override { return false; }
    };
    // Counts the calls in a run of its own that is not timed, so the counting does not burden the
    // figures for the real visitor.
    struct Tested : Yx3d::Delete3dPtVisitor {
        using Delete3dPtVisitor::Delete3dPtVisitor;
        int visit(const Yx::ScanPt& point) override { return ++tested, Delete3dPtVisitor::visit(point); }
        size_t tested = 0;
    };
    VisitorFigures figures;
    for (const auto& [scan, node] : scans) {
        Tested tested(polygon, &view, node);
        scan->getPointSet()->runVisitor(tested);
        // Divided by the points of all scans, so the parts add up to the share of the whole: one
        // million tested of ten million loaded gives 0.1.
        figures.testedShare += double(tested.tested) / double(loaded);
        Yx3d::Delete3dPtVisitor byBlocks(polygon, &view, node);
        EachPoint eachPoint(polygon, &view, node);
        Counter counter;
        const Yx::PointSet& points = *scan->getPointSet();
        figures.blocks += secondsFor([&] { points.runVisitor(byBlocks); });
        figures.eachPoint += secondsFor([&] { points.runVisitor(eachPoint); });
        figures.counting += secondsFor([&] { points.runVisitor(counter); });
        // The two visitors may list the same cells in a different order, so both lists are sorted
        // by column pair before they are compared.
        const auto sorted = [](std::vector<Vec2i> cells) {
            std::ranges::sort(cells, {}, [](const Vec2i& cell) { return std::pair(cell.x, cell.y); });
            return cells;
        };
        if (sorted(byBlocks.getDoomedCells()) != sorted(eachPoint.getDoomedCells()))
            throw std::runtime_error("The visitor deletes other points by blocks.");
    }
    for (const auto& [scan, node] : scans)
        scan->unload();
    // Seconds for all points become nanoseconds for one: 0.05 s over ten million points is 5 ns.
    for (double* figure : {&figures.blocks, &figures.eachPoint, &figures.counting})
        *figure *= 1e9 / double(loaded);
    return figures;
}

struct Figures {
    uint64_t points = 0;
    double plainFrame = 0, stroke = 0;
    VisitorFigures visitor;
    Cycle polygon, brush;
};

// The plain frame is timed in the child process with this view's camera, before any selection
// changes the scene. The wait between the two cycles keeps refinement left over from the polygon
// out of the brush's times.
Figures measure(const Workload& workload, ChildJob<PlainCamera, double>& plainViewer)
{
    Figures figures;
    Session session;
    session.open(workload);
    TimedView view(workload);
    view.waitUntilRefined();
    const DataBases dataBases = session.dataBases();
    for (const auto& dataBase : dataBases)
        figures.points += dataBase->getChunkedOctree()->pointCount();
    figures.plainFrame = plainViewer.run(view.camera());
    figures.polygon = measurePolygon(view, dataBases);
    view.waitUntilRefined();
    figures.brush = measureBrush(view, dataBases, figures.stroke);
    figures.visitor = measureVisitor(view);
    return figures;
}

// Times are given in plain frames, which evens out the machine's speed: a delete of 0.3 s with a
// plain frame of 0.02 s is printed as 15.
std::string json(const Cycle& cycle, double plainFrame)
{
    return fmt::format(R"({{"selected": {}, "select_frames": {:.4f}, "delete_frames": {:.4f}, )"
                       R"("undo_frames": {:.4f}, "redo_frames": {:.4f}, "saved_bytes": {}, "path_points": {}, )"
                       R"("exact": {}}})",
                       cycle.selected, cycle.select / plainFrame, cycle.remove / plainFrame, cycle.undo / plainFrame,
                       cycle.redo / plainFrame, cycle.savedBytes, cycle.pathPoints, cycle.exact);
}

int run(const std::vector<uint64_t>& counts)
{
    std::vector<Workload> workloads;
    std::vector<std::unique_ptr<ChildJob<PlainCamera, double>>> plainViewers;
    for (const uint64_t count : counts) {
        const std::string text = std::to_string(count);
        // Workload::parse takes arguments as main gets them, so each count is turned back into an
        // option and its text. The pointer is into the string above, which must live until the
        // parse returns.
        std::array<char*, 2> arguments{const_cast<char*>("--points"), const_cast<char*>(text.c_str())};
        workloads.push_back(Workload::parse(arguments));
    }
    // Forked before this process has threads.
    for (const Workload& workload : workloads)
        plainViewers.push_back(
            std::make_unique<ChildJob<PlainCamera, double>>(std::bind_front(timePlainFrame, workload)));

    std::vector<Figures> all;
    std::string failures;
    for (size_t i = 0; i < workloads.size(); ++i) {
        all.push_back(measure(workloads[i], *plainViewers[i]));
        for (const Cycle* cycle : {&all.back().polygon, &all.back().brush})
            failures += cycle->failure;
    }

    std::string runs;
    for (const Figures& figures : all) {
        runs += fmt::format(R"({}{{"points": {}, "plain_frame_ms": {:.1f}, "polygon": {}, "brush": {}, )"
                            R"("brush_stroke_frames": {:.4f}, "visitor_ns_per_point": {:.2f}, )"
                            R"("visitor_each_point_ns_per_point": {:.2f}, "counting_visitor_ns_per_point": {:.2f}, )"
                            R"("visitor_tested_share": {:.3f}}})",
                            runs.empty() ? "" : ", ", figures.points, 1000 * figures.plainFrame,
                            json(figures.polygon, figures.plainFrame), json(figures.brush, figures.plainFrame),
                            figures.stroke / figures.plainFrame, figures.visitor.blocks, figures.visitor.eachPoint,
                            figures.visitor.counting, figures.visitor.testedShare);
    }
    std::string ratios;
    // Needs exactly two runs and divides the second by the first, so the smaller count must be
    // given first for the names to hold.
    if (all.size() == 2) {
        const auto deleteCost = [](const Cycle& cycle) { return cycle.select + cycle.remove; };
        ratios = fmt::format(R"(, "polygon_delete_large_to_small": {:.2f}, "brush_delete_large_to_small": {:.2f})",
                             deleteCost(all[1].polygon) / deleteCost(all[0].polygon),
                             deleteCost(all[1].brush) / deleteCost(all[0].brush));
    }
    fmt::print(R"({{"runs": [{}]{}, "exact": {}}})"
               "\n",
               runs, ratios, failures.empty());
    // The reasons go to the error stream, which leaves the standard output as pure JSON.
    if (!failures.empty())
        fmt::print(stderr, "yx3d-bench-selection: {}\n", failures);
    return failures.empty() ? 0 : 1;
}

} // namespace
} // namespace Bench

int main(int argc, char* argv[])
{
    std::vector<uint64_t> counts;
    // Options come in pairs. One left over at the end is not seen by this loop but makes argc
    // even, which the test below it refuses.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i], value = argv[i + 1];
        uint64_t count = 0;
        // The whole value must be digits: "10x" stops at the x and is refused. A number too large
        // for 64 bits leaves the count at 0 and is refused like a plain 0.
        if (option != "--points" || std::from_chars(value.begin(), value.end(), count).ptr != value.end() || !count) {
            fmt::print(stderr, "usage: yx3d-bench-selection [--points N]...\n");
            return 2;
        }
        counts.push_back(count);
    }
    if (argc % 2 == 0) {
        fmt::print(stderr, "usage: yx3d-bench-selection [--points N]...\n");
        return 2;
    }
    if (counts.empty())
        counts = {10'000'000, 100'000'000};
    try {
        return Bench::run(counts);
    } catch (const std::exception& error) {
        fmt::print(stderr, "yx3d-bench-selection: {}\n", error.what());
        return 1;
    }
}
