#pragma once

#include "points/legacy/OctVisibilityFilter.h"
#include "view3d/scene/visitors/BoundingBoxVisitor.h"

#include <optional>

namespace Yx {
class AllocMain;
class PtSetObject;
class ScanPointOctDataBase;
} // namespace Yx

namespace Yx3d {

/// From a database's frame to where a scene shows it. A scan's own database goes with `scanFrame`, that of the scan's
/// node. The project's is placed in the scene, and then by `sceneFrame`.
Mat4d<double> placeDataBase(const Yx::ScanPointOctDataBase& database, const Mat4d<double>& scanFrame,
                            const Mat4d<double>& sceneFrame = {});

/// The box around a scene with its scan points, stray ones left out. Walk::PreAndDone.
/// Throws when a scan's points stay locked.
class SceneBoundingBoxVisitor : public BoundingBoxVisitor {
public:
    /// The clipping boxes of `clipObject`'s model limit what an octree adds.
    SceneBoundingBoxVisitor(Yx::Object* clipObject, bool skipSpecialFolders, const Yx::Object* root = nullptr,
                            const Mat4d<double>& matrix = {}, bool visibleOnly = true);

    int visit(_3Object* node) override;

    /// The caller's lock, to be given up while a scan is read. Under any other, a loaded scan is not read.
    Yx::AllocMain* outerModelLock = nullptr;
    /// Counts an octree's stray points too.
    bool withStrays = false;

protected:
    /// In the frame of the result; empty when there are no points to measure.
    Yx::Box getOctreeBoundingBox(Yx::ScanPointOctDataBase& database) const;
    Yx::Box getScanBoundingBox(Yx::PtSetObject& scan) const;

private:
    Yx::Box measure(const _3Object& node) const;
    /// Null without clipping. Gathered once a walk, not once an octree: the boxes can be anywhere in the model.
    Yx::OctVisibilityFilter* clippingFilter() const;

    SmartPtr<Yx::Object> m_clipObject;
    mutable std::optional<SmartPtr<Yx::OctVisibilityFilter>> m_clippingFilter;
    bool m_skipSpecialFolders;
    bool m_octreeBoxFound = false; ///< The model's one cloud holds the points of all scans.
};

/// The box around the places where the scanners stood. Walk::PreAndDone.
class ScansBoundingBoxVisitor : public BoundingBoxVisitor {
public:
    explicit ScansBoundingBoxVisitor(bool skipSpecialFolders = false, const Yx::Object* root = nullptr,
                                     const Mat4d<double>& matrix = {}, bool visibleOnly = true);

    int visit(_3Object* node) override;

private:
    bool m_skipSpecialFolders;
};

} // namespace Yx3d
