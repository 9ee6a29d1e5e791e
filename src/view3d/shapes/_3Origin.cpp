/*
 * Shows a model origin as a scaled copy of the context's axis symbol, and offers a camera that
 * stands at the origin. Drawing makes the copy on demand and keeps it in m_visualizer; the box,
 * the object count, picking and resizing load it from there and must cope with its absence.
 * Because the copy is no child of the node, draw3d traverses it explicitly and matchPickResult
 * maps its parts back to the origin.
 */
#include "view3d/shapes/_3Origin.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "model/Shapes.h"
#include "storage/ModelInFormat.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/ShapeDrawing.h"
#include "view3d/scene/ShapeParts.h"
#include "view3d/scene/VisualizerRegistry.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3Transform.h"
#include "view3d/scene/visitors/Create3dSceneVisitor.h"
#include "view3d/scene/visitors/Draw3dVisitor.h"

namespace Yx3d {
namespace {

constexpr int ViewpointPriority = -1;

SmartPtr<Camera> cameraAtOrigin(_3Object* node, _3Root* root, Camera* current, Yx::ViewerRole)
{
    const Yx::AllocMain lock;
    // Works on a duplicate, so the current camera stays where it is. If the node has no Yx::Origin
    // behind it, the camera is returned without being placed.
    const SmartPtr<Camera> camera = current ? Yx::duplicateOf(*current) : SmartPtr<Camera>(make<PerspCamera>());
    if (const auto origin = dynamicCast<Yx::Origin>(node->getCorrespondingYXObject())) {
        const Yx::Object* parent = node->getParent();
        const Mat4d<double> toScene = parent ? parent->calcTrafoTo(root) : Mat4d<double>();
        // The static cast relies on the constructor registering this function for the class of
        // _3Origin.
        const Vec3f position = static_cast<_3Origin*>(node)->getPosition();
        camera->setCamDir(Vec3f(toScene.transformDirection(origin->get(Yx::Origin::Direction))));
        camera->setCamPos(position);
        camera->setRotCenter(position);
    }
    return camera;
}

} // namespace

Yx::ExecReturn _3OriginAttrContainer::changedNotify(const Yx::Notification& change)
{
    if (isA<Yx::ObjectFit>(change.container))
        return Yx::ExecReturn::Done;
    if (change.container != this || change.token != Radius)
        return Base::changedNotify(change);

    for (const auto& node : extractSharedObjects()) {
        if (const auto origin = dynamicCast<_3Origin>(node))
            origin->updateSize();
    }
    updateViews(true);
    return Yx::ExecReturn::Done;
}

Result _3OriginAttrContainer::readFrom(Yx::ModelInFormat& in)
{
    in.skipLeading(Radius.name);
    return Base::readFrom(in);
}

_3Origin::_3Origin()
{
    static std::once_flag registered;
    // The constructor runs for each origin, possibly on several threads; call_once lets only the
    // first one register.
    std::call_once(registered, [] { _3Root::registerViewpointFunction(Class(), cameraAtOrigin, ViewpointPriority); });
}

// Defined here because the header only forward-declares _3Transform, while releasing m_visualizer
// needs the complete type.
_3Origin::~_3Origin() = default;

double _3Origin::getRadius() const
{
    return shapeAttr<_3OriginAttrContainer>(*this, _3OriginAttrContainer::Radius);
}

void _3Origin::updateSize()
{
    const Yx::AllocMain lock;
    const auto radius = float(getRadius());
    // Without a visualizer there is nothing to do, since inqOriginVisualizer applies the radius
    // when it makes one. It calls this while holding AllocMain, so that lock has to allow nesting.
    if (const auto visualizer = m_visualizer.load())
        visualizer->setTrafoOut(Mat4f::scaling({radius, radius, radius}));
}

SmartPtr<_3Transform> _3Origin::inqOriginVisualizer()
{
    if (auto visualizer = m_visualizer.load())
        return visualizer;
    const auto context = _3Models::context();
    _3Object* symbol = context ? context->visualizers().getVisualizer(VIS_ORIGINPOS) : nullptr;
    const auto canvas = symbol ? dynamicCast<Yx::CanvasViewer>(findBaseViewer()) : nullptr;
    // Nothing is stored on this path, so a later frame tries again.
    if (!canvas)
        return nullptr;

    const Yx::AllocMain lock;
    const auto visualizer = make<_3Transform>();
    Create3dSceneVisitor builder(visualizer, canvas->getVisibilityManager());
    symbol->structureVisitor(builder);
    visualizer->setVisible(true);
    // Stored only once the copy is built, so other threads never load a half-built tree.
    // updateSize must follow, as it finds the visualizer through this field.
    m_visualizer = visualizer;
    updateSize();
    return visualizer;
}

int _3Origin::draw3d(Draw3dInfo& info)
{
    updateVisibilityFlgs(info);
    // Copied by value before Base::draw3d can change the stack: the selection and name need the
    // parent's matrix, culling the one on top afterwards.
    const Mat4f parentToEye = info.getMatrixStack().top();
    Base::draw3d(info);
    // Written as a negated comparison so that a NaN radius is skipped as well as zero and negative
    // ones. Children are still visited.
    if (!isVisible(info) || !(getRadius() > 0))
        return childrenVisit(*this);
    // Runs before the visualizer is made, so the first test uses the cube from getBBox, and a
    // culled origin makes no copy.
    if (isCulled(getBBox(), info.getMatrixStack().top(), info))
        return Visit::Continue;

    if (const auto visualizer = inqOriginVisualizer()) {
        Draw3dVisitor draw(info);
        visualizer->traverseVisitor(draw, Walk::PreAndDone);
    }
    drawSelectionAndName(*this, parentToEye, info);
    return childrenVisit(*this);
}

int _3Origin::draw3dDone(Draw3dInfo& info)
{
    Base::draw3dDone(info);
    return childrenVisit(*this);
}

Yx::Box _3Origin::getBBox() const
{
    if (const auto visualizer = m_visualizer.load())
        return visualizer->getTotalBBox();
    const auto radius = float(getRadius());
    return {{-radius, -radius, -radius}, {radius, radius, radius}};
}

unsigned _3Origin::getNumRenderObjects() const
{
    unsigned count = 0;
    if (const auto visualizer = m_visualizer.load()) {
        for (const auto& part : visualizer->collect<_3Object>())
            count += part->getNumRenderObjects();
    }
    return count;
}

_3Object* _3Origin::matchPickResult(_3Object* picked, unsigned)
{
    const auto visualizer = m_visualizer.load();
    // Parts that take no pick name of their own are drawn under this node's.
    const bool isPart =
        visualizer && picked && (picked == this || picked == visualizer || picked->isDescendandOf(visualizer));
    return isPart ? this : nullptr;
}

} // namespace Yx3d
