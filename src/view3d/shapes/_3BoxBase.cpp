/*
 * Turns the transformation in a shared attribute container into a placed unit cube, and draws its
 * faces and edges. A changed transformation makes the container rebuild its boxes under the model
 * lock and then update the views. Each successful build also leaves the corners behind a guard,
 * from which the edges are drawn. A selection message sets an atomic flag, and the manipulator
 * follows that flag on the UI thread. While drawing, draw3d prepares the state for the children,
 * and draw3dDone restores it after them.
 */
#include "view3d/shapes/_3BoxBase.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "base/Threads.h"
#include "model/AllocMain.h"
#include "model/ClippingBox.h"
#include "model/Functors.h"
#include "model/ManipulatorObserver.h"
#include "storage/ModelInFormat.h"
#include "view3d/scene/ShapeDrawing.h"
#include "view3d/scene/ShapeParts.h"

namespace Yx3d {
namespace {

using Yx::ExecReturn;
using Yx::Message;

constexpr unsigned AllManipulations = 0x111111;

// Rows 0 to 2 carry the three edges of the box. One of length 0, as with a scale of {2, 0, 1},
// makes the box flat and fails here.
bool spansSpace(const Mat4f& placement)
{
    return std::ranges::all_of(std::views::iota(0u, 3u), [&](unsigned axis) {
        return placement.getRow(axis).isFinite() && placement.getRow(axis).length() > 0;
    });
}

/// Boxes and their groups have a switch of their own in the data model.
std::optional<bool> visibilitySwitchOf(const Yx::Object* object)
{
    if (const auto* box = dynamicCast<Yx::ClippingBox>(object))
        return box->get(Yx::ClippingBox::Visible);
    if (const auto* group = dynamicCast<Yx::ClippingBoxContainer>(object))
        return group->get(Yx::ClippingBoxContainer::Visible);
    return {};
}

void forEachBox(const _3AttrContainer& attributes, const auto& action)
{
    for (const auto& node : attributes.extractSharedObjects()) {
        if (const auto box = dynamicCast<_3BoxBase>(node))
            action(*box);
    }
}

} // namespace

ExecReturn _3BoxBaseAttrContainer::changedNotify(const Yx::Notification& change)
{
    if (change.container == this && change.token == Transformation) {
        updateGeometry();
        return ExecReturn::Done;
    }
    const auto* group = dynamicCast<Yx::ClippingBoxContainer>(change.container);
    // The group's switch is applied and the message still goes on to the base, whereas a change of
    // the container's own transformation ends above.
    if (group && change.token == Yx::ClippingBoxContainer::Visible)
        updateVisibility(group->attr(Yx::ClippingBoxContainer::Visible));
    return Base::changedNotify(change);
}

Result _3BoxBaseAttrContainer::readFrom(Yx::ModelInFormat& in)
{
    in.skipLeading(Transformation.name);
    return Base::readFrom(in);
}

void _3BoxBaseAttrContainer::updateGeometry()
{
    const Yx::AllocMain lock;
    forEachBox(*this, [](_3BoxBase& box) { box.rebuild(); });
    updateViews(true);
}

void _3BoxBaseAttrContainer::updateVisibility(const Yx::Attr<bool>& visible)
{
    const Yx::AllocMain lock;
    if (getNumHosts() <= 1)
        return;
    forEachBox(*this, [&](_3BoxBase& box) { box.setVisible(visible.get()); });
    updateViews(true);
}

Vec3f _3BoxBase::diffuseColor(Color color)
{
    switch (color) {
    case Color::Off: return {0.25f, 0.25f, 0.25f};
    case Color::KeepsInside: return {0.1f, 0.52f, 0.93f};
    case Color::RemovesInside: return {1, 0.55f, 0};
    case Color::Selection: return {0.99f, 0.93f, 0.05f};
    case Color::Edges: return {0.35f, 0.35f, 0.35f};
    case Color::Preview: return {1, 0, 0};
    case Color::Group: return {0.8f, 0, 0};
    }
    return {};
}

_3BoxBase::_3BoxBase()
{
    setManipulatorSupportFlgs(AllManipulations);
}

_3BoxBase::~_3BoxBase()
{
    // The derived part is gone by now, so a virtual call would end in this class anyway; the
    // qualified name makes that plain.
    _3BoxBase::removeManipulator();
}

void _3BoxBase::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    const auto* original = dynamicCast<_3BoxBase>(source);
    // Without a box as source the node makes its own attributes. This has to wait for init,
    // because a constructor would not reach a derived class's makeAttributes().
    if (!original) {
        setData(makeGeoContainer(makeAttributes(), make<_3Geometry>()));
        rebuild();
    } else if (type == CreateType::Shared) {
        const Yx::AllocMain lock;
        original->createViewDependentContainerData(*this);
    }
}

void _3BoxBase::setCorrespondingYXObject(Yx::Object* object)
{
    Base::setCorrespondingYXObject(object);
    if (const auto visible = visibilitySwitchOf(object))
        setVisible(*visible);
}

void _3BoxBase::updateVisibilityFlgs(bool own)
{
    // An object without a switch gives an empty optional, which does not equal false, so it takes
    // the base's way.
    if (!own && visibilitySwitchOf(getCorrespondingYXObject()) == false)
        setVisible(false);
    else
        Base::updateVisibilityFlgs(own);
}

bool _3BoxBase::concernsThisBox(const Yx::Notification& change) const
{
    return change.container && (change.container == this || change.container == getCorrespondingYXObject());
}

