#pragma once

#include "view3d/Yx3d.h"

namespace Yx3d {

/// What the "Mesh Generation Parameters" dialog (_3DlgMeshGenParams, in the dialog library) gives the mesh-fit
/// commands once the user has accepted it: the values in the model's units. Known here without a widget toolkit.
/// UI thread.
class MeshGenParamsInput {
public:
    virtual ~MeshGenParamsInput() = default;

    /// Metres; 0 for a text that is no number.
    virtual double getDistanceThreshold() const = 0;
    /// Radians; 0 for a text that is no number.
    virtual double getAngle() const = 0;
    /// Metres; 0 for a text that is no number.
    virtual double getEdgeLength() const = 0;
    /// Points: the leading digits of the text, 0 without any.
    virtual int getMinBorderSize() const = 0;
    virtual bool isSimplificationActive() const = 0;
    virtual bool isTriangleRemovalActive() const = 0;
};

} // namespace Yx3d
