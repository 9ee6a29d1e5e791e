// Times handing the headset the meshes of a scene, merged and with their polygon trees built, for a terrain of one
// and of two million triangles, and the headset's choice of what to show of a model with 10,000 annotations and
// 10,000 measurements, and prints one JSON object. Twice the triangles should cost at most 2.5 times as much time.
//
//     yx3d-bench-vr

#include "base/Time.h"
#include "model/Functors.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "model/ServiceLocator.h"
#include "model/Shapes.h"
#include "points/ChunkedOctree.h"
#include "points/OctreeBuilder.h"
#include "points/ScanPointOctDataBase.h"
#include "points/scan/PtSetObject.h"
#include "view3d/Library.h"
#include "view3d/embed/ModelView.h"
#include "view3d/vr/VRView.h"
#include "view3d/vr/VrObjectProvider.h"
#include "window/OffscreenSurface.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace Yx3d;

// Each row of cells adds 2 × 1000 triangles, so 500 rows make one million and 1000 rows two
// million.
constexpr int Columns = 1000;

/// A terrain of two triangles for each of `rows` x Columns cells, one metre up.
class Terrain : public VrObjectProvider {
public:
    explicit Terrain(int rows)
    {
        // Both loops include their upper bound, since n cells in a line need n + 1 corners: 500
        // rows take 501 × 1001 vertices.
        for (int row = 0; row <= rows; ++row) {
            for (int column = 0; column <= Columns; ++column)
                m_mesh.vertices.push_back(
                    {column * 0.1f, row * 0.1f, float(std::sin(column * 0.05) * std::cos(row * 0.03))});
        }
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < Columns; ++column) {
                // Vertices lie row by row, Columns + 1 to a row. For row 1 and column 2, near is 1
                // × 1001 + 2 = 1003 and far, the corner one row on, is 2004. The triangles are
                // then 1003, 1004, 2004 and 1004, 2005, 2004, both counterclockwise seen from
                // above.
                const uint32_t near = row * (Columns + 1) + column, far = near + Columns + 1;
                m_mesh.indices.insert(m_mesh.indices.end(), {near, near + 1, far, near + 1, far + 1, far});
            }
        }
    }

    std::vector<std::pair<VR::Mesh, Mat4d<float>>> getMeshesForScene() const override
    {
        return {{m_mesh, Mat4d<float>::translation({0, 0, 1})}};
    }

private:
    VR::Mesh m_mesh;
};

class Providers : public Yx::IVRService {
public:
    // Replaces the provider held before instead of adding to it, so getProviders never returns
    // more than one.
    void addProvider(std::shared_ptr<VrObjectProvider> provider) override { m_providers = {std::move(provider)}; }
    std::vector<std::shared_ptr<VrObjectProvider>> getProviders() const override { return m_providers; }

private:
    std::vector<std::shared_ptr<VrObjectProvider>> m_providers;
};

/// Seconds, the best of three.
double timeBuild(int rows)
{
    const auto service = std::make_shared<Providers>();
    service->addProvider(std::make_shared<Terrain>(rows));
    // The view is not handed the terrain but finds it through the locator, so this has to come
    // before the first run.
    Yx::ServiceLocator::the().provide<Yx::IVRService>(service);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        // Each run has a new view and an empty list, made before the clock starts, so that no run
        // profits from what an earlier view kept.
        VRView view;
        std::vector<VR::Mesh> meshes;
        const double start = Time::now();
        view.buildMeshes(meshes);
        best = std::min(best, Time::now() - start);
        // Six indices for each cell, 3,000,000 for 500 rows, show that the whole terrain was
        // merged. The clock has been read by then, so the check does not count.
        if (meshes.at(0).indices.size() != size_t(rows) * Columns * 6)
            std::fprintf(stderr, "The merged mesh has %zu indices\n", meshes[0].indices.size());
    }
    // Withdraws the terrain, so that it is no part of the scene that timeShownObjects shows later.
    Yx::ServiceLocator::the().provide<Yx::IVRService>(nullptr);
    return best;
}

