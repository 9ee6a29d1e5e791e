#pragma once

#include "view3d/scene/visitors/BoundingBoxVisitor.h"

namespace Yx {
class PtSetObject;
class ScanPointOctDataBase;
} // namespace Yx

namespace Yx3d {

/// The box around a scene with its scan points, stray ones left out. Walk::PreAndDone.
/// A caller's model lock is given up while points are read. Throws when a scan's points stay locked.
class SceneBoundingBoxVisitor : public BoundingBoxVisitor {
public:
    /// The clipping boxes of `clipObject`'s model limit what an octree adds.
    SceneBoundingBoxVisitor(Yx::Object* clipObject, bool skipSpecialFolders, const Yx::Object* root = nullptr,
                            const Mat4d<double>& matrix = {}, bool visibleOnly = true);

    int visit(_3Object* node) override;

protected:
    /// In the frame of the result; empty when there are no points to measure.
    Yx::Box getOctreeBoundingBox(Yx::ScanPointOctDataBase& database) const;
    Yx::Box getScanBoundingBox(Yx::PtSetObject& scan) const;

private:
    Yx::Box measure(const _3Object& node) const;
    Mat4d<double> octreeFrame(const Yx::ScanPointOctDataBase& database) const;

    SmartPtr<Yx::Object> m_clipObject;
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
