// Times handing the headset the meshes of a scene, merged and with their polygon trees built, for a terrain of one
// and of two million triangles, and prints one JSON object. Twice the triangles should cost at most 2.5 times as
// much time.
//
//     yx3d-bench-vr

#include "base/Time.h"
#include "model/ServiceLocator.h"
#include "view3d/Library.h"
#include "view3d/vr/VRView.h"
#include "view3d/vr/VrObjectProvider.h"

#include <cmath>
#include <cstdio>

namespace {

using namespace Yx3d;

constexpr int Columns = 1000;

/// A terrain of two triangles for each of `rows` x Columns cells, one metre up.
class Terrain : public VrObjectProvider {
public:
    explicit Terrain(int rows)
    {
        for (int row = 0; row <= rows; ++row) {
            for (int column = 0; column <= Columns; ++column)
                m_mesh.vertices.push_back(
                    {column * 0.1f, row * 0.1f, float(std::sin(column * 0.05) * std::cos(row * 0.03))});
        }
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < Columns; ++column) {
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
    Yx::ServiceLocator::the().provide<Yx::IVRService>(service);
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        VRView view;
        std::vector<VR::Mesh> meshes;
        const double start = Time::now();
        view.buildMeshes(meshes);
        best = std::min(best, Time::now() - start);
        if (meshes.at(0).indices.size() != size_t(rows) * Columns * 6)
            std::fprintf(stderr, "The merged mesh has %zu indices\n", meshes[0].indices.size());
    }
    Yx::ServiceLocator::the().provide<Yx::IVRService>(nullptr);
    return best;
}

} // namespace

int main()
{
    Yx3d::attach();
    const double one = timeBuild(500), two = timeBuild(1000);
    std::printf("{\"buildMeshes1M\": %.3f, \"buildMeshes2M\": %.3f, \"ratio\": %.2f}\n", one, two, two / one);
    Yx3d::detach();
    return 0;
}
