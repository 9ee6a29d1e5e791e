/*
 * Gives a triangle mesh its place in the scene: it draws the mesh, follows changes of its
 * transformation, supplies texture coordinates, and saves and summarises it. An outside
 * transformation is either recorded in `m_trafoOut`, which is stored with the object, or worked
 * into the vertices by `adjustGlobalParamsToTrafo`. Both ways take the scene lock, so a caller
 * that holds the model lock has its request passed on to the model thread. Drawing goes from
 * `draw3d` through `drawTriangles`, with the matrix stack carrying the mesh's own position.
 */
#include "view3d/mesh/_3Mesh.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/Functors.h"
#include "model/Shapes.h"
#include "storage/ModelInFormat.h"
#include "storage/ModelOutFormat.h"
#include "view3d/material/Texture2dMapping.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/mesh/_3MeshFit.h"
#include "view3d/scene/ShapeDrawing.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/viewer/AllocScene.h"

#include <json/value.h>

namespace Yx3d {
namespace {

// `writeTo` and `readRecord` must agree on this key, or a stored transformation is not recognised.
constexpr std::string_view TrafoKey = "Transformation";

/// Draws lines for a scope, unless the whole view does so already.
class ScopedWireframe {
public:
    // `m_switched` remembers whether this object did the switching, so the destructor leaves alone
    // a wireframe mode that was on before.
    ScopedWireframe(iRender3D& renderer, bool wanted)
        : m_renderer(renderer), m_switched(wanted && !renderer.isWireframe())
    {
        turn(true);
    }
    ScopedWireframe(const ScopedWireframe&) = delete;
    ~ScopedWireframe() { turn(false); }

private:
    void turn(bool on)
    {
        if (!m_switched)
            return;
        m_renderer.setWireframe(on);
        m_renderer.setPolygonMode();
    }

    iRender3D& m_renderer;
    const bool m_switched;
};

/// Null for null, and while somebody is writing the buffer.
SmartPtr<_3BufferItem> transformed(const _3BufferItem* buffer, const Mat4f& matrix)
{
    // The reader and the writer are held to the end of the loop, so the points are copied while
    // both buffers are open.
    const BufferReader<Vec3f> source(buffer);
    if (!source)
        return nullptr;
    auto result = make<_3BufferItem>(source.size(), sizeof(Vec3f), BufferKind::Static);
    const BufferWriter<Vec3f> target(result);
    std::ranges::transform(source, target.begin(), [&](const Vec3f& point) { return matrix.transformPoint(point); });
    return result;
}

/// Null when a buffer that has to change cannot be read.
SmartPtr<_3Geometry> baked(const _3Geometry& geometry, Mat4f matrix)
{
    const auto vertices = transformed(geometry.getVertexBuffer(), matrix);
    // Normals are directions and must not be shifted: with a translation of (5, 0, 0), the normal
    // (0, 0, 1) would become (5, 0, 1). The vertices have to be transformed before this line, as
    // they need the translation.
    matrix.setTranslation({});
    const auto normals = transformed(geometry.getNormalBuffer(), matrix);
    // A geometry without normals is fine. One whose normals exist but could not be read is
    // refused, so that moved vertices are not paired with missing normals.
    if (!vertices || (geometry.getNormalBuffer() && !normals))
        return nullptr;

    auto result = Yx::duplicateOf(geometry);
    result->setVertexBuffer(vertices);
    result->setNormalBuffer(normals);
    result->inqBBox();
    return result;
}

} // namespace

void _3Mesh::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    // A copy takes over the wireframe switch and the recorded transformation. A mesh with neither
    // a source nor data gets a new geometry container and goes to the surfaces layer.
    if (const auto* original = dynamicCast<_3Mesh>(source)) {
        m_drawWireFrame = original->getDrawWireFrame();
        m_trafoOut = *original->getDTrafoOut();
    } else if (!source && !data()) {
        setData(makeGeoContainer(make<_3AttrContainer>()));
        setLayer(Yx::ObjName::Surfaces);
        Yx::MeasureObject::setObjectLikeSurface(*this, true);
    }
}

