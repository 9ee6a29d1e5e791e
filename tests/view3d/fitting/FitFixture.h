#pragma once

#include "model/Mesh.h"
#include "points/scan/PtReference.h"
#include "support/ProbeNodes.h"
#include "view3d/fitting/Adjust_object_to_points.h"
#include "view3d/fitting/_3ObjectFit.h"
#include "view3d/mesh/MeshFixture.h"
#include "view3d/pointcloud/_3PointSet.h"

#include <random>

namespace Yx3d {

using Matrix = Mat4d<double>;

/// A scan whose cells hold the given points, in one column.
class ListedScan : public Yx::ScanSource {
public:
    explicit ListedScan(std::vector<Vec3f> points)
        : ScanSource({"Listed", 1, int(points.size()), {}}), m_points(std::move(points))
    {}

    void read(const Sink& sink) const override
    {
        std::vector<Yx::ScanPt> cells;
        for (const Vec3f& point : m_points)
            cells.push_back(Yx::ScanPt::withIntensity(point, 100));
        sink(0, cells);
    }
    std::string identity() const override { return "listed"; }

private:
    std::vector<Vec3f> m_points;
};

/// A closed box of triangles about the origin, outward in index order.
inline MeshArrays boxTriangles(const Vec3f& size)
{
    MeshArrays box;
    const Vec3f half = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-1.0f, 1.0f}) {
            Vec3f normal, u, v;
            normal[size_t(axis)] = side;
            u[size_t((axis + 1) % 3)] = 1;
            v[size_t((axis + 2) % 3)] = side;
            const Vec3f centre(normal.x * half.x, normal.y * half.y, normal.z * half.z);
            const Vec3f du(u.x * half.x, u.y * half.y, u.z * half.z), dv(v.x * half.x, v.y * half.y, v.z * half.z);
            const uint32_t first = box.addVertex(centre - du - dv, normal, {});
            box.addVertex(centre + du - dv, normal, {});
            box.addVertex(centre + du + dv, normal, {});
            box.addVertex(centre - du + dv, normal, {});
            box.addTriangle(first, first + 1, first + 2);
            box.addTriangle(first, first + 2, first + 3);
        }
    }
    return box;
}

inline SmartPtr<_3Mesh> meshOf(const MeshArrays& arrays)
{
    return makeShape<_3Mesh>(nullptr, arrays.toGeometry(), _3Appearance::withColor({0.8f, 0.8f, 0.8f}));
}

/// Points on the faces of a box that look towards +x, +y and +z, `perSide` × `perSide` on each, in the box's frame.
inline std::vector<Vec3f> pointsOnBox(const Vec3f& size, int perSide, double noise, unsigned seed = 3)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> offset(0, noise);
    std::vector<Vec3f> points;
    for (int axis = 0; axis < 3; ++axis) {
        for (int i = 0; i < perSide; ++i) {
            for (int j = 0; j < perSide; ++j) {
                Vec3d<double> point;
                point[size_t(axis)] = size[size_t(axis)] / 2 + (noise > 0 ? offset(random) : 0);
                point[size_t((axis + 1) % 3)] = size[size_t((axis + 1) % 3)] * ((i + 0.5) / perSide - 0.5);
                point[size_t((axis + 2) % 3)] = size[size_t((axis + 2) % 3)] * ((j + 0.5) / perSide - 0.5);
                points.push_back(Vec3f(point));
            }
        }
    }
    return points;
}

/// A view of a model with scans, and of objects to fit to them.
class FitScene : public ModelTest {
protected:
    explicit FitScene(SmartPtr<Yx::AppInterface> application = make<Yx::AppInterface>())
        : ModelTest(std::move(application))
    {}

    /// A scan at `pose` whose points are given globally, and the node that selects the cells from `first` on.
    SmartPtr<_3PointSet> scanOf(const std::vector<Vec3f>& globalPoints, const Matrix& pose = {}, int first = 0,
                                int end = -1)
    {
        const auto scan = make<Yx::PtSetObject>();
        scan->setDTrafoOut(pose);
        const Mat4f toScan(pose.inverted());
        std::vector<Vec3f> points;
        for (const Vec3f& point : globalPoints)
            points.push_back(toScan.transformPoint(point));
        scan->setPointSet(make<Yx::ScanDataXYZ>(std::make_shared<ListedScan>(points)));
        EXPECT_EQ(scan->load(), Result::Ok);
        add(scan);
        scans.push_back(scan);

        const auto reference = make<Yx::PtReference>();
        const int last = end < 0 ? int(points.size()) : end;
        reference->setSelectionData(make<Yx::RectSelection>(*scan->getPointSet(), Rect{0, first, 1, last}));
        const auto node = make<_3PointSet>();
        node->addRefObject(reference);
        nodes.push_back(node);
        return node;
    }

    std::vector<_3PointSet*> pointSets() const
    {
        std::vector<_3PointSet*> sets;
        for (const auto& node : nodes)
            sets.push_back(node.get());
        return sets;
    }

    /// A data-model folder at `placement` below `parent` (or the root) that holds the mesh, and its node in the view.
    SmartPtr<_3Transform> objectWith(const MeshArrays& mesh, const Matrix& placement, Yx::Object* parent = nullptr)
    {
        object = add(make<Yx::Transform>(), parent);
        object->setName("box");
        object->setDTrafoOut(placement);
        const auto meshObject = make<Yx::Mesh>();
        meshObject->set3dAspect(meshOf(mesh));
        object->addChild(meshObject);
        return nodeOfObject();
    }

    SmartPtr<_3Transform> nodeOfObject() const { return dynamicCast<_3Transform>(view.nodeOf(object)); }

    /// A fit with the limits of the adjustment dialog's own kind.
    static SmartPtr<_3ObjectFit> fitWith(int points, int triangles, double distance)
    {
        const auto fit = make<_3ObjectFit>();
        fit->set(_3ObjectFit::MaxNumPoints, points);
        fit->set(_3ObjectFit::MaxNumTriangles, triangles);
        fit->set(_3ObjectFit::MaxPointDist, distance);
        return fit;
    }

    size_t fitExceptions() const
    {
        return std::ranges::count_if(model->getExceptions(), [](const Yx::Exception& exception) {
            return exception.getKind() == Yx::ExceptionKind::ObjectFit && exception.getCode() == Result::Missing;
        });
    }

    TestView view;
    std::vector<SmartPtr<Yx::PtSetObject>> scans;
    std::vector<SmartPtr<_3PointSet>> nodes;
    SmartPtr<Yx::Transform> object;
};

/// How far the corners of a box of that size lie apart under two placements.
inline double cornerDistance(const Vec3f& size, const Matrix& a, const Matrix& b)
{
    double farthest = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3d<double> p((corner & 1 ? 0.5 : -0.5) * size.x, (corner & 2 ? 0.5 : -0.5) * size.y,
                              (corner & 4 ? 0.5 : -0.5) * size.z);
        farthest = std::max(farthest, (a.transformPoint(p) - b.transformPoint(p)).length());
    }
    return farthest;
}

} // namespace Yx3d