/// A small wall, which the headset needs as the project's cloud.
class Wall : public Yx::PointSource {
public:
    void read(const Sink& sink) const override
    {
        std::vector<Yx::SourcePoint> points;
        // i % 100 counts along the wall and the integer division i / 100 counts upwards: point 250
        // lies at x = 0.5, z = 0.02.
        for (int i = 0; i < 100 * 100; ++i)
            points.push_back({{i % 100 * 0.01, 3, i / 100 * 0.01}, {200, 0, 0}});
        sink(points, 1);
    }
    std::string identity() const override { return "a wall for the headset's benchmark"; }
};

struct ShownObjects {
    // Both keep their starting value of 1e9 if the headset does not start.
    double annotations, measurements;
};

/// Seconds for one listing of each kind, the best of three, with the headset standing at the origin.
ShownObjects timeShownObjects(int count)
{
    const auto context = Yx::Models::the()->newContext();
    context->makeCurrent();
    const auto folder = std::filesystem::temp_directory_path() / (Yx::Uuid::generate().toString().utf8() + ".cloud");
    buildOctreeFile(Wall(), folder);
    const auto scan = make<Yx::PtSetObject>();
    scan->setProjectDataBase(
        make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Project, Yx::ChunkedOctree::open(folder)));
    std::filesystem::remove_all(folder);
    context->root()->addChild(scan);
    const auto objects = make<Yx::Transform>();
    for (int i = 0; i < count; ++i) {
        // Distances run from 1 to 100 and start again, while the angle grows to nearly 10 radians,
        // more than one and a half turns. The notes so surround the headset, and near and far ones
        // alternate in the order of the model: note 250 stands 51 away at 0.25 radians.
        const double angle = i * 0.001, distance = 1 + i % 100;
        const auto note = make<Yx::DocumentationObject>();
        note->set(Yx::DocumentationObject::Position, {distance * std::cos(angle), distance * std::sin(angle), 0});
        objects->addChild(note);
        const auto measurement = make<Yx::MeasureObject>();
        measurement->setMeasureLine(Yx::MeasureLine::InParentFrame);
        // Three points make two segments of length 1, so there are twice as many segments as
        // measurements.
        measurement->setSimplePolygon3d({{float(distance), 0, 0}, {float(distance), 1, 0}, {float(distance), 1, 1}});
        objects->addChild(measurement);
    }
    context->root()->addChild(objects);

    const auto view = ModelView::open(make<Yx::OffscreenSurface>(Vec2i{320, 240}));
    VR::VRManager::installScript("{}");
    VRView vr;
    ShownObjects best{1e9, 1e9};
    if (const auto error = vr.activateForView(view.get(), {})) {
        std::fprintf(stderr, "The headset did not start: %s\n", error->getText().utf8().c_str());
    } else {
        for (int run = 0; run < 3; ++run) {
            double start = Time::now();
            // The returned list is a temporary that dies at the end of this statement, so the time
            // includes freeing it.
            const size_t annotations = vr.getAnnotationsForScene().size();
            best.annotations = std::min(best.annotations, Time::now() - start);
            start = Time::now();
            const size_t segments = vr.getMeasurementsForScene().size();
            best.measurements = std::min(best.measurements, Time::now() - start);
            // Both lists have to be full to the limit; a shorter one would mean that less was
            // chosen from than the benchmark is about.
            if (annotations != VRView::OBJECT_COUNT_LIMIT || segments != VRView::OBJECT_COUNT_LIMIT)
                std::fprintf(stderr, "The headset shows %zu annotations and %zu segments\n", annotations, segments);
        }
        vr.deactivate();
    }
    view->destroyWindow();
    Yx::SyncAll();
    Yx::Models::the()->rmContext(context->getId());
    Yx::SyncAll();
    return best;
}

} // namespace

int main()
{
    Yx3d::attach();
    const double one = timeBuild(500), two = timeBuild(1000);
    const ShownObjects shown = timeShownObjects(10'000);
    // The ratio is only reported: the exit status is 0 whatever it is, and whoever reads the JSON
    // has to compare it with the bound.
    std::printf("{\"buildMeshes1M\": %.3f, \"buildMeshes2M\": %.3f, \"ratio\": %.2f, \"annotations10k\": %.4f, "
                "\"measurements10k\": %.4f}\n",
                one, two, two / one, shown.annotations, shown.measurements);
    Yx3d::detach();
    return 0;
}
