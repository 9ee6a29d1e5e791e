#pragma once

#include "fits/ObjectFits.h"
#include "points/scan/PtSetObject.h"

#include <optional>

namespace Yx {

/// Marks a cell of a scan, and through it the object that the scan shows there: a sphere, a plane or a point, as the
/// application's setting of the object type says. Lies below its scan, at the cell's point. Under the model lock.
class ObjectMarker : public Object3d {
    KW_CLASS(ObjectMarker, Object3d)
public:
    /// The class name of the object that it marks.
    static constexpr AttrDefinition<String> ObjectType{10, "ObjectType"};
    static constexpr AttrDefinition<Vec2i> Cell{11, "Cell", {-1, -1}};
    YX_ATTRIBUTES(ObjectType, Cell)

    /// A marker at the cell's point, below the scan. Null when the grid is not loaded or the cell holds no point.
    /// The flag is passed on by callers that have one; it changes nothing.
    static SmartPtr<ObjectMarker> createAndAttachToModel(const SmartPtr<PtSetObject>& scan, Vec2i cell, bool flag);

    /// Fits an object of the current type to the scan's points around the marker, and adds it below the scan with
    /// its fit. Null when the points do not show such an object.
    SmartPtr<Object> findRelatingObject();

    /// For a marker that lies outside the model, such as one that only names a fitted object; it holds the scan. A
    /// marker below its scan refers to its parent, which owns it, and so holds nothing of it.
    void setReferringScan(SmartPtr<PtSetObject> scan) { m_scan = std::move(scan); }
    /// The scan above it, else the one that was set.
    SmartPtr<PtSetObject> getReferringScan() const;

    /// Whether it marks the object: one of the kind that it names, beside it below the scan, that it found or, as a
    /// model file has it, that bears its name. It follows the renames of the object that it marks, so that it goes on
    /// bearing that object's name. Takes the model lock.
    bool marks(const Object& object) const override;
    ExecReturn changedNotify(const Notification& change) override;

private:
    SmartPtr<Object> fitRelatingObject(PtSetObject& scan, const Vec3d<double>& point, unsigned type);
    /// Of the kind that it names, and not a marker.
    bool isOfKind(const Object& object) const;
    /// The object beside it whose renames it follows; null for none. Under the model lock.
    Object* findFollowed() const;
    /// Follows the object beside it that bears its name, unless it follows one already. Takes the model lock.
    void followNamesake();
    /// Follows that object beside it in place of the one that it followed. Takes the model lock.
    void follow(Object& object);

    SmartPtr<PtSetObject> m_scan;
};

/// The cells of a grid whose points lie within a ball, in the scan's frame.
class CellsWithinBall : public RectSelection {
    KW_CLASS(CellsWithinBall, RectSelection)
public:
    CellsWithinBall(const ScanDataInterf& scan, const Vec3d<double>& center, double radius);
    bool isSelected(Vec2i cell) const override;
    bool storesItsCells() const override { return true; }

    /// Keeps only the cells whose points lie within `distance` of the plane through `point` with the unit `normal`.
    void keepNearPlane(const Vec3d<double>& point, const Vec3d<double>& normal, double distance);

private:
    struct Band {
        Vec3d<double> point, normal;
        double distance;
    };

    Vec3d<double> m_center;
    double m_radius;
    std::optional<Band> m_band;
};

} // namespace Yx
