#include "fits/ObjectMarker.h"

#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/Names.h"

#include <numbers>

namespace Yx {
namespace {

/// The cells that can see a ball around a point of the grid, as a rectangle of the grid.
Rect cellsAround(const ScanDataInterf& scan, const Vec3d<double>& center, double radius)
{
    const ScanAngles angles = scan.getAngles();
    const Vec2i cell = scan.directionToCell(Vec3f(center));
    const double distance = center.length();
    if (!angles.isKnown() || cell == ScanDataInterf::NoCell || distance <= radius)
        return scan.getRect();
    const double reach = std::asin(radius / distance);
    // The columns close up towards the poles.
    const double across = reach / std::max(0.05, std::sqrt(1 - std::pow(center.z / distance, 2)));
    const int columns = int(std::ceil(across / std::abs(angles.horizontalSpan / scan.sizeCols()))) + 1;
    const int rows = int(std::ceil(reach / std::abs(angles.verticalSpan / scan.sizeRows()))) + 1;
    return {std::max(0, cell.x - columns), std::max(0, cell.y - rows), std::min(scan.sizeCols(), cell.x + columns + 1),
            std::min(scan.sizeRows(), cell.y + rows + 1)};
}

unsigned currentObjectType()
{
    const auto app = Models::the()->getAppInterface();
    const unsigned type = app ? ClassNames::token(app->get(AppInterface::IdentifiedObjectType)) : 0;
    return type == NoToken ? 0 : type;
}

} // namespace

CellsWithinBall::CellsWithinBall(const ScanDataInterf& scan, const Vec3d<double>& center, double radius)
    : RectSelection(scan, cellsAround(scan, center, radius)), m_center(center), m_radius(radius)
{}

bool CellsWithinBall::isSelected(Vec2i cell) const
{
    if (!getRect().contains(cell))
        return false;
    const size_t index = getPoints()->hitTest(cell);
    return index != NoPoint && (Vec3d<double>(getPoints()->getScanPt(index).position) - m_center).length() <= m_radius;
}

SmartPtr<ObjectMarker> ObjectMarker::createAndAttachToModel(const SmartPtr<PtSetObject>& scan, Vec2i cell, bool)
{
    const auto grid = scan ? scan->getPointSet() : nullptr;
    if (!grid)
        return nullptr;
    Vec3f point;
    {
        const PtDataAccessLock lock(grid->getAccess(), PtDataAccessLock::Strategy::TryThenTimeout);
        const size_t index = lock.isLocked() ? grid->hitTest(cell) : PtDataScan::NoPoint;
        if (index == PtDataScan::NoPoint)
            return nullptr;
        point = grid->getScanPt(index).position;
    }
    auto marker = make<ObjectMarker>();
    marker->set(Position, Vec3d<double>(point));
    marker->set(Cell, cell);
    marker->set(ObjectType, ClassNames::key(currentObjectType()));
    if (!scan->addChild(marker))
        return nullptr;
    return marker;
}

SmartPtr<PtSetObject> ObjectMarker::getReferringScan() const
{
    if (auto* parent = dynamicCast<PtSetObject>(getParent()))
        return SmartPtr<PtSetObject>(parent);
    return m_scan;
}

SmartPtr<Object> ObjectMarker::findRelatingObject()
{
    const auto scan = getReferringScan();
    if (!scan || !scan->getPointSet())
        return nullptr;
    auto object = fitRelatingObject(*scan, get(Position), ClassNames::token(get(ObjectType)));
    if (object) {
        object->setName(getName());
        ObjectFit::setMatchedObjectLayer(*object);
        scan->addChild(object);
    }
    return object;
}

SmartPtr<Object> ObjectMarker::fitRelatingObject(PtSetObject& scan, const Vec3d<double>& point, unsigned type)
{
    const ScanDataInterf& grid = *scan.getPointSet();
    const auto fitWithin = [&](SmartPtr<ShapeFit> fit, SmartPtr<Object> object, const Vec3d<double>& center,
                               double radius) -> bool {
        fit->setSelectionData(make<CellsWithinBall>(grid, center, radius));
        if (!fit->getParent())
            object->addChild(fit);
        // The object is not yet in the scan: its attributes are written in the scan's frame, where it will be.
        return fit->fitParent(&scan);
    };

    switch (type) {
    case 5: {
        auto object = make<Point3d>();
        return fitWithin(make<PointFit>(), object, point, 0.005) ? object : nullptr;
    }
    case 2: {
        auto object = make<Plane>();
        auto fit = make<PlaneFit>();
        if (!fitWithin(fit, object, point, 0.1))
            return nullptr;
        // Then over what lies near that plane around it.
        fit->setSelectionData(make<CellsWithinBall>(grid, point, 0.5));
        return fit->fitParent(&scan) ? object : nullptr;
    }
    case 0: {
        // From the default radius, in passes that close in on the sphere's surface.
        double radius = 0.05;
        for (const double value : SphereFit::getDefaultRadius())
            radius = std::max(radius, value);
        auto object = make<Sphere>();
        auto fit = make<SphereFit>();
        fit->addAttribute(AttrNames::key(AttrName::DefaultRadius),
                          make<Attr<std::vector<double>>>(SphereFit::getDefaultRadius()));
        const Vec3d<double> inwards = point.normalized();
        if (!fitWithin(fit, object, point + inwards * (radius / 2), radius))
            return nullptr;
        for (const double spread : {3.0, 2.0}) {
            const double reach = fit->get(SphereFit::Radius) +
                                 spread * (fit->get(SphereFit::MeanDeviation) + fit->get(SphereFit::RmsDeviation)) +
                                 (spread == 3.0 ? 0.002 : 0.0);
            const Mat4d<double> toScan = scan.calcTrafoTo(nullptr).inverted();
            if (!fitWithin(fit, object, toScan.transformPoint(fit->get(SphereFit::Center)), reach))
                return nullptr;
        }
        return object;
    }
    default: return nullptr;
    }
}

} // namespace Yx
