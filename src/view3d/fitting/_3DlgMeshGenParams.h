#pragma once

#include "model/DlgBase.h"
#include "view3d/Yx3d.h"

namespace Yx3d {

/// The "Mesh Generation Parameters" dialog, which asks how a mesh is to be made of scan points. The dialog library
/// derives it; here it is known by its class name only. UI thread.
class _3DlgMeshGenParams : public Yx::DlgBase {
    KW_CLASS(_3DlgMeshGenParams, Yx::DlgBase)
public:
    /// True when the user accepted the values.
    virtual bool runModal() = 0;

    /// Metres.
    virtual double getDistanceThreshold() const = 0;
    /// Radians.
    virtual double getAngle() const = 0;
    /// Metres.
    virtual double getEdgeLength() const = 0;
    /// Points.
    virtual int getMinBorderSize() const = 0;
    virtual bool isSimplificationActive() const = 0;
    virtual bool isTriangleRemovalActive() const = 0;
};

} // namespace Yx3d
