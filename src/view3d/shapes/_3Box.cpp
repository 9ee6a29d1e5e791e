/*
 * Draws boxes in two ways. One node sends the faces of a scaled unit cube straight to OpenGL on
 * each draw, so a new size needs only a redraw. The other keeps its faces in a geometry, which has
 * to be refilled under the model lock before the views are updated. In both, the attribute
 * container holds the size, and its notification starts the update.
 */
#include "view3d/shapes/_3Box.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/GlScopes.h"
#include "Renderer3D/RenderScopes.h"
#include "model/AllocMain.h"
#include "storage/ModelInFormat.h"
#include "view3d/scene/ShapeDrawing.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/shapes/UnitCube.h"

namespace Yx3d {

Yx::ExecReturn _3BoxAttrContainer::changedNotify(const Yx::Notification& change)
{
    if (change.container != this || change.token != Size)
        return Base::changedNotify(change);
    updateViews(true);
    return Yx::ExecReturn::Done;
}

Result _3BoxAttrContainer::readFrom(Yx::ModelInFormat& in)
{
    in.skipLeading(Size.name);
    return Base::readFrom(in);
}

void _3Box::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    // Attributes that came with a source, or that are set already, are not replaced.
    if (!source && !data())
        setData(makeGeoContainer(make<_3BoxAttrContainer>()));
}

Vec3f _3Box::getSize() const
{
    return shapeAttr<_3BoxAttrContainer>(*this, _3BoxAttrContainer::Size);
}

int _3Box::draw3d(Draw3dInfo& info)
{
    const int result = Base::draw3d(info);
    if (!isVisible(info))
        return result;

    iRender3D& renderer = *info.getRenderer3D();
    renderer.loadMatrix(info.getMatrixStack().top());
    const ScopedLighting lit(renderer, true);
    // The size goes into the corners and not into the loaded matrix, so it does not stretch the
    // face normals.
    const UnitCube::Corners corners = UnitCube::corners(Mat4f::scaling(getSize()));
    const GlPrimitive quads(GL_QUADS);
    for (const UnitCube::Face& face : UnitCube::Faces) {
        // OpenGL keeps the normal as current state, so one call before the corners serves the
        // whole face.
        glNormal3fv(face.normal.data());
        for (const int corner : face.corners)
            glVertex3fv(corners[corner].data());
    }
    return result;
}

Yx::ExecReturn _3BoxAttrContainer2::changedNotify(const Yx::Notification& change)
{
    if (change.container != this || change.token != Size)
        return Base::changedNotify(change);
    const Yx::AllocMain lock;
    for (const auto& node : extractSharedObjects()) {
        if (const auto box = dynamicCast<_3Box2>(node))
            box->updateGeometry(get(Size));
    }
    updateViews(true);
    return Yx::ExecReturn::Done;
}

Result _3BoxAttrContainer2::readFrom(Yx::ModelInFormat& in)
{
    in.skipLeading(Size.name);
    return Base::readFrom(in);
}

void _3Box2::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (source || data())
        return;
    setData(makeGeoContainer(make<_3BoxAttrContainer2>(), make<_3Geometry>()));
    // The size is passed by hand: the attribute still reads zero, which updateGeometry would
    // reject.
    updateGeometry({1, 1, 1});
}

Vec3f _3Box2::getSize() const
{
    return shapeAttr<_3BoxAttrContainer2>(*this, _3BoxAttrContainer2::Size);
}

void _3Box2::updateGeometry(const Vec3f& size)
{
    _3Geometry* geometry = getGeometry();
    if (UnitCube::lacksTextureCoordinates(geometry))
        addDefaultTextureCoordinates(nullptr);
    // A size of {2, 0, 1} fails on y: the last good shape and its bounding box stay, while
    // getSize() already reports the new value.
    if (geometry && size.x > 0 && size.y > 0 && size.z > 0) {
        UnitCube::fill(*geometry, Mat4f::scaling(size));
        geometry->setBBox(UnitCube::box(size));
    }
}

void _3Box2::addDefaultTextureCoordinates(const TextureMappingParams* params)
{
    UnitCube::setTextureCoordinates(getGeometry(), params);
}

Yx::Box _3Box2::getBBox() const
{
    const _3Geometry* geometry = getGeometry();
    const Yx::Box built = geometry ? geometry->getBBox() : Yx::Box();
    // Until the geometry has a valid box, the size attribute stands in for it.
    return built.isValid() ? built : UnitCube::box(getSize());
}

int _3Box2::draw3d(Draw3dInfo& info)
{
    updateVisibilityFlgs(info);
    if (!isVisible(info))
        return childrenVisit(*this);
    const Mat4f toEye = info.getMatrixStack().top();
    if (isCulled(getBBox(), toEye, info))
        return Visit::Continue;
    drawSelectionAndName(*this, toEye, info);
    drawShape(*this, appearanceToDraw(*this, info), toEye, info);
    return childrenVisit(*this);
}

int _3Box2::draw3dDone(Draw3dInfo&)
{
    return childrenVisit(*this);
}

} // namespace Yx3d
