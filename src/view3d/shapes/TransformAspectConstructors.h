#pragma once

#include "points/scan/PtSetObject.h"
#include "view3d/shapes/AspectConstructor.h"

namespace Yx3d {

class _3Transform;

/// Makes `node` the aspect of `object`, with the object's transformation now and from now on.
void becomeAspectOf(_3Transform& node, Yx::Transform& object);

class Transform3dAspectConstructor : public AspectConstructor<Yx::Transform> {
    KW_CLASS(Transform3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::Transform& object) override;
};

class PtSet3dAspectConstructor : public AspectConstructor<Yx::PtSetObject> {
    KW_CLASS(PtSet3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::PtSetObject& scan) override;
};

class PtSetFolder3dAspectConstructor : public AspectConstructor<Yx::PtSetFolder> {
    KW_CLASS(PtSetFolder3dAspectConstructor, AspectConstructor)
protected:
    void build(Yx::PtSetFolder& folder) override;
};

} // namespace Yx3d
