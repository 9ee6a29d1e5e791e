#pragma once

#include "model/Command.h"
#include "points/legacy/LegacyOctreeBuilder.h"
#include "points/scan/PtSetObject.h"
#include "points/selection/PointSelection.h"
#include "support/MemoryCloud.h"
#include "support/ScanPoints.h"
#include "support/TempFolder.h"
#include "view3d/interaction/User.h"

#include <set>

namespace Yx3d {

using Vec3 = Vec3d<double>;

/// A square that faces -y, with a point every centimetre.
inline Yx::MemoryCloud wall(const Vec3& centre, double edge, Rgb8 color)
{
    constexpr double Spacing = 0.01;
    return Yx::MemoryCloud().addWall(centre - Vec3(edge / 2, 0, edge / 2), {Spacing, 0, 0}, {0, 0, Spacing},
                                     int(edge / Spacing) + 1, color);
}

/// Points as a set that tells clouds apart, to a tenth of a millimetre.
using PointKeys = std::set<std::array<int64_t, 3>>;

inline std::array<int64_t, 3> keyOf(const Vec3& p)
{
    return {std::llround(p.x * 1e4), std::llround(p.y * 1e4), std::llround(p.z * 1e4)};
}

/// Somebody at a view of scanned walls, 10 m away down the y axis.
class ScanUser : public User {
protected:
    explicit ScanUser(SmartPtr<Yx::AppInterface> application = make<Yx::AppInterface>())
        : User(Yx::ViewerRole::Main, std::move(application))
    {
        setenv("XDG_CACHE_HOME", cacheFolder.path().c_str(), 1);
        app->pc2().set(Yx::PC2Settings::ScalingMode, 0);
        view.host->getVisibilityManager()->setPositionsVisible(false);
    }

    /// As a host installs a tool: for a while, with the view's handler to return to.
    template <class Handler>
    SmartPtr<Handler> useTool()
    {
        const auto tool = make<Handler>();
        tool->setTemporary(true);
        view.host->setEventHandler(tool);
        return tool;
    }

    SmartPtr<Yx::PtSetObject> addScan(const Yx::MemoryCloud& cloud, bool legacy = false)
    {
        const auto scan = make<Yx::PtSetObject>();
        if (legacy)
            scan->setOwnDataBase(
                make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan,
                                               Yx::buildLegacyOctree(std::array{Yx::LegacyOctreeInput{&cloud, {}}})));
        else
            scan->setOwnDataBase(make<Yx::ScanPointOctDataBase>(Yx::ScanPointOctDataBase::Kind::Scan, cloud.octree()));
        add(scan);
        Yx::SyncAll();
        view.frame();
        return scan;
    }

    /// The points that the scan's database shows, in global coordinates.
    static PointKeys shownPoints(const Yx::PtSetObject& scan)
    {
        PointKeys keys;
        for (const Yx::SourcePoint& point : Yx::globalPointsOf(*scan.getDataBase()))
            keys.insert(keyOf(point.position));
        return keys;
    }

    /// The pixel, from the top left, at which the camera shows the point; fractional.
    SVec2d<double> windowOf(const Vec3& point) const
    {
        const Vec2i size = view.surface->getSize();
        const Vec3f window = view.camera()->fromWorldToClipSpace(Vec3f(point), size.x, size.y);
        return {window.x, size.y - window.y};
    }

    bool run(const char* id) { return Yx::UIDispatcher::run(id, Yx::StateContext::current()); }
    bool isEnabled(const char* id) const
    {
        const Yx::Command* command = Yx::UIDispatcher::getCommand(id);
        return command && command->evaluate(Yx::StateContext::current()).isEnabled();
    }

    SmartPtr<Yx::PtSelectionFormula> currentFormula() const { return model->getCurrentSelectionFormula(); }

    Yx::TempFolder cacheFolder;
};

/// Even-odd, in window pixels.
inline bool isInside(const std::vector<SVec2d<double>>& polygon, SVec2d<double> p)
{
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const auto& a = polygon[i];
        const auto& b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

/// How far the point is from the polygon's edges, in pixels.
inline double edgeDistance(const std::vector<SVec2d<double>>& polygon, SVec2d<double> p)
{
    double nearest = 1e9;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const SVec2d<double> a = polygon[j], along = polygon[i] - a;
        const double t = std::clamp((p - a).dot(along) / along.dot(along), 0.0, 1.0);
        nearest = std::min(nearest, (p - (a + along * t)).length());
    }
    return nearest;
}

} // namespace Yx3d
