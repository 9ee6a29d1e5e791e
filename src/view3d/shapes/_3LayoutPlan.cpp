/*
 * Shows a layout plan's picture on a box and steps its manipulator through the sets of handles.
 * Load and unload messages only set a request flag and ask for a frame; draw3d then reaches
 * drawImage, which carries the request out where a GL context is at hand. The node's tiles are
 * guarded by m_lock, while the textures sit in a registry shared by the nodes of a plan and
 * counted by users. Where both locks are needed, the node's own is taken before the registry's.
 */
#include "view3d/shapes/_3LayoutPlan.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/AllocMain.h"
#include "model/Shapes.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/scene/visitors/MaintenanceVisitors.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {
int _3LayoutPlan::TEXTURE_SIZE = 512;

std::optional<_3LayoutPlan::HandleSet> _3LayoutPlan::nextHandles(unsigned active)
{
    // The first match decides when several kinds are active: Scale together with Rotate leads to
    // the Rotate set, just as Scale alone does.
    if (active & (Yx::ManipulatorSupport::Scale | Yx::ManipulatorSupport::ScaleProportional))
        return HandleSet{Yx::ManipulatorSupport::Rotate,
                         ManipulatorHandle::RotateX | ManipulatorHandle::RotateY | ManipulatorHandle::RotateZ};
    if (active & Yx::ManipulatorSupport::Rotate)
        return HandleSet{Yx::ManipulatorSupport::Move,
                         ManipulatorHandle::MoveXY | ManipulatorHandle::MoveXZ | ManipulatorHandle::MoveYZ};
    if (active & Yx::ManipulatorSupport::Move)
        return FirstHandles;
    return std::nullopt;
}

_3LayoutPlan::_3LayoutPlan() = default;

_3LayoutPlan::~_3LayoutPlan()
{
    // No context is current here, so the textures stay; the entry keeps them for the next node of the plan.
    if (!m_sharedPlan)
        return;
    Registry& shared = registry();
    const std::scoped_lock lock(shared.mutex);
    // The count may drop to 0 here while the entry stays. A later loadTextures for the same plan
    // finds it, raises the count to 1 and makes no new textures.
    if (const auto entry = shared.plans.find(m_sharedPlan.get()); entry != shared.plans.end())
        entry->second.second.users = std::max(0, entry->second.second.users - 1);
}

_3LayoutPlan::Registry& _3LayoutPlan::registry()
{
    // Never destroyed: nodes that go at exit still let go of their tiles.
    static auto& the = *new Registry;
    return the;
}

SmartPtr<Yx::LayoutPlan> _3LayoutPlan::getPlan() const
{
    return dynamicCast<Yx::LayoutPlan>(getCorrespondingYXObject());
}

Yx::ExecReturn _3LayoutPlan::changedNotify(const Yx::Notification& change)
{
    // Load and unload are obeyed whether they name this node or its plan; joining counts only for
    // the node itself.
    const bool concernsThis = change.container == this || change.container == getCorrespondingYXObject().get();
    if (concernsThis && change.action == Yx::Message::Load) {
        doLoadTextures();
    } else if (concernsThis && change.action == Yx::Message::Unload) {
        doUnloadTextures();
    } else if (change.container == this && change.message == Yx::Message::Joined) {
        const auto plan = getPlan();
        if (!isTextured() || (plan && plan->needsTextureReload()))
            doLoadTextures();
    }
    return Base::changedNotify(change);
}

void _3LayoutPlan::doLoadTextures()
{
    // The flag is set before the frame is asked for, so that this frame finds it. Several requests
    // before one frame come to a single load.
    m_loadRequest = true;
    update3dViewer(true);
}

void _3LayoutPlan::doUnloadTextures()
{
    m_unloadRequest = true;
    update3dViewer(true);
}

bool _3LayoutPlan::isTextured() const
{
    const std::scoped_lock lock(m_lock);
    return !m_tiles.empty();
}

std::vector<_3LayoutPlan::Tile> _3LayoutPlan::getTiles() const
{
    const std::scoped_lock lock(m_lock);
    return m_tiles;
}

_3LayoutPlan::SharedTiles _3LayoutPlan::getTextureInfo() const
{
    const auto plan = getPlan();
    Registry& shared = registry();
    // Both mutexes are taken in one step, which cannot deadlock. drawImage calls this with m_lock
    // already held, which works because that mutex is recursive.
    const std::scoped_lock lock(m_lock, shared.mutex);
    const auto entry = plan ? shared.plans.find(plan.get()) : shared.plans.end();
    return entry == shared.plans.end() ? SharedTiles() : entry->second.second;
}

void _3LayoutPlan::rebuild()
{
    updateGeometry({}, Color::Edges);
    // The box's faces stand back behind the picture.
    if (const _3Appearance* appearance = getAppearance(); appearance && appearance->getMaterial())
        appearance->getMaterial()->setDiffuseColor({1, 1, 1});
}

int _3LayoutPlan::draw3d(Draw3dInfo& info)
{
    const int result = Base::draw3d(info);
    iRender3D* renderer = info.getRenderer3D();
    // Selection frames leave out the picture, so only what the base class draws can be picked.
    if (renderer && !renderer->isSelectionFrame() && isVisible(info) && getVisibleGeometryFlg())
        drawImage(*renderer, info.getMatrixStack().top());
    return result;
}

SmartPtr<_3Object> _3LayoutPlan::getManipulator()
{
    const auto manipulator = getManipulatorCustom();
    if (manipulator)
        addManipulatorHandles(FirstHandles.kinds, FirstHandles.handles);
    return manipulator;
}

Result _3LayoutPlan::toggleManipulatorHandles()
{
    // Asked before the handles are removed, since the answer depends on which are active now. With
    // no next set, the old handles are still removed and the result is Ok.
    const auto next = nextHandles(getActiveHandles());
    // Between the two sets the manipulator has no handles at all; no frame may show it so.
    const auto shown = findManipulator();
    const SmartPtr<OglViewer> view = shown ? shown->retainViewer() : nullptr;
    const HoldFrames wholeSwitch(view.get());
    removeAllManipulatorHandles();
    if (!next)
        return Result::Ok;
    const Result result = addManipulatorHandles(next->kinds, next->handles);
    const auto manipulator = findManipulator();
    if (!manipulator)
        return Result::Failed;
    const AllocSceneIfAllowed scene(manipulator->retainViewer());
    // The handles have just been added, so they are scaled and made visible here, before the held
    // frames go on.
    applyScalingToHandles(manipulator, true);
    Visible3dVisitor show;
    manipulator->structureVisitor(show);
    return result;
}

} // namespace Yx3d
