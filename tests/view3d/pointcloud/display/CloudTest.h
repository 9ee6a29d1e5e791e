/*
 * Provides the setting for tests that put point clouds into a view and read back the pixels. Walls
 * of points are made in memory, turned into a database in one of three forms and added to the
 * model as scans or as a project cloud. CloudTest points the camera at them, and its redraw()
 * brings the picture up to date after a change of settings. PointPainter instead lets a test issue
 * its own draw calls within a frame.
 */
#pragma once

#include "Renderer3D/Draw3dInfo.h"
#include "points/legacy/LegacyOctreeBuilder.h"
#include "points/scan/ScanDataRepository.h"
#include "points/scan/ScanImport.h"
#include "support/MemoryCloud.h"
#include "support/ViewFixture.h"
#include "view3d/pointcloud/_3OctreeVis.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/OglViewerPointLoadContext.h"

namespace Yx3d {

using Vec3 = Vec3d<double>;
using DataBase = Yx::ScanPointOctDataBase;

/// The three ways in which a cloud reaches the screen.
enum class CloudForm { Grid, Lists, Legacy };

// The names are picked by the enumerator's value, so their order has to match that of CloudForm.
inline void PrintTo(CloudForm form, std::ostream* out)
{
    *out << std::array{"Grid", "Lists", "Legacy"}[size_t(form)];
}

inline constexpr Rgb8 Nothing{0, 0, 0}, Red{200, 0, 0}, Green{0, 200, 0}, Blue{0, 0, 200};

/// A square that faces -y, with a point every centimetre.
inline Yx::MemoryCloud wall(const Vec3& centre, double edge, Rgb8 color)
{
    // An edge of 0.5 has 50 gaps and so passes a count of 51, which puts points on both ends.
    constexpr double Spacing = 0.01;
    return Yx::MemoryCloud().addWall(centre - Vec3(edge / 2, 0, edge / 2), {Spacing, 0, 0}, {0, 0, Spacing},
                                     int(edge / Spacing) + 1, color);
}

// The points of `second` follow those of `first`, which is taken by value so that the caller's
// cloud stays as it was.
inline Yx::MemoryCloud operator+(Yx::MemoryCloud first, const Yx::MemoryCloud& second)
{
    first.points.insert(first.points.end(), second.points.begin(), second.points.end());
    return first;
}

/// Draws whatever a test wants in the pass of the scan points.
class PointPainter : public _3Object {
public:
    explicit PointPainter(std::function<void(Draw3dInfo&)> paint) : m_paint(std::move(paint)) {}

    int draw3d(Draw3dInfo& info) override
    {
        if (isVisible(info)) {
            // Set before each call, so that `m_paint` does not depend on the depth state left by
            // whatever was drawn earlier.
            info.getRenderer3D()->applyDepthStencilState(ZBufMode::Less);
            m_paint(info);
        }
        return Visit::Continue;
    }

private:
    bool drawsScanPoints() const override { return true; }

    const std::function<void(Draw3dInfo&)> m_paint;
};

/// One view that looks along +y at the origin from 4 m away, and draws its points at full resolution.
class CloudTest : public ModelTest {
protected:
    explicit CloudTest(Vec2i size = {320, 240}) : view(size)
    {
        // Caches go to a folder of this test's own, so nothing left by an earlier run is read. The
        // 1 replaces a value that is already set.
        setenv("XDG_CACHE_HOME", cacheFolder.path().c_str(), 1);
        app->pc2().set(Yx::PC2Settings::ScalingMode, 0);
        view.host->getVisibilityManager()->setPositionsVisible(false);
        view.lookAt({0, -4, 0});
    }

    static SmartPtr<DataBase> makeDataBase(const Yx::MemoryCloud& cloud, DataBase::Kind kind, bool legacy = false)
    {
        if (legacy)
            return make<DataBase>(kind, buildLegacyOctree(std::array{Yx::LegacyOctreeInput{&cloud, {}}}));
        return make<DataBase>(kind, cloud.octree());
    }

    /// Lists are drawn only in company, so that form gets a second scan, far overhead.
    SmartPtr<Yx::PtSetObject> addScan(const Yx::MemoryCloud& cloud, CloudForm form = CloudForm::Grid,
                                      const Mat4d<double>& pose = {}, Yx::Object* parent = nullptr)
    {
        // The inner call uses the default form Grid, so it does not recurse further. At 50 m
        // overhead the companion is outside the picture, and it is added only while the display
        // has no database yet.
        if (form == CloudForm::Lists && display().getDataBaseListSize() == 0)
            addScan(wall({0, 0, 50}, 0.1, Blue));
        const auto scan = make<Yx::PtSetObject>();
        scan->setDTrafoOut(pose);
        scan->setOwnDataBase(makeDataBase(cloud, DataBase::Kind::Scan, form == CloudForm::Legacy));
        return add(scan, parent);
    }

    SmartPtr<Yx::PtSetObject> addProjectCloud(const Yx::MemoryCloud& cloud)
    {
        const auto scan = make<Yx::PtSetObject>();
        scan->setProjectDataBase(makeDataBase(cloud, DataBase::Kind::Project));
        return add(scan);
    }

    // Needs a view whose scene already holds an _3OctreeVis.
    _3OctreeVis& display() const { return *view.scene().collect<_3OctreeVis>().at(0); }
    void redraw() { view.ogl().update(true); }

    void changeSettings(const std::function<void(ScanPointSettings&)>& change)
    {
        _3Models::context()->changeScanPointSettings(&view.ogl(), change);
        redraw();
    }

    // Alpha is dropped so that the result compares directly with the colours above.
    Rgb8 colorAt(const Vec3f& point) const
    {
        const Rgba8 color = view.colorAt(point);
        return {color.r, color.g, color.b};
    }

    // Declared before the view and therefore destroyed after it, so the folder lasts as long as
    // the view may use it.
    Yx::TempFolder cacheFolder;
    TestView view;
};

class EachForm : public CloudTest, public testing::WithParamInterface<CloudForm> {
protected:
    using CloudTest::CloudTest;
};

} // namespace Yx3d

namespace Kw_1_1 {

// GoogleTest finds this through the namespace of the printed type, which is why it stands outside
// Yx3d. The unary plus turns the bytes into integers, which would otherwise be printed as
// characters.
inline void PrintTo(const Rgb8& color, std::ostream* out)
{
    *out << '(' << +color.r << ", " << +color.g << ", " << +color.b << ')';
}

} // namespace Kw_1_1
