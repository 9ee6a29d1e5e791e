/*
 * Previews a row of clipping boxes in the active spatial main view by adding shifted copies of the
 * shown box to its scene. Showing a row first takes out the copies of the previous one, then adds
 * the new ones in a scene write context and redraws. The list of copies is what ties the steps
 * together: removal, which the destructor also runs, works from it alone.
 */
#include "view3d/editing/ClippingBoxRowPreview.h"

#include "model/AllocMain.h"
#include "model/BaseViewer.h"
#include "model/ClippingBox.h"
#include "view3d/scene/_3DataContainer.h"
#include "view3d/scene/_3Root.h"
#include "view3d/shapes/_3ClippingBox.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

#include <optional>

namespace Yx3d {

// Sums the box's scale factors weighted by the axis, which is not normalised. With scales 2, 3 and
// 4, the axis (0, 1, 0) gives 3, (0, -1, 0) gives -3 and (1, 1, 0) gives 5.
double extentOfClippingBoxAlong(const Yx::ClippingBox& box, const Vec3d<double>& axis)
{
    Mat4d<double> scale, rotation;
    Yx::ClippingBoxHelper::getClippingBoxTrafoInSystemOfClippingBoxFolder(box).decompose(scale, rotation);
    return scale.at(0, 0) * axis.x + scale.at(1, 1) * axis.y + scale.at(2, 2) * axis.z;
}

ClippingBoxRowPreview::~ClippingBoxRowPreview()
{
    remove();
}

SmartPtr<OglViewer> ClippingBoxRowPreview::findActiveView()
{
    const auto viewer = Yx::BaseViewer::getActiveLeadViewer();
    if (!viewer || viewer->getViewerType() != Yx::ViewerType::Spatial ||
        viewer->getViewerRole() != Yx::ViewerRole::Main)
        return nullptr;
    return dynamicCast<OglViewer>(viewer->getViewer3d().get());
}

void ClippingBoxRowPreview::show(const SmartPtr<Yx::ClippingBox>& box, const ClippingBoxRow& row)
{
    const SmartPtr<OglViewer> view = box ? findActiveView() : nullptr;
    if (!view)
        return;
    SmartPtr<_3ClippingBox> shown;
    {
        const Yx::AllocMain lock;
        const _3Root* root = view->getSceneRoot();
        shown = dynamicCast<_3ClippingBox>(root ? root->lookupMatchToObject(box) : nullptr);
    }
    if (!shown)
        return;
    // Opens a write context of its own, so it runs before the one below is taken.
    remove();
    {
        const AllocScene scene(view.get(), AllocScene::getWriteContext());
        // The sign is a bit mask: with both bits set, a number of 3 makes six copies, three on
        // either side.
        if (row.sign & Yx::ClippingBox::Negative)
            addAlong(*shown, *box, -row.axis, row);
        if (row.sign & Yx::ClippingBox::Positive)
            addAlong(*shown, *box, row.axis, row);
    }
    shown->update3dViewer(true);
}

void ClippingBoxRowPreview::addAlong(_3ClippingBox& shown, const Yx::ClippingBox& box, const Vec3d<double>& direction,
                                     const ClippingBoxRow& row)
{
    Yx::Object* parent = shown.getParent();
    if (!parent)
        return;
    const Mat4d<double> boxTrafo = Yx::ClippingBoxHelper::getClippingBoxTrafoInSystemOfClippingBoxFolder(box);
    // A box of a group goes beside the group, whose frame the row does not share.
    Yx::Object* target = parent->getParent() && Yx::ClippingBoxHelper::isClippingBoxContainer(box.getParent())
                             ? parent->getParent()
                             : parent;
    for (int n = 1; n <= row.number; ++n) {
        auto copy = dynamicCast<_3ClippingBox>(shown.duplicate(CreateType::New));
        // A failed copy ends this direction; those added before it are already in the list, so
        // they can still be removed.
        if (!copy)
            return;
        copy->setVisible(true);
        copy->setDrawPreviewFlag(true);
        if (const _3DataContainer* data = shown.data())
            copy->setData(dynamicCast<_3DataContainer>(data->duplicate(CreateType::New)));
        // Each place is computed from the original box and n, not from the preceding copy, so
        // rounding does not build up along the row.
        if (_3ClippingBoxAttrContainer* attributes = copy->getBoxAttrContainer())
            attributes->set(_3ClippingBoxAttrContainer::Transformation,
                            Yx::ClippingBox::calcTrafoForNthSlice(boxTrafo, n, direction, row.originDistance));
        target->addChild(copy);
        m_boxes.push_back(copy);
    }
}

void ClippingBoxRowPreview::remove()
{
    // The view comes from a copy itself, because another view may have become active since the row
    // was shown.
    const SmartPtr<OglViewer> view = m_boxes.empty() ? nullptr : m_boxes.front()->retainViewer();
    {
        std::optional<AllocScene> scene;
        if (view)
            scene.emplace(view.get(), AllocScene::getWriteContext());
        for (const auto& box : m_boxes) {
            if (Yx::Object* parent = box->getParent())
                parent->rmChild(box);
        }
    }
    m_boxes.clear();
    if (const auto active = findActiveView())
        active->update(true);
}

} // namespace Yx3d
