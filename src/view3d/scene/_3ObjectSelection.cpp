// How a selected node looks.

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "model/ClippingBox.h"
#include "model/Shapes.h"
#include "view3d/camera/Camera.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Texture.h"
#include "view3d/scene/_3PtSetFolder.h"
#include "view3d/scene/_3ScanNode.h"

namespace Yx3d {
namespace {

constexpr float SelectionBoxScale = 1.1f;

/// A selected surface keeps this share of its colour, and gets the tint added. The blue always saturates.
constexpr float OwnColorShare = 0.3f;
constexpr Vec3f SelectionTint{0.7f, 0.525f, 3.5f};

/// Clipping boxes and their groups show their selection themselves.
bool hasOwnSelectionLook(const Yx::Object* object)
{
    // A group counts only when its type is Manipulable; groups of other types get the usual box.
    const auto* group = dynamicCast<Yx::ClippingBoxContainer>(object);
    return isA<Yx::ClippingBox>(object) || (group && group->getType() == Yx::ClippingBoxContainer::Manipulable);
}

} // namespace

// Builds a new appearance and leaves the given one unchanged, since unselected nodes may be drawn
// with it too. Only the mix mode, depth mode, colour and texture carry over; the rest are
// defaults. Null gives null.
SmartPtr<_3Appearance> _3Object::setSelectionAppearance(_3Appearance* appearance)
{
    if (!appearance)
        return nullptr;

    const auto selected = make<_3Appearance>();
    selected->setDefault();
    selected->setMixMode(appearance->getMixMode());
    selected->setZBufMode(appearance->getZBufMode());
    if (const _3Material* material = appearance->getMaterial()) {
        // White becomes (1, 0.825, 3.8) and black (0.7, 0.525, 3.5), so differently coloured
        // surfaces stay distinguishable when selected.
        selected->getMaterial()->setDiffuseColor(material->getDiffuseColor() * OwnColorShare + SelectionTint);
        selected->setTexture(appearance->getTexture());
    } else if (const _3Texture* texture = appearance->getTexture()) {
        // Without a material there is no colour to tint, so the texture is added to itself
        // instead. That changes the texture's settings, hence the duplicate.
        const auto brighter = Yx::duplicateOf(*texture);
        brighter->setRGBFunction(0, TextureSettings::ADD, TextureSettings::TEXTURE_COLOR,
                                 TextureSettings::TEXTURE_COLOR);
        selected->setTexture(brighter);
    }
    return selected;
}

// An empty box means that no outline is drawn; visualizeSelection relies on this. Otherwise the
// box is in the node's own frame. Folders, transforms and points lose theirs only in the
// correspondence view.
Yx::Box _3Object::getSelectionBox(const Draw3dInfo& info) const
{
    const auto mirrored = getCorrespondingYXObject();
    const bool isFolderOrPoint = isA<_3PtSetFolder>(this) || isA<Yx::Transform>(mirrored) || isA<Yx::Point3d>(mirrored);
    if (!isVisible(info) || hasOwnSelectionLook(mirrored) || (isFolderOrPoint && info.getCorrespondenceViewFlg()))
        return {};
    return getLocalBBox();
}

Yx::Box _3ScanNode::getSelectionBox(const Draw3dInfo& info) const
{
    const auto manager = info.getVisibilityManager();
    if (!manager || !manager->renderOpaqueGeometry() || info.getCorrespondenceViewFlg() || get(ShowPos) == 0)
        return {};
    // A fixed cube around the scan's origin, with edges of 10 that grow to 11 in
    // visualizeSelection. The scan's points do not affect it.
    return {{-5, -5, -5}, {5, 5, 5}};
}

// Only queues the outline; drawSelectionOutlines draws it later, when the scene's depths are there
// to test against.
void _3Object::visualizeSelection(const Mat4f& matrix, Draw3dInfo& info)
{
    if (!isHighlighted() && !(info.highlightMode() & Highlight::Marker))
        return;
    Yx::Box box = getSelectionBox(info);
    if (box.isEmpty())
        return;
    box.setSize(box.getSize() * SelectionBoxScale);

    const auto camera = cameraOf(info);
    const Mat4f local(getDTrafoOut().value_or(Mat4d<double>()));
    // The factors apply from left to right: out of the node's own frame, through the given matrix,
    // then into the camera's frame. The box corners stay untransformed, so the outline turns with
    // the node.
    info.addSelectionOutline({local * matrix * (camera ? camera->getMatOut() : Mat4f()), box.min, box.max});
}

void _3Object::drawSelectionOutlines(Draw3dInfo& info)
{
    iRender3D& renderer = *info.getRenderer3D();
    const ScopedLighting unlit(renderer, false);
    renderer.applyAppearance(nullptr);
    // Tested against what the scene has drawn, but leaving its depths as they are: picks read the scene's surfaces.
    const ScopedDepthMode overTheScene(renderer, ZBufMode::LessEqualNoWrite);
    for (const auto& outline : info.takeSelectionOutlines()) {
        renderer.loadMatrix(outline.toEye);
        renderer.drawBoxWithAxes(outline.min, outline.max);
    }
    // The loop loaded matrices directly into the renderer, so the model view matrix that the info
    // keeps track of is no longer the one in force.
    info.invalidateMatModelView();
}

} // namespace Yx3d
