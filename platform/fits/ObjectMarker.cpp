#include "fits/ObjectMarker.h"

#include "base/FieldFigure.h"
#include "fits/SphereSearch.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Models.h"
#include "model/Names.h"
#include "model/Shapes.h"

#include <numbers>

namespace Yx {
namespace {

/// How far from the marked point a fit takes the scan's points: a point's own, a plane's first fit, then the plane
/// around it.
constexpr double PointReach = 0.005, PlaneSeedReach = 0.1, PlaneReach = 0.5;
/// How far from the plane of the first fit the points around it may lie, as for a plane grown in a 3D view; and the
/// most that the points of the first fit may scatter about their plane, as the root of their mean square distance.
/// Points that scatter more, such as those of a floor and of a wall around the corner between them, make no plane:
/// theirs would cut across both.
constexpr double PlaneBand = ExpandPlane3dSelector::Tolerance, PlaneSeedScatter = PlaneBand / 2;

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
    const unsigned type = app ? ClassNames::token(app->get(AppInterface::IdentifiedObjectType)) : ClassNames::Sphere;
    return type == NoToken ? ClassNames::Sphere : type;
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
    if (index == NoPoint)
        return false;
    const Vec3d<double> point(getPoints()->getScanPt(index).position);
    return (point - m_center).length() <= m_radius &&
           (!m_band || std::abs((point - m_band->point).dot(m_band->normal)) <= m_band->distance);
}

void CellsWithinBall::keepNearPlane(const Vec3d<double>& point, const Vec3d<double>& normal, double distance)
{
    m_band = Band{point, normal, distance};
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
    marker->set(Position, asWritten(point));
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
        // What it found is what it marks, also where an older object bears the same name.
        follow(*object);
    }
    return object;
}

bool ObjectMarker::isOfKind(const Object& object) const
{
    if (isA<ObjectMarker>(&object))
        return false;
    switch (ClassNames::token(get(ObjectType))) {
    case ClassNames::Sphere: return isA<Sphere>(&object);
    case ClassNames::Plane: return isA<Plane>(&object);
    case ClassNames::Point: return isA<Point3d>(&object);
    default: return false;
    }
}

Object* ObjectMarker::findFollowed() const
{
    const Object* scan = getParent();
    if (!scan)
        return nullptr;
    for (const auto& child : scan->getChildren()) {
        if (child.get() != this && child->attr(NameAttr).hasObserver(this))
            return child.get();
    }
    return nullptr;
}

void ObjectMarker::follow(Object& object)
{
    const AllocMain lock;
    if (object.getParent() != getParent())
        return;
    if (Object* followed = findFollowed(); followed && followed != &object)
        followed->attr(NameAttr).rmObserver(this);
    object.attr(NameAttr).addObserver(this);
}

void ObjectMarker::followNamesake()
{
    const AllocMain lock;
    const Object* scan = getParent();
    if (!isA<PtSetObject>(scan) || getName().isEmpty() || findFollowed())
        return;
    for (const auto& child : scan->getChildren()) {
        if (isOfKind(*child) && child->getName() == getName()) {
            child->attr(NameAttr).addObserver(this);
            return;
        }
    }
}

bool ObjectMarker::marks(const Object& object) const
{
    const AllocMain lock;
    if (!getParent() || object.getParent() != getParent() || !isOfKind(object))
        return false;
    if (object.attr(NameAttr).hasObserver(this))
        return true;
    return !findFollowed() && object.getName() == getName();
}

ExecReturn ObjectMarker::changedNotify(const Notification& change)
{
    auto* object = dynamicCast<Object>(change.container);
    if (object && object != this) {
        const AllocMain lock;
        if (change.token == NameAttr && object->getParent() == getParent() &&
            object->attr(NameAttr).hasObserver(this)) {
            set(NameAttr, object->getName(), {.who = change.who});
        } else if (change.token == MessageAttr && object == getParent() && change.message == Message::ChildrenAdded) {
            // What it marks may come after it, as it does when it is found.
            followNamesake();
        }
        return ExecReturn::Done;
    }
    if (object == this) {
        if (change.token == NameAttr) {
            followNamesake();
        } else if (change.message == Message::Joined) {
            if (Object* scan = isA<PtSetObject>(getParent()) ? getParent() : nullptr)
                scan->attr(MessageAttr).addObserver(this);
            followNamesake();
        } else if (change.message == Message::Leaving) {
            const AllocMain lock;
            Object* scan = getParent();
            // Where its scan leaves, as on a move, what it follows goes along; it would take a namesake on joining.
            const bool goesWithItsScan = scan && scan->isLeaving();
            if (Object* followed = goesWithItsScan ? nullptr : findFollowed())
                followed->attr(NameAttr).rmObserver(this);
            if (scan)
                scan->attr(MessageAttr).rmObserver(this);
        }
    }
    return Base::changedNotify(change);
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
    case ClassNames::Point: {
        auto object = make<Point3d>();
        return fitWithin(make<PointFit>(), object, point, PointReach) ? object : nullptr;
    }
    case ClassNames::Plane: {
        auto object = make<Plane>();
        auto fit = make<PlaneFit>();
        if (!fitWithin(fit, object, point, PlaneSeedReach) || fit->get(ShapeFit::RmsDistance) > PlaneSeedScatter)
            return nullptr;
        // Then over what lies near that plane around it, twice: the second time near the plane that the wider
        // points gave, which leans less than the first.
        for (int round = 0; round < 2; ++round) {
            auto around = make<CellsWithinBall>(grid, point, PlaneReach);
            around->keepNearPlane(object->get(Plane::Position), object->get(Plane::Normal).normalized(), PlaneBand);
            fit->setSelectionData(around);
            if (!fit->fitParent(&scan))
                return nullptr;
        }
        return object;
    }
    case ClassNames::Sphere: {
        auto object = make<Sphere>();
        auto fit = make<SphereFit>();
        fit->addAttribute(AttrNames::key(AttrName::DefaultRadius),
                          make<Attr<std::vector<double>>>(SphereFit::getDefaultRadius()));
        // A marker looks as wide as the largest sphere at first. The first ball lies in the scan's frame, as the
        // point does; the later ones are global, as the fit keeps its centre.
        const auto fitPass = [&](int pass, const SearchBall& ball) {
            const Vec3d<double> center =
                pass == 1 ? ball.center : scan.calcTrafoTo(nullptr).inverted().transformPoint(ball.center);
            return fitWithin(fit, object, center, ball.radius);
        };
        return SphereSearch::run(*fit, point, point.normalized(), SphereSearch::startRadius(), fitPass) ? object
                                                                                                        : nullptr;
    }
    default: return nullptr;
    }
}

} // namespace Yx