ExecReturn _3BoxBase::changedNotify(const Yx::Notification& change)
{
    if ((change.message == Message::Selected || change.message == Message::Deselected) && concernsThisBox(change))
        onSelection(change);
    return Base::changedNotify(change);
}

// The flag changes at once, on whichever thread brings the message. The manipulator follows
// directly only on the main thread with neither lock held, since followSelection() takes locks
// itself and calls the application. Otherwise the call is queued, and the captured pointer keeps
// the node alive until it has run.
void _3BoxBase::onSelection(const Yx::Notification& change)
{
    const bool selected = change.message == Message::Selected;
    // The scene repeats to its node what the object has said already.
    if (m_selected.exchange(selected) == selected && change.container == this)
        return;
    // What is queued goes by the state that it finds, so it cannot undo a change that overtook it.
    if (MainThreadIdContainer::isMainThread() && !Yx::holdsModelLock() && !Yx::holdsSceneLock())
        followSelection();
    else
        Yx::postToUiThread([box = SmartPtr(this)] { box->followSelection(); });
}

std::optional<Mat4d<double>> _3BoxBase::getDTrafoOut() const
{
    // Both cases give a value, so the drawing code dereferences the result without a test.
    const auto* attributes = getBoxAttrContainer();
    return attributes ? attributes->get(_3BoxBaseAttrContainer::Transformation) : Mat4d<double>();
}

void _3BoxBase::updateGeometry(const Mat4d<double>& placement, Color color)
{
    _3Geometry* geometry = getGeometry();
    if (UnitCube::lacksTextureCoordinates(geometry))
        addDefaultTextureCoordinates(nullptr);

    const Mat4f matrix(placement);
    // Tested after the narrowing to float: an edge of 1e-50 is positive as a double but 0 as a
    // float.
    if (!spansSpace(matrix))
        return;
    // Builds run on any thread while drawEdges reads without the model lock, hence the guard
    // around the corners.
    m_corners = UnitCube::corners(matrix);
    if (geometry)
        UnitCube::fill(*geometry, matrix);
    if (const _3Appearance* appearance = getAppearance(); appearance && appearance->getMaterial())
        appearance->getMaterial()->setDiffuseColor(diffuseColor(color));
}

void _3BoxBase::addDefaultTextureCoordinates(const TextureMappingParams* params)
{
    UnitCube::setTextureCoordinates(getGeometry(), params);
}

int _3BoxBase::draw3d(Draw3dInfo& info)
{
    m_subtreeState = {};
    if (isHighlighted() || info.highlightMode() != Highlight::None)
        m_subtreeState.showAsSelected(info);

    // Taken before the push, because draw3dObj multiplies the box's own matrix in by itself when
    // it culls, and draws the selection and the name in the parent's frame.
    const Mat4f parentToEye = info.getMatrixStack().top();
    if (const Mat4f local(*getDTrafoOut()); !local.isIdentity()) {
        pushMatrix(info, local);
        m_subtreeState.normalizeUnder(local, info);
    }
    draw3dObj(info, parentToEye);
    // A hidden or culled box returns the same, so its children do not depend on whether its own
    // faces were drawn.
    return Visit::Continue;
}

int _3BoxBase::draw3dDone(Draw3dInfo& info)
{
    popMatrix(info);
    m_subtreeState.restore(info);
    return childrenVisit(*this);
}

void _3BoxBase::draw3dObj(Draw3dInfo& info, const Mat4f& parentToEye)
{
    updateVisibilityFlgs(info);
    // The bounding box is in the box's own frame. With row vectors the left matrix acts first, so
    // it goes through the placement and then from the parent to the eye.
    if (!isVisible(info) || !getVisibleGeometryFlg() || isCulled(getBBox(), Mat4f(*getDTrafoOut()) * parentToEye, info))
        return;
    // For a copy, init does not call rebuild(), so the first draw that gets this far does. The
    // flag is set before the build, and later frames skip it.
    if (!std::exchange(m_geometryBuilt, true)) {
        const Yx::AllocMain lock;
        rebuild();
    }
    drawSelectionAndName(*this, parentToEye, info);

    iRender3D& renderer = *info.getRenderer3D();
    renderer.applyAppearance(getAppearance());
    renderer.loadMatrix(info.getMatrixStack().top());
    // Two passes for a transparent box: with the front faces culled the far sides are drawn first,
    // then the near ones blend over them.
    if (_3Geometry* geometry = getGeometry(); geometry && showsName(*this, info)) {
        geometry->setCullingMode(CullingMode::Front);
        renderer.drawObject(*this);
        geometry->setCullingMode(CullingMode::Back);
    }
    renderer.drawObject(*this);
    drawEdges(renderer);
}

void _3BoxBase::drawEdges(iRender3D& renderer) const
{
    // Empty until a first build has succeeded; there are no edges to draw then.
    const auto corners = m_corners.load();
    if (!corners)
        return;
    const ScopedLighting unlit(renderer, false);
    const Vec3f color = diffuseColor(m_selected ? Color::Selection : Color::Edges);
    renderer.setLineWidth(1, true);
    for (const UnitCube::Face& face : UnitCube::Faces) {
        std::array<Vec3f, 5> outline;
        // The fifth point closes the strip: with four corners, i = 4 gives 4 % 4 = 0, the first
        // corner again.
        for (size_t i = 0; i < outline.size(); ++i)
            outline[i] = (*corners)[face.corners[i % face.corners.size()]];
        renderer.drawLines(outline, color, LineFlag::Strip);
    }
    renderer.setLineWidth(1);
}

} // namespace Yx3d
