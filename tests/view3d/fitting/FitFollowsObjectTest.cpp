#include "base/OnScopeExit.h"
#include "fits/ObjectFits.h"
#include "fits/ObjectMarker.h"
#include "fits/SurfaceDeviation.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "points/scan/PtSetObject.h"
#include "points/scan/Ptx.h"
#include "points/scan/ScanImport.h"
#include "points/selection/GridSelections.h"
#include "points/site/SiteGeometry.h"
#include "storage/ModelStorage.h"
#include "support/BrushSelection.h"
#include "support/TempFolder.h"
#include "view3d/fitting/_3ObjectFit.h"

#include <gtest/gtest.h>

#include <numbers>

namespace Yx3d {
namespace {

using Point = Vec3d<double>;
using Matrix = Mat4d<double>;

/// Enough points of a target, of the site's 600,000, to tell how well it fits.
constexpr size_t LeastPoints = 50;
/// Takes every point of a surface of the site, whose scanner's noise stays within 3 mm, and little else.
constexpr double Reach = 0.01;

template <class Feature>
const Feature& named(const std::vector<Feature>& features, const std::string& name)
{
    const auto found = std::ranges::find(features, name, &Feature::name);
    EXPECT_NE(found, features.end()) << name;
    return *found;
}

SmartPtr<Yx::Object3d> floorPlane()
{
    const auto& floor = named(Yx::SiteGeometry::the().planes, "Floor");
    auto plane = make<Yx::Plane>();
    plane->set(Yx::Plane::Position, floor.center);
    plane->set(Yx::Plane::Normal, floor.normal());
    return plane;
}

SmartPtr<Yx::Object3d> coldMain()
{
    const auto& run = named(Yx::SiteGeometry::the().pipes, "Cold main");
    auto pipe = make<Yx::Pipe>();
    pipe->set(Yx::Pipe::Position, (run.start + run.end) / 2);
    pipe->set(Yx::Pipe::Axis, (run.end - run.start).normalized());
    pipe->set(Yx::Pipe::Length, (run.end - run.start).length());
    pipe->set(Yx::Pipe::Radius, run.radius);
    return pipe;
}

SmartPtr<Yx::Object3d> target()
{
    const Yx::SiteSphere& target = Yx::SiteGeometry::the().spheres[1];
    auto sphere = make<Yx::Sphere>();
    sphere->set(Yx::Sphere::Position, target.center);
    sphere->set(Yx::Sphere::Radius, target.radius);
    return sphere;
}

/// How far a point, global, lies from the object where it is now, by the object's own nearest points.
double distanceFrom(const Yx::Object3d& object, const Point& point)
{
    const Matrix toGlobal = object.getParent()->calcTrafoTo(nullptr);
    if (const auto* plane = dynamicCast<Yx::Plane>(&object))
        return (plane->calcShortestDistancePoint(point, &toGlobal) - point).length();
    if (const auto* pipe = dynamicCast<Yx::Pipe>(&object))
        return (pipe->calcShortestDistancePoint(point, &toGlobal) - point).length();
    const Point center = toGlobal.transformPoint(object.get(Yx::Object2d::Position));
    const auto* sphere = dynamicCast<Yx::Sphere>(&object);
    return std::abs((point - center).length() - (sphere ? sphere->get(Yx::Sphere::Radius) : 0.0));
}

using Yx::formulaAround;

/// A kind of fit, and the object that it is made on.
struct Kind {
    const char* name;
    std::function<SmartPtr<Yx::Object3d>()> object;
    /// The sample site's fits measure the points within reach of their objects; identification selects them with a
    /// brush, of this radius about the object's centre, and fits the object to them.
    /// A quick view's marker fits the object to the cells of its scan around the marked one, and the object stays
    /// below that scan; read back, it comes from the objects file beside the scan.
    enum { SiteFit, Identified, Marked, MarkedReadBack } way;
    double brush = 0;
    /// Where the brush selects, from the object's centre.
    Point offset = {};
    /// Identification in a 3D view grows a plane's selection from the brush's over the points that hang together.
    bool grown = false;
};

void PrintTo(const Kind& kind, std::ostream* out)
{
    *out << kind.name;
}

const Kind Kinds[] = {
    {"SitePlane", floorPlane, Kind::SiteFit},
    {"SitePipe", coldMain, Kind::SiteFit},
    {"SiteSphere", target, Kind::SiteFit},
    {"IdentifiedSphere", target, Kind::Identified, 0.1},
    {"IdentifiedPlane", floorPlane, Kind::Identified, 0.3, {1.5, -3, 0}},
    {"QuickViewPlane", floorPlane, Kind::Marked, 0, {1.5, -3, 0}},
    {"QuickViewPlaneReadBack", floorPlane, Kind::MarkedReadBack, 0, {1.5, -3, 0}},
    {"QuickViewSphere", target, Kind::Marked},
    {"QuickViewSphereReadBack", target, Kind::MarkedReadBack},
    {"GrownPlane", floorPlane, Kind::Identified, 0.3, {1.5, -3, 0}, true},
};

/// A plane identified as the 3D view identifies one.
const Kind& GrownPlane = Kinds[9];

/// The kinds that a quick view marks, whose objects lie below their scan and so go with it.
const std::span<const Kind> QuickViewKinds(Kinds + 5, 4);

bool marked(const Kind& kind)
{
    return kind.way == Kind::Marked || kind.way == Kind::MarkedReadBack;
}

/// A change that places the object anew, and what it does.
struct Change {
    const char* name;
    std::function<void(Yx::Object3d& object, Yx::Transform& folder, Yx::Transform& other)> apply;
};

/// A turn by `angle` about the vertical through `pivot`.
Matrix turnAbout(const Point& pivot, double angle)
{
    return Matrix::translation(-pivot) * Matrix::rotation({0, 0, 1}, angle) * Matrix::translation(pivot);
}

/// A turn by a right angle about the level line through `pivot` along x, as levelling on a wall turns a model.
Matrix levelledAbout(const Point& pivot)
{
    return Matrix::translation(-pivot) * Matrix::rotation({1, 0, 0}, std::numbers::pi / 2) * Matrix::translation(pivot);
}

const Change Changes[] = {
    // Move Object and the Transformation page write the position; Rotate Object turns a surface on its centre.
    {"Move",
     [](auto& object, auto&, auto&) {
         object.set(Yx::Object2d::Position, object.get(Yx::Object2d::Position) + Point(0.02, -0.01, 0.03));
     }},
    {"Turn",
     [](auto& object, auto&, auto&) {
         if (auto* plane = dynamicCast<Yx::Plane>(&object))
             plane->set(Yx::Plane::Normal,
                        Matrix::rotation({1, 0, 0}, 0.05).transformDirection(plane->get(Yx::Plane::Normal)));
         else if (auto* pipe = dynamicCast<Yx::Pipe>(&object))
             pipe->set(Yx::Pipe::Axis, Matrix::rotation({0, 0, 1}, 0.05).transformDirection(pipe->get(Yx::Pipe::Axis)));
         else
             object.set(Yx::Object2d::Position, object.get(Yx::Object2d::Position) + Point(0, 0, 0.5));
     }},
    // An alignment places the folder that holds the object.
    {"Align",
     [](auto&, auto& folder, auto&) {
         folder.setDTrafoOut(turnAbout({2, 1, 0}, 0.01) * Matrix::translation({0, 0, 0.04}));
     }},
    {"ToAnotherFolder", [](auto& object, auto&, auto& other) { ASSERT_TRUE(object.moveTo(&other, false)); }},
};

void PrintTo(const Change& change, std::ostream* out)
{
    *out << change.name;
}

/// What places one station anew, on its own: Move Object on a scan, and Align by Two or Three Points on a station
/// that has points of its own. Each writes the station's frame, as its undo writes back the frame that it had.
struct ScanChange {
    const char* name;
    /// After the station's own frame, by a few centimetres where the object lies, at `at`.
    std::function<Matrix(const Point& at)> move;
};

const ScanChange ScanChanges[] = {
    {"ScanMovedAlone",
     [](const Point&) {
         return Matrix::translation({0.03, -0.02, 0.04});
     }},
    {"ScanAlignedAlone",
     [](const Point& at) {
         return turnAbout(at + Point(1, 0, 0), 0.03) * Matrix::translation({0.01, -0.01, 0.02});
     }},
    // Level on Surface of a scan alone, on a wall of it: the scan turns by a right angle about a level axis, here
    // one that passes beside the object, so that none of the object's shapes turns into itself.
    {"ScanLevelledAlone", [](const Point& at) { return levelledAbout(at + Point(0, 0.5, -1)); }},
};

void PrintTo(const ScanChange& change, std::ostream* out)
{
    *out << change.name;
}

constexpr Yx::SampleSiteOptions TwoStations{.points = 600'000, .stations = 2};

/// The two stations of the site in a scan file, written once for all tests.
const std::filesystem::path& writtenScanFile()
{
    static const Yx::TempFolder files;
    static const std::filesystem::path file = [] {
        const std::filesystem::path written = files.path() / "site.ptx";
        Yx::writePtx(written, Yx::scanSampleSite(TwoStations));
        return written;
    }();
    return file;
}

/// The scan file, with nothing saved beside it yet.
const std::filesystem::path& siteScanFile()
{
    std::filesystem::remove(writtenScanFile().string() + ".objects.Yxmod");
    return writtenScanFile();
}

/// Two stations of the sample site, with their grids loaded, and a folder of fitted objects in the site's frame. Read
/// from a scan file, the folder lies in the first station, whose objects are saved beside the file.
class SiteWithFit {
protected:
    enum class Scans { Site, File };

    explicit SiteWithFit(const Kind& kind, Scans from = Scans::Site) : m_kind(kind)
    {
        // What is read back comes from beside a scan file.
        if (kind.way == Kind::MarkedReadBack)
            from = Scans::File;
        setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
        model->makeCurrent();
        const Yx::ScanImportOptions loadGrids{.loadGrids = true};
        scans = from == Scans::Site ? Yx::importSampleSite(*model, TwoStations, loadGrids)
                                    : Yx::importScanFile(*model, siteScanFile(), loadGrids);
        if (from == Scans::File)
            scans->collect<Yx::PtSetObject>().front()->addChild(folder);
        else
            model->root()->addChild(folder);
        model->root()->addChild(other);
        other->setDTrafoOut(Matrix::translation({0.03, 0.02, 0.05}));
    }
    ~SiteWithFit()
    {
        Yx::SyncAll();
        Yx::Models::the()->rmContext(model->getId());
    }

    const Kind& kind() const { return m_kind; }

    /// The object with its fit, fitted as its kind is, and the points that the fit took.
    void fit()
    {
        if (marked(kind()))
            return mark();
        object = kind().object();
        folder->addChild(object);
        if (kind().way == Kind::SiteFit) {
            // As the sample site fits its objects, in the place that it knows them to be.
            const auto site = make<_3ObjectFit>();
            site->set(_3ObjectFit::MaxPointDist, Reach);
            object->addChild(site);
            const Yx::ObjectFit::VaryStatistics statistics = Yx::measureDeviation(*object, *model->root(), Reach);
            site->setObjectParam({}, &statistics);
            site->set(Yx::ObjectFit::MeanDistance, statistics.meanDistance);
            site->set(Yx::ObjectFit::RmsDistance, statistics.rmsDistance);
            site->updateState();
            fitted = site;
            Yx::PointsNear::of(*object, Reach, *model->root())->forEach(*model->root(), [&](const Point& point) {
                points.push_back(point);
            });
            keepStationPoints();
        } else {
            formula = formulaAround(object->get(Yx::Object2d::Position) + kind().offset, float(kind().brush));
            if (kind().grown) {
                auto grows = make<Yx::ExpandPlane3dSelector>();
                grows->setInitialSelection(formula);
                formula = make<Yx::PtSelectionFormula>();
                formula->setPermanentInput(0, grows, 0);
            }
            auto identified = isA<Yx::Sphere>(object.get()) ? SmartPtr<Yx::ShapeFit>(make<Yx::SphereFit>())
                                                            : SmartPtr<Yx::ShapeFit>(make<Yx::PlaneFit>());
            identified->setSelectionFormula(formula);
            object->addChild(identified);
            ASSERT_TRUE(identified->fitParent());
            fitted = identified;
            points = Yx::readSelectedPoints(*formula, *model->root());
            keepStationPoints();
        }
        ASSERT_GT(points.size(), LeastPoints);
        Yx::SyncAll();
        initial = figures();
    }

    /// The points that the fit took, each in the frame of its station, whose points they stay.
    void keepStationPoints()
    {
        for (const auto& station : scans->collect<Yx::PtSetObject>()) {
            const Matrix toStation = station->calcTrafoTo(nullptr).inverted();
            auto& own = stationPoints.emplace_back(station, std::vector<Point>()).second;
            for (const Point& point : pointsOf(*station))
                own.push_back(toStation.transformPoint(point));
        }
    }

    /// The cell of the first station whose point lies nearest the kind's object, offset, and what its marker finds.
    void mark()
    {
        const auto station = scans->collect<Yx::PtSetObject>().front();
        const auto like = kind().object();
        const Point at =
            station->calcTrafoTo(nullptr).inverted().transformPoint(like->get(Yx::Object2d::Position) + kind().offset);
        const auto grid = station->getPointSet();
        ASSERT_TRUE(grid);
        Vec2i nearest{-1, -1};
        double least = std::numeric_limits<double>::max();
        for (int column = 0; column < grid->sizeCols(); ++column)
            for (int row = 0; row < grid->sizeRows(); ++row) {
                const size_t index = grid->hitTest({column, row});
                if (index == Yx::PtDataScan::NoPoint)
                    continue;
                if (const double away = (Point(grid->getScanPt(index).position) - at).length(); away < least)
                    least = away, nearest = {column, row};
            }
        const auto marker = Yx::ObjectMarker::createAndAttachToModel(station, nearest, false);
        ASSERT_TRUE(marker);
        marker->set(Yx::ObjectMarker::ObjectType, String(isA<Yx::Sphere>(like.get()) ? "Sphere" : "Plane"));
        marker->setName("Marked");
        object = dynamicCast<Yx::Object3d>(marker->findRelatingObject());
        ASSERT_TRUE(object);
        if (kind().way == Kind::MarkedReadBack) {
            ASSERT_EQ(station->saveObjects(), Result::Ok);
            Yx::SyncAll();
            model->root()->rmChild(scans.get());
            scans = Yx::importScanFile(*model, writtenScanFile(), {.loadGrids = true});
            ASSERT_TRUE(scans);
            const auto found = scans->collect<Yx::Object3d>();
            const auto read = std::ranges::find_if(found, [&](const auto& each) {
                return each->getName() == object->getName() && !isA<Yx::ObjectMarker>(each.get());
            });
            ASSERT_NE(read, found.end());
            object = *read;
        }
        const auto fits = object->collect<Yx::ObjectFit>();
        ASSERT_EQ(fits.size(), 1u);
        fitted = fits.front();
        points = pointsNow();
        ASSERT_GT(points.size(), LeastPoints);
        Yx::SyncAll();
        initial = figures();
    }

    struct Figures {
        int count;
        double mean, rms;
        bool operator==(const Figures&) const = default;
    };
    Figures figures() const
    {
        return {fitted->get(Yx::ObjectFit::UsedPoints), fitted->get(Yx::ObjectFit::MeanDistance),
                fitted->get(Yx::ObjectFit::RmsDistance)};
    }
    /// The points of one station that the fit measures now, global.
    std::vector<Point> pointsOf(Yx::PtSetObject& station) const
    {
        if (formula)
            return Yx::readSelectedPoints(*formula, station);
        std::vector<Point> own;
        Yx::PointsNear::of(*object, Reach, station)->forEach(station, [&](const Point& point) {
            own.push_back(point);
        });
        return own;
    }
    /// The points that the fit measures now: those that it took, where their scans place them now.
    std::vector<Point> pointsNow() const
    {
        if (marked(kind())) {
            const auto cells = fitted->getSelectionData();
            return cells ? Yx::readSelectedPoints(*cells) : std::vector<Point>{};
        }
        std::vector<Point> now;
        for (const auto& [station, own] : stationPoints) {
            const Matrix toGlobal = station->calcTrafoTo(nullptr);
            for (const Point& point : own)
                now.push_back(toGlobal.transformPoint(point));
        }
        return now;
    }
    /// What the fit's points give against the object where it is now.
    Figures measuredNow() const
    {
        double sum = 0, squares = 0;
        const std::vector<Point> now = pointsNow();
        for (const Point& point : now) {
            const double distance = distanceFrom(*object, point);
            sum += distance, squares += distance * distance;
        }
        const auto count = double(now.size());
        return {int(now.size()), sum / count, std::sqrt(squares / count)};
    }

    Yx::TempFolder cache;
    SmartPtr<Yx::ModelContext> model = Yx::Models::the()->newContext();
    SmartPtr<Yx::PtSetFolder> scans;
    SmartPtr<Yx::Transform> folder = make<Yx::Transform>(), other = make<Yx::Transform>();
    SmartPtr<Yx::Object3d> object;
    SmartPtr<Yx::ObjectFit> fitted;
    std::vector<Point> points;
    /// The points of each station that the fit took, in the station's frame when they were fitted.
    std::vector<std::pair<SmartPtr<Yx::PtSetObject>, std::vector<Point>>> stationPoints;
    /// Identification: what its brush selects.
    SmartPtr<Yx::PtSelectionFormula> formula;
    Figures initial{};

private:
    const Kind& m_kind;
};

class FitFollowsObject : public SiteWithFit, public testing::TestWithParam<std::tuple<Kind, Change>> {
protected:
    FitFollowsObject() : SiteWithFit(std::get<0>(GetParam())) {}
};

class FitFollowsScans : public SiteWithFit, public testing::TestWithParam<Kind> {
protected:
    FitFollowsScans() : SiteWithFit(GetParam()) {}
};

class FitFollowsAScan : public SiteWithFit, public testing::TestWithParam<std::tuple<Kind, ScanChange>> {
protected:
    FitFollowsAScan() : SiteWithFit(std::get<0>(GetParam())) {}
};

TEST_P(FitFollowsObject, StoresWhatItsPointsGiveWhereTheObjectIsAfterTheChangeAndItsUndo)
{
    ASSERT_NO_FATAL_FAILURE(fit());
    const Figures before = measuredNow();
    EXPECT_EQ(initial.count, before.count);
    EXPECT_NEAR(initial.rms, before.rms, 1e-5);
    EXPECT_LT(initial.rms, 0.003);

    const Matrix frame = *folder->getDTrafoOut();
    const SmartPtr<Yx::Object> home(object->getParent());
    const std::vector<Point> place = {object->get(Yx::Object2d::Position),
                                      isA<Yx::Plane>(object.get())  ? object->get(Yx::Plane::Normal)
                                      : isA<Yx::Pipe>(object.get()) ? object->get(Yx::Pipe::Axis)
                                                                    : Point()};
    std::get<1>(GetParam()).apply(*object, *folder, *other);
    Yx::SyncAll();
    const Figures moved = measuredNow();
    ASSERT_GT(moved.rms, 2 * initial.rms) << "the change must take the object off its points";
    EXPECT_EQ(figures().count, moved.count);
    EXPECT_NEAR(figures().mean, moved.mean, 1e-9);
    EXPECT_NEAR(figures().rms, moved.rms, 1e-9);
    EXPECT_FALSE(fitted->isOutOfDate());
    EXPECT_EQ(fitted->get(Yx::ObjectFit::State) & Yx::FitState::Good, 0) << "graded as it lies now";

    // Undo puts back what the change wrote, and the fit's own figures with it.
    if (object->getParent() != home.get()) {
        ASSERT_TRUE(object->moveTo(home, false));
    }
    folder->setDTrafoOut(frame);
    object->set(Yx::Object2d::Position, place[0]);
    if (auto* plane = dynamicCast<Yx::Plane>(object.get()))
        plane->set(Yx::Plane::Normal, place[1]);
    if (auto* pipe = dynamicCast<Yx::Pipe>(object.get()))
        pipe->set(Yx::Pipe::Axis, place[1]);
    Yx::SyncAll();
    EXPECT_EQ(figures(), initial);
    EXPECT_TRUE(fitted->get(Yx::ObjectFit::State) & Yx::FitState::Good);
}

TEST_P(FitFollowsScans, KeepsItsFiguresWhereTheScansMoveWithTheObject)
{
    ASSERT_NO_FATAL_FAILURE(fit());
    const Point at = object->getParent()->calcTrafoTo(nullptr).transformPoint(object->get(Yx::Object2d::Position));
    // Alignments that place the scans and the objects anew, each by their own folder: one by two or three points,
    // and a levelling of the model on a wall, which turns another of its walls to where this one was.
    const std::pair<const char*, Matrix> alignments[] = {
        {"Aligned", turnAbout({3, -2, 0}, 0.2) * Matrix::translation({1, 2, 0.5})},
        {"Levelled", levelledAbout(at + Point(0, 0.5, -1))},
    };
    for (const auto& [name, alignment] : alignments) {
        SCOPED_TRACE(name);
        // Each at once after the fit, as in the run that made it, and undone.
        for (const Matrix& frame : {alignment, Matrix()}) {
            scans->setDTrafoOut(frame);
            folder->setDTrafoOut(frame);
            Yx::SyncAll();
            EXPECT_EQ(figures().count, initial.count);
            EXPECT_NEAR(figures().mean, initial.mean, 1e-7);
            EXPECT_NEAR(figures().rms, initial.rms, 1e-7);
            EXPECT_FALSE(fitted->isOutOfDate());
        }
    }
}

TEST_P(FitFollowsAScan, StoresWhatItsPointsGiveWhereTheScanIsPlacedAloneAndAfterTheUndo)
{
    ASSERT_NO_FATAL_FAILURE(fit());
    ASSERT_NEAR(measuredNow().rms, initial.rms, 1e-5);
    // The station that gives most of the fit's points.
    const std::vector<SmartPtr<Yx::PtSetObject>> stations = scans->collect<Yx::PtSetObject>();
    ASSERT_FALSE(stations.empty());
    const SmartPtr<Yx::PtSetObject> station = *std::ranges::max_element(
        stations, {}, [&](const SmartPtr<Yx::PtSetObject>& station) { return pointsOf(*station).size(); });
    const std::optional<Matrix> before = station->getDTrafoOut();

    const Point at = object->getParent()->calcTrafoTo(nullptr).transformPoint(object->get(Yx::Object2d::Position));
    station->setDTrafoOut(before.value_or(Matrix()) * std::get<1>(GetParam()).move(at));
    Yx::SyncAll();
    const Figures moved = measuredNow();
    ASSERT_GT(moved.rms, 2 * initial.rms) << "the change must take the points off the object";
    EXPECT_EQ(figures().count, moved.count);
    EXPECT_NEAR(figures().mean, moved.mean, 1e-9);
    EXPECT_NEAR(figures().rms, moved.rms, 1e-9);
    EXPECT_FALSE(fitted->isOutOfDate());
    EXPECT_EQ(bool(fitted->get(Yx::ObjectFit::State) & Yx::FitState::Good),
              moved.rms <= Yx::ObjectFit::Grades::GoodDistance)
        << "graded as the points lie now";

    // The undo of an alignment writes back the frame that the station had.
    station->setDTrafoOut(before.value_or(Matrix()));
    Yx::SyncAll();
    EXPECT_EQ(figures(), initial);
    EXPECT_TRUE(fitted->get(Yx::ObjectFit::State) & Yx::FitState::Good);
}

/// What writes a fit's figures into a file, and the figures that the file then holds.
struct Writer {
    const char* name;
    std::function<void(Yx::PtSetObject& station, const std::filesystem::path& into)> write;
    /// The file that `into` leads to.
    std::function<std::filesystem::path(Yx::PtSetObject& station, const std::filesystem::path& into)> written;
};

void PrintTo(const Writer& writer, std::ostream* out)
{
    *out << writer.name;
}

const Writer Writers[] = {
    {"ModelFile", [](auto&, const auto& into) { ASSERT_EQ(Yx::ModelStorage().save(into), Result::Ok); },
     [](auto&, const auto& into) { return into; }},
    {"BesideTheScan", [](auto& station, const auto&) { ASSERT_EQ(station.saveObjects(), Result::Ok); },
     [](auto& station, const auto&) { return station.getObjectsFile(); }},
};

/// A change just made, with nothing run since; an undo puts the object back where it was fitted.
/// An alignment of the objects' folder, which places them alone.
const Change AlignedAlone[] = {Changes[2]};

const Change JustMade[] = {
    Changes[0],
    Changes[1],
    // Level on Surface of the whole model, on a wall: every folder of the model turns by a right angle.
    {"ModelLevelled",
     [](auto& object, auto& folder, auto&) {
         const Point at = object.getParent()->calcTrafoTo(nullptr).transformPoint(object.get(Yx::Object2d::Position));
         Yx::Object* root = &folder;
         while (root->getParent())
             root = root->getParent();
         for (const auto& top : root->getChildren())
             if (auto* placed = dynamicCast<Yx::Transform>(top.get()))
                 placed->setDTrafoOut(levelledAbout(at + Point(0, 0.5, -1)));
     }},
    {"MoveUndone",
     [](auto& object, auto&, auto&) {
         const Point fittedAt = object.get(Yx::Object2d::Position);
         object.set(Yx::Object2d::Position, fittedAt + Point(0.02, -0.01, 0.03));
         Yx::SyncAll();
         object.set(Yx::Object2d::Position, fittedAt);
     }},
};

class FitSaved : public SiteWithFit, public testing::TestWithParam<std::tuple<Kind, Change, Writer>> {
protected:
    FitSaved() : SiteWithFit(std::get<0>(GetParam()), Scans::File) {}

    /// The figures of the one fit that the file holds.
    static Figures figuresIn(const std::filesystem::path& file)
    {
        const auto copy = Yx::Models::the()->newContext();
        const Yx::OnScopeExit close([&] { Yx::Models::the()->rmContext(copy->getId()); });
        const Yx::CurrentModelScope current(copy);
        EXPECT_EQ(Yx::ModelStorage().load(file), Result::Ok);
        const auto fits = copy->root()->collect<Yx::ObjectFit>();
        EXPECT_EQ(fits.size(), 1u);
        if (fits.empty())
            return {};
        return {fits[0]->get(Yx::ObjectFit::UsedPoints), fits[0]->get(Yx::ObjectFit::MeanDistance),
                fits[0]->get(Yx::ObjectFit::RmsDistance)};
    }
};

TEST_P(FitSaved, HoldsWhatItsPointsGiveWhereTheObjectIsRightAfterTheChange)
{
    ASSERT_NO_FATAL_FAILURE(fit());
    const auto& [kind, change, writer] = GetParam();
    change.apply(*object, *folder, *other);
    // An undo, and a levelling that turns the points with the object, leave the object on its points.
    const bool onItsPoints =
        std::string_view(change.name) == "MoveUndone" || std::string_view(change.name) == "ModelLevelled";
    const Figures expected = onItsPoints ? initial : measuredNow();
    if (!onItsPoints) {
        ASSERT_GT(expected.rms, 2 * initial.rms) << "the change must take the object off its points";
    }

    // Saved at once, as a command sequence or Save As right after a drag does, before the UI queue has run.
    auto& station = *scans->collect<Yx::PtSetObject>().front();
    const std::filesystem::path into = cache.path() / "saved.Yxmod";
    ASSERT_NO_FATAL_FAILURE(writer.write(station, into));
    const Figures saved = figuresIn(writer.written(station, into));
    EXPECT_EQ(saved.count, expected.count);
    EXPECT_NEAR(saved.mean, expected.mean, 1e-9);
    EXPECT_NEAR(saved.rms, expected.rms, 1e-9);
    EXPECT_FALSE(fitted->isOutOfDate());
}

/// What a drag of Move Object places anew, step by step.
struct Dragged {
    const char* name;
    std::function<void(Yx::Object3d& object, Yx::Transform& scans, int step)> move;
};

/// A millimetre a step, as a slow drag goes.
constexpr double Step = 0.001;

const Dragged DraggedThings[] = {
    {"Object",
     [](auto& object, auto&, int) {
         object.set(Yx::Object2d::Position, object.get(Yx::Object2d::Position) + Point(Step, 0, Step));
     }},
    {"Scans",
     [](auto&, auto& scans, int step) {
         scans.setDTrafoOut(Matrix::translation({0, Step * step, Step * step}));
     }},
};

class FitDragged : public SiteWithFit, public testing::TestWithParam<std::tuple<Kind, Dragged>> {
protected:
    FitDragged() : SiteWithFit(std::get<0>(GetParam())) {}
};

void PrintTo(const Dragged& dragged, std::ostream* out)
{
    *out << dragged.name;
}

TEST_P(FitDragged, IsMeasuredOnceTheDragEndsAndNotBetweenItsMoves)
{
    ASSERT_NO_FATAL_FAILURE(fit());
    constexpr int Moves = 20;
    {
        const Yx::ObjectFit::MeasureLater drag;
        for (int step = 1; step <= Moves; ++step) {
            std::get<1>(GetParam()).move(*object, *scans, step);
            // The UI queue runs between two moves of the mouse.
            Yx::SyncAll();
            ASSERT_EQ(figures(), initial) << "measured after move " << step;
            ASSERT_TRUE(fitted->isOutOfDate());
        }
    }
    Yx::SyncAll();
    const Figures moved = measuredNow();
    ASSERT_GT(moved.rms, 2 * initial.rms) << "the drag must take the object off its points";
    EXPECT_EQ(figures().count, moved.count);
    EXPECT_NEAR(figures().mean, moved.mean, 1e-9);
    EXPECT_NEAR(figures().rms, moved.rms, 1e-9);
    EXPECT_FALSE(fitted->isOutOfDate());
}

INSTANTIATE_TEST_SUITE_P(Kinds, FitDragged,
                         testing::Combine(testing::Values(Kinds[0], Kinds[3]), testing::ValuesIn(DraggedThings)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Kinds, FitSaved,
                         testing::Combine(testing::Values(Kinds[0], Kinds[3], Kinds[5], Kinds[6], Kinds[7], Kinds[8],
                                                          GrownPlane),
                                          testing::ValuesIn(JustMade), testing::ValuesIn(Writers)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name +
                                    "_" + std::get<2>(info.param).name;
                         });

// A quick view's object lies below its scan, which an alignment places with it.
INSTANTIATE_TEST_SUITE_P(FolderAligned, FitSaved,
                         testing::Combine(testing::Values(Kinds[0], Kinds[3]), testing::ValuesIn(AlignedAlone),
                                          testing::ValuesIn(Writers)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name +
                                    "_" + std::get<2>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Kinds, FitFollowsObject,
                         testing::Combine(testing::ValuesIn(std::span(Kinds, 5)), testing::ValuesIn(Changes)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// A quick view's object lies below its scan, which an alignment places with it.
INSTANTIATE_TEST_SUITE_P(QuickViewKinds, FitFollowsObject,
                         testing::Combine(testing::ValuesIn(QuickViewKinds),
                                          testing::Values(Changes[0], Changes[1], Changes[3])),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Kinds, FitFollowsAScan,
                         testing::Combine(testing::Values(Kinds[0], Kinds[1], Kinds[2], Kinds[3], Kinds[4], GrownPlane),
                                          testing::ValuesIn(ScanChanges)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Kinds, FitFollowsScans, testing::ValuesIn(Kinds),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace Yx3d
