#include "view3d/shapes/_3Plane.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "model/BaseViewer.h"
#include "view3d/scene/MeshArrays.h"
#include "view3d/scene/ShapeDrawing.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/shapes/PlaneGrids.h"

namespace Yx3d {
namespace {

/// The camera of a quick view stands in the middle of things, where the large grid would cover them all.
constexpr float QuickViewScale = 0.25f;

Mat4f turnZOnto(const Vec3f& normal)
{
    return rotationOnto({0, 0, 1}, normal.normalized());
}

/// Thin lines are hard to hit, so a plane is picked by its filled unit square. Like the grid, from either side.
SmartPtr<_3Object> makePickSquare()
{
    MeshArrays square;
    square.vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    square.indices = {0, 1, 2, 0, 2, 3};
    const auto geometry = square.toGeometry();
    geometry->setCullingMode(CullingMode::None);
    return makeShape<_3Object>(nullptr, geometry, nullptr);
}

} // namespace

Yx::ExecReturn _3PlaneAttrContainer::changedNotify(const Yx::Notification& change)
{
    if (change.container != this || change.token == NameAttr)
        return Base::changedNotify(change);
    updateViews(true);
    return Yx::ExecReturn::Done;
}

void _3Plane::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    if (!source)
        setData(makeGeoContainer(makeDefaultAttributes()));
}

SmartPtr<_3PlaneAttrContainer> _3Plane::makeDefaultAttributes() const
{
    return make<_3PlaneAttrContainer>();
}

Vec3f _3Plane::getNormal() const
{
    return shapeAttr<_3PlaneAttrContainer>(*this, _3PlaneAttrContainer::Normal);
}

Mat4f _3Plane::inqDrawTrafo() const
{
    return turnZOnto(getNormal());
}

SmartPtr<_3Geometry> _3Plane::inqSmallGeometry() const
{
    return getSmallPlaneGeometry();
}

SmartPtr<_3Geometry> _3Plane::inqLargeGeometry() const
{
    return getLargePlaneGeometry();
}

SmartPtr<_3Appearance> _3Plane::inqAppearance() const
{
    return getAppearance();
}

Yx::Box _3Plane::getBBox() const
{
    return Yx::Box({-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}).transform(turnZOnto(getNormal()));
}

int _3Plane::draw3d(Draw3dInfo& info)
{
    updateVisibilityFlgs(info);
    Base::draw3d(info);
    if (isVisible(info) && !isCulled(getBBox(), info.getMatrixStack().top(), info))
        drawGrid(info);
    return childrenVisit(*this);
}

/// The grid is handed to the renderer and not put into the node's container, which other views draw from meanwhile.
void _3Plane::drawGrid(Draw3dInfo& info)
{
    iRender3D& renderer = *info.getRenderer3D();
    const Mat4f& toEye = info.getMatrixStack().top();
    const bool highlighted = isHighlighted();
    Mat4f gridToEye = inqDrawTrafo() * toEye;
    if (highlighted && info.getViewerRole() == Yx::ViewerRole::QuickView)
        gridToEye = Mat4f::scaling(Vec3f(1, 1, 1) * QuickViewScale) * gridToEye;

    const auto appearance = inqAppearance();
    if (renderer.isSelectionFrame()) {
        static const auto pickSquare = makePickSquare();
        drawShape(*pickSquare, appearance, gridToEye, info);
        return;
    }

    if (getVisibleNameFlg()) {
        renderer.applyAppearance(appearance);
        drawObjName(info, toEye.getTranslation());
    }
    renderer.applyAppearance(appearance);
    renderer.loadMatrix(gridToEye);
    const ScopedNormalize unitNormals(renderer, true);
    renderer.drawGeometry(highlighted ? inqLargeGeometry() : inqSmallGeometry());
}

} // namespace Yx3d