// Reacts to a new value of a transformation and leaves other changes to the base class. The
// vertices stay as they are; the matrix is recorded here and in the shared objects, all under one
// scene write lock.
Yx::ExecReturn _3Mesh::changedNotify(const Yx::Notification& change)
{
    const auto* transform = dynamicCast<Yx::Transform>(change.container);
    if (!transform || change.token != Yx::Transform::Transformation)
        return Base::changedNotify(change);
    // `adjustGlobalParamsToTrafo` takes the scene lock first and the model lock second. Waiting
    // for the scene lock with the model lock held would reverse that order and could deadlock.
    if (Yx::holdsModelLock())
        return Yx::deferToModelThread(change, *this);

    const AllocScene lock(nullptr, AllocScene::getWriteContext());
    const Mat4d<double> trafo = transform->get(Yx::Transform::Transformation);
    setDTrafoOut(trafo);
    for (const auto& node : extractSharedObjects())
        node->setDTrafoOut(trafo);
    return Yx::ExecReturn::Done;
}

bool _3Mesh::isMatchingChild(const Yx::Object* child) const
{
    return isA<Yx::DocumentationObject>(child) || isA<_3Transform>(child) || isA<_3MeshFit>(child);
}

// Works the matrix into the vertices and normals themselves. Without a geometry, or when `baked`
// cannot read its buffers, the mesh stays as it was.
void _3Mesh::adjustGlobalParamsToTrafo(const Mat4d<double>& trafo)
{
    // The task holds a reference to the mesh and its own copy of the matrix, so both last until
    // the model thread gets to it.
    if (Yx::holdsModelLock())
        return Yx::postToModelThread([self = SmartPtr(this), trafo] { self->adjustGlobalParamsToTrafo(trafo); });

    const AllocScene lock(nullptr, AllocScene::getReadContext());
    const _3Geometry* geometry = getGeometry();
    if (const auto moved = geometry ? baked(*geometry, Mat4f(trafo)) : nullptr) {
        // Some readers, such as `toJson`, hold no scene lock.
        const Yx::AllocMain model;
        getGeoContainer()->setGeometry(moved);
        getGeoContainer()->updateViews(true);
    }
}

int _3Mesh::draw3d(Draw3dInfo& info)
{
    updateVisibilityFlgs(info);
    if (!isVisible(info))
        return childrenVisit(*this);

    // Copied before `pushMatrix`, after which the top of the stack is the mesh's own matrix. The
    // selection and the label need the parent's.
    const Mat4f parentToEye = info.getMatrixStack().top();
    pushMatrix(info);
    // The children have boxes of their own.
    if (isCulled(getBBox(), info.getMatrixStack().top(), info))
        return Visit::Continue;

    const auto appearance = appearanceToDraw(*this, info);
    drawSelection(*this, parentToEye, info);
    if (info.getRenderer3D())
        drawTriangles(info, parentToEye, appearance);
    return childrenVisit(*this);
}

void _3Mesh::drawTriangles(Draw3dInfo& info, const Mat4f& parentToEye, _3Appearance* appearance)
{
    iRender3D& renderer = *info.getRenderer3D();
    // A mesh that shows its name is drawn together with its label, and the wireframe switch has no
    // effect on that branch.
    if (appearance && showsName(*this, info)) {
        renderer.applyAppearance(appearance);
        drawLabledObject(info, parentToEye, appearance);
    } else {
        // Needs a name: a temporary would end with this statement and switch the lines off before
        // the shape is drawn.
        const ScopedWireframe wireframe(renderer, m_drawWireFrame);
        drawShape(*this, appearance, info.getMatrixStack().top(), info);
    }
}

int _3Mesh::draw3dDone(Draw3dInfo& info)
{
    popMatrix(info);
    return childrenVisit(*this);
}

SmartPtr<_3Appearance> _3Mesh::setSelectionAppearance(_3Appearance* appearance)
{
    auto selected = Base::setSelectionAppearance(appearance);
    // Carries the transparency of the given appearance over to the one used for the selection,
    // provided both have a material.
    if (selected && selected->getMaterial() && appearance->getMaterial())
        selected->getMaterial()->setTransparency(appearance->getMaterial()->getTransparency());
    return selected;
}

Yx::Box _3Mesh::getBBox() const
{
    _3Geometry* geometry = getGeometry();
    return geometry ? geometry->inqBBox() : Base::getBBox();
}

