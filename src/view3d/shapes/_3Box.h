#pragma once

#include "view3d/shapes/_3Primitive.h"

namespace Yx3d {

class _3BoxAttrContainer : public _3PrimitiveAttrContainer {
    KW_CLASS(_3BoxAttrContainer, _3PrimitiveAttrContainer)
public:
    static constexpr Yx::AttrDefinition<Vec3f> Size{2, "Size"};
    YX_ATTRIBUTES(Size)

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    Result readFrom(Yx::ModelInFormat& in) override;
};

/// A box about its position, without a geometry or an appearance. Drawn on the render thread.
class _3Box : public _3Primitive {
    KW_CLASS(_3Box, _3Primitive)
public:
    void init(CreateType type, const Yx::AttrContainer* source) override;

    _3BoxAttrContainer* getBoxAttrContainer() const { return dynamicCast<_3BoxAttrContainer>(getAttrContainer()); }
    Vec3f getSize() const;
    int draw3d(Draw3dInfo& info) override;
};

class _3BoxAttrContainer2 : public _3AttrContainer {
    KW_CLASS(_3BoxAttrContainer2, _3AttrContainer)
public:
    static constexpr Yx::AttrDefinition<Vec3f> Size{1, "Size"};
    YX_ATTRIBUTES(Size)

    Yx::ExecReturn changedNotify(const Yx::Notification& change) override;
    Result readFrom(Yx::ModelInFormat& in) override;
};

/// A box about its parent's origin that can be textured, exported and fitted. Its size can be set on any thread.
class _3Box2 : public _3Object {
    KW_CLASS(_3Box2, _3Object)
public:
    /// A new one shows the unit cube, although its size reads zero.
    void init(CreateType type, const Yx::AttrContainer* source) override;

    _3BoxAttrContainer2* getBoxAttrContainer() const { return dynamicCast<_3BoxAttrContainer2>(getAttrContainer()); }
    Vec3f getSize() const;
    /// A size that is not positive throughout changes nothing. Under the model lock.
    void updateGeometry(const Vec3f& size);
    void addDefaultTextureCoordinates(const TextureMappingParams* params) override;

    Yx::Box getBBox() const override;
    FittedShape getFittedShape() const override { return {FittedShape::Box, getSize()}; }
    int draw3d(Draw3dInfo& info) override;
    int draw3dDone(Draw3dInfo& info) override;

protected:
    std::string_view getPropertiesDialog() const override { return "_3DlgMeshProperties"; }
};

} // namespace Yx3d
