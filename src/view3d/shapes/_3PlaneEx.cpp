#include "view3d/shapes/_3PlaneEx.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/BaseViewer.h"
#include "model/Functors.h"
#include "model/Shapes.h"
#include "view3d/material/Texture2dMapping.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/ShapeDrawing.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/visitors/Create3dSceneVisitor.h"
#include "view3d/viewer/AllocScene.h"

namespace Yx3d {
namespace {

/// Puts a new node for the plane in the place of a view's old one.
void replaceNode(_3Object& old, Yx::Object& plane)
{
    auto* parent = dynamicCast<_3Object>(old.getParent());
    const auto canvas = dynamicCast<Yx::CanvasViewer>(old.findBaseViewer());
    if (!parent || !canvas)
        return;

    parent->rmChild(&old);
    Create3dSceneVisitor builder(parent, canvas->getVisibilityManager());
    plane.structureVisitor(builder);
    if (const auto node = dynamicCast<_3Object>(parent->getChild(parent->lookupMatchToChildRef(&plane)))) {
        node->setHighlighted(old.getHighlightedFlg());
        if (!old.drawChildren())
            node->setVisible(false);
    }
}

} // namespace

Yx::ExecReturn _3PlaneExAttrContainer::changedNotify(const Yx::Notification& change)
{
    auto* plane = dynamicCast<Yx::PlaneEx>(change.container);
    if (!plane || change.token != Yx::PlaneEx::Outline)
        return Base::changedNotify(change);
    if (Yx::holdsModelLock() || AllocScene::areViewersLocked())
        return Yx::deferToModelThread(change, *this);
    rebuild(*plane);
    return Yx::ExecReturn::Done;
}

bool _3PlaneExAttrContainer::servesAspect(const _3Object& aspect) const
{
    const auto surface = dynamicCast<_3Object>(aspect.getChild(0));
    return aspect.getAttrContainer() == this || (surface && surface->getAttrContainer() == this);
}

void _3PlaneExAttrContainer::rebuild(Yx::Object& plane)
{
    const AllocScene allViews(nullptr, AllocScene::getWriteContext());
    const SmartPtr<_3Object> aspect = dynamicCast<_3Object>(plane.get3dAspect());
    // An earlier change may have replaced these attributes, and has then read the newest outline.
    if (!aspect || !servesAspect(*aspect))
        return;

    stopObserving();
    plane.set3dAspect(nullptr);
    for (const auto& copy : aspect->extractSharedObjects())
        replaceNode(*copy, plane);
}

void _3PlaneEx::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (!source && !data())
        setData(makeGeoContainer(make<_3PlaneExAttrContainer>()));
}

Vec3f _3PlaneEx::getPosition() const
{
    return shapeAttr<_3PrimitiveAttrContainer>(*this, _3PrimitiveAttrContainer::Position);
}

std::optional<Mat4d<double>> _3PlaneEx::getDTrafoOut() const
{
    return Mat4d<double>::translation(Vec3d<double>(getPosition()));
}

Yx::Box _3PlaneEx::getBBox() const
{
    _3Geometry* geometry = getGeometry();
    return geometry ? geometry->inqBBox().transform(Mat4f::translation(-getPosition())) : Base::getBBox();
}

int _3PlaneEx::draw3d(Draw3dInfo& info)
{
    updateVisibilityFlgs(info);
    _3Geometry* geometry = getGeometry();
    const Mat4f toEye = info.getMatrixStack().top();
    if (!isVisible(info) || !geometry || isCulled(geometry->inqBBox(), toEye, info))
        return childrenVisit(*this);

    drawSelection(*this, toEye, info);
    const auto appearance = appearanceToDraw(*this, info);
    if (appearance && showsName(*this, info))
        drawLabledObject(info, toEye, appearance);
    else
        drawShape(*this, appearance, toEye, info);
    return childrenVisit(*this);
}

Vec3f _3PlaneEx::inqNormal(std::span<const Vec3f> vertices) const
{
    // In a view it is the node above that mirrors the plane.
    const _3Object* const candidates[]{this, dynamicCast<_3Object>(getParent())};
    for (const _3Object* node : candidates) {
        if (const auto plane = node ? dynamicCast<Yx::PlaneEx>(node->getCorrespondingYXObject()) : nullptr)
            return Vec3f(plane->get(Yx::PlaneEx::Normal));
    }

    Vec3f sum;
    for (size_t i = 2; i < vertices.size(); ++i)
        sum += (vertices[i - 1] - vertices[0]).cross(vertices[i] - vertices[0]);
    return sum.normalized();
}

std::vector<Vec2f> _3PlaneEx::generateTextureCoordinates(std::span<const Vec3f> vertices) const
{
    constexpr Vec3f AlongZ{0, 0, 1};
    // Steeper than half a right angle, a plane is a wall.
    constexpr float WallSteepness = 0.70710678f;
    const Vec3f normal = inqNormal(vertices);
    std::vector<Vec3f> flat(vertices.begin(), vertices.end());
    if (std::abs(normal.z) < WallSteepness) {
        // On a wall the picture stands upright: its rows go up the wall, and its columns across it from left to
        // right as the wall is seen from the side that it faces.
        const Vec3f up = (AlongZ - normal * normal.z).normalized(), right = up.cross(normal).normalized();
        for (Vec3f& vertex : flat)
            vertex = {vertex.dot(right), vertex.dot(up), 0};
    } else if (normal.cross(AlongZ).normalize()) {
        // A floor or a roof lies as if it were turned level the shortest way.
        const Mat4f flatten = rotationOnto(normal, AlongZ);
        for (Vec3f& vertex : flat)
            vertex = flatten.transformPoint(vertex);
    }
    return stretchOverUnitSquare(flat);
}

void _3PlaneEx::addDefaultTextureCoordinates(const TextureMappingParams* params)
{
    _3Geometry* geometry = getGeometry();
    const _3BufferItem* vertices = geometry ? geometry->getVertexBuffer() : nullptr;
    if (!vertices || vertices->getCount() == 0)
        return;

    std::vector<Vec2f> coordinates = generateTextureCoordinates(vertices->getElements<Vec3f>());
    if (params) {
        for (Vec2f& coordinate : coordinates)
            coordinate = params->apply(coordinate);
    }
    geometry->setTexCoordBuffer(_3BufferItem::from(coordinates), 0);
}

} // namespace Yx3d