// Requires a geometry with a vertex buffer, which `addDefaultTextureCoordinates` checks before it
// calls.
std::vector<Vec2f> _3Mesh::generateTextureCoordinates() const
{
    constexpr int X = 0, Y = 1, Z = 2;
    const Yx::Box box = getBBox();
    const Vec3f size = box.getSize(), origin = box.isValid() ? box.min : Vec3f();
    // The picture goes once over the two sides along which the mesh spreads most. A mesh that is thinnest across a
    // level axis is a wall, on which the picture stands upright: a picture's bottom row comes first, at v = 0, so v
    // grows with the height. Else it lies as on a floor, along x and y.
    std::array axes{X, Y, Z};
    // Being stable, the sort keeps X, Y, Z for equal sides, so a cube counts as thinnest along Z
    // and is mapped like a floor.
    std::ranges::stable_sort(axes, std::greater(), [&](int axis) { return size[axis]; });
    const int thinnest = axes[2];
    // A size of (4, 0.2, 3) is thinnest along Y, so the picture spans X and Z. A vertex 1 along X
    // and 1.5 along Z from the box's minimum gets (0.25, 0.5).
    const std::array<int, 2> spread = thinnest == Z ? std::array{X, Y} : std::array{thinnest == X ? Y : X, Z};
    // A side without extent gives 0 instead of dividing by zero.
    const auto share = [&](const Vec3f& place, int axis) { return size[axis] > 0 ? place[axis] / size[axis] : 0; };

    std::vector<Vec2f> coordinates;
    for (const Vec3f& vertex : getGeometry()->getVertexBuffer()->getElements<Vec3f>()) {
        const Vec3f place = vertex - origin;
        coordinates.emplace_back(share(place, spread[0]), share(place, spread[1]));
    }
    return coordinates;
}

void _3Mesh::addDefaultTextureCoordinates(const TextureMappingParams* params)
{
    _3Geometry* geometry = getGeometry();
    if (!geometry || !geometry->getVertexBuffer() || geometry->getVertexBuffer()->getCount() == 0)
        return;
    std::vector<Vec2f> coordinates = generateTextureCoordinates();
    if (params) {
        for (Vec2f& pair : coordinates)
            pair = params->apply(pair);
    }
    // Goes into set 0, the one `shouldUseMaterial` and `toJson` look at.
    geometry->setTexCoordBuffer(_3BufferItem::from(coordinates), 0);
}

// True when the mesh brings neither vertex colours nor texture coordinates that can be read, and
// also when it has no geometry.
bool _3Mesh::shouldUseMaterial() const
{
    const _3Geometry* geometry = getGeometry();
    return !geometry || (BufferReader<Rgb8>(geometry->getColorBuffer()).empty() &&
                         BufferReader<Vec2f>(geometry->getTexCoordBuffer(0)).empty());
}

Json::Value _3Mesh::toJson() const
{
    Json::Value summary;
    summary["Name"] = getName().utf8();
    summary["Class"] = std::string(getClassType()->getName());

    // The same lock under which `adjustGlobalParamsToTrafo` swaps the geometry, so the pointer and
    // the counts below belong together.
    const Yx::AllocMain lock;
    const _3Geometry* geometry = getGeometry();
    if (!geometry)
        return summary;
    // Three indices make a triangle, so 36 indices are reported as 12.
    if (const _3BufferItem* indices = geometry->getIndexBuffer())
        summary[JSON_ATTR_NUMBER_TRIANGLES] = Json::UInt64(indices->getCount() / 3);
    if (const _3BufferItem* vertices = geometry->getVertexBuffer())
        summary[JSON_ATTR_NUMBER_VERTICES] = Json::UInt64(vertices->getCount());
    // These two flags tell whether a buffer exists, even an empty one, whereas `shouldUseMaterial`
    // asks for content.
    summary[JSON_ATTR_COLORED] = geometry->getColorBuffer() != nullptr;
    summary[JSON_ATTR_TEXTURED] = geometry->getTexCoordBuffer(0) != nullptr;
    return summary;
}

Result _3Mesh::writeTo(Yx::ModelOutFormat& out) const
{
    // An identity is left out, so a missing record means that there was nothing to store.
    if (const Mat4d<double> trafo = m_trafoOut; !trafo.isIdentity())
        out.writeValue(TrafoKey, trafo);
    return Base::writeTo(out);
}

Result _3Mesh::readRecord(Yx::ModelInFormat& in, std::string_view keyword)
{
    if (keyword != TrafoKey)
        return Base::readRecord(in, keyword);
    m_trafoOut = in.get<Mat4d<double>>();
    // The status is asked after the read, so a matrix that could not be read is reported to the
    // caller.
    return in.status();
}

} // namespace Yx3d
