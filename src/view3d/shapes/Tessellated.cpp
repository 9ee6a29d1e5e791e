/*
 * Draws curved shapes with a mesh as fine as their size on screen calls for. While drawing, the
 * node's depth and the viewport give a segment count, and the mesh is made again if the derived
 * class will not keep the present one or if the noted count is 0. Other threads ask for a new mesh
 * just by setting that 0; the work is done in draw3d.
 */
#include "view3d/shapes/Tessellated.h"

#include "Renderer3D/Draw3dInfo.h"
#include "gl/Gl.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/ShapeDrawing.h"
#include "view3d/scene/ShapeParts.h"

namespace Yx3d {
namespace {

/// Not the view's own width: a supersampled frame has more pixels, and deserves more triangles.
int getViewportWidth()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return viewport[2];
}

} // namespace

double ScreenScale::pixelsOf(double length, double nearerBy) const
{
    return viewportWidth * camera.getWindowPartX(length, depth - nearerBy);
}

int segmentsForRadius(double pixels, int most)
{
    // Squaring a rounded number gives coarse steps, so small movements rarely change the count: 23
    // and 27 pixels both give 5 and so 25 segments, while 12 pixels give 4, raised to 6. The cap
    // is applied before the conversion to int, which a huge value would overflow.
    const double steps = std::round(0.2 * pixels);
    return std::max(int(std::fmin(steps * steps, most)), FewestSegments);
}

int segmentsAlongY(const ScreenScale& scale, double radius, double length)
{
    constexpr int MostSegments = 30;
    return segmentsForRadius(scale.pixelsOf(radius, length / 2), MostSegments);
}

Vec3f halfSizeAlongY(double radius, double length)
{
    return Vec3f(Vec3d<double>(radius, length / 2, radius));
}

template <class Node>
void Tessellated<Node>::init(CreateType type, const Yx::AttrContainer* source)
{
    Node::init(type, source);
    if (!source && !this->data())
        this->setData(makeDefaultData());
    else if (const auto* original = dynamicCast<_3Object>(source); original && type == CreateType::Shared) {
        original->createViewDependentContainerData(*this);
        // A view's copy makes its own coordinates, as the original does.
        if (const auto* shape = dynamic_cast<const Tessellated*>(original))
            m_texMapping = shape->m_texMapping.load();
    }
    forceNewTess();
}

template <class Node>
int Tessellated<Node>::draw3d(Draw3dInfo& info)
{
    this->updateVisibilityFlgs(info);
    const Mat4f parentToEye = info.getMatrixStack().top();
    Node::draw3d(info);

    _3Geometry* geometry = this->getGeometry();
    const auto camera = cameraOf(info);
    const Mat4f toEye = info.getMatrixStack().top();
    // A culled node is not tessellated either; it catches up when it is next drawn.
    if (this->isVisible(info) && geometry && camera && isDrawable() && !isCulled(getBBox(), toEye, info)) {
        // The eye looks along negative z, so a translation of -10 is a depth of 10.
        updateTessellation(*geometry, chooseSegments({*camera, getViewportWidth(), -toEye.getTranslation().z}));
        drawSelectionAndName(*this, parentToEye, info);
        drawShape(*this, appearanceToDraw(*this, info), toEye, info);
    }
    return childrenVisit(*this);
}

template <class Node>
void Tessellated<Node>::updateTessellation(_3Geometry& geometry, int segments)
{
    const _3Appearance* appearance = this->getAppearance();
    // Has to precede the test of the count: adding the buffer resets it to 0, so that the mesh is
    // made again and fills the buffer.
    if (appearance && appearance->getTexture())
        addTexCoordBuffer(geometry);
    if (const int current = m_tessSegments; current != 0 && keepsTessellation(current, segments))
        return;

    // Noted before the shape is read, so that a change that comes in between is not lost.
    m_tessSegments = segments;
    MeshArrays mesh = tessellate(segments);
    const TextureMappingParams mapping = m_texMapping;
    for (Vec2f& coordinate : mesh.texCoords)
        coordinate = mapping.apply(coordinate);
    mesh.refill(geometry);
}

template <class Node>
void Tessellated<Node>::addTexCoordBuffer(_3Geometry& geometry)
{
    // Without this return, a textured shape would be tessellated anew with every frame.
    if (geometry.getTexCoordBuffer(0))
        return;
    geometry.setTexCoordBuffer(make<_3BufferItem>(0, sizeof(Vec2f), BufferKind::Dynamic), 0);
    forceNewTess();
}

template <class Node>
Yx::Box Tessellated<Node>::getBBox() const
{
    if (!this->getGeometry() || !isDrawable())
        return {};
    const Vec3f halfSize = getHalfSize();
    return {-halfSize, halfSize};
}

template <class Node>
void Tessellated<Node>::addDefaultTextureCoordinates(const TextureMappingParams* params)
{
    if (params)
        m_texMapping = *params;
    // Reset only after the mapping is stored; the other way round, a frame in between could use
    // the old mapping and note its mesh as current.
    forceNewTess();
    if (!this->isInMainTree())
        return;

    for (const auto& node : this->extractSharedObjects()) {
        if (auto* copy = dynamic_cast<Tessellated*>(node.get())) {
            copy->m_texMapping = m_texMapping.load();
            copy->forceNewTess();
        }
    }
}

template <class Node>
void Tessellated<Node>::reshapeAllUsing(_3AttrContainer& attributes)
{
    for (const auto& node : attributes.extractSharedObjects()) {
        if (auto* shape = dynamic_cast<Tessellated*>(node.get()))
            shape->forceNewTess();
    }
    // Comes last, so that the redrawn views find the counts already reset.
    attributes.updateViews(true);
}

// The templates are defined here, so another Node type needs its own line here and in the header.
template class Tessellated<_3Object>;
template class Tessellated<_3Primitive>;

} // namespace Yx3d
