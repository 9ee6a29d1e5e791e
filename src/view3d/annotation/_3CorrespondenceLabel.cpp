/*
 * Shows a correspondence label with its state icons and links the two views of a split view
 * through clicks on it. A click on the icon in one view is checked, brought to the UI thread
 * without the model lock, and then turned into highlighted labels and a camera position in the
 * other view. Each label highlighted there observes the object that the clicked label's parent
 * mirrors, and its deselection clears the highlight again. The model lock and the two scene locks
 * are taken one after another, each in a block of its own.
 */
#include "view3d/annotation/_3CorrespondenceLabel.h"

#include "base/Threads.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/Correspondence.h"
#include "model/Functors.h"
#include "model/RootObject.h"
#include "view3d/annotation/_3ScanLabel.h"
#include "view3d/camera/Camera.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

_3CorrespondenceLabel::_3CorrespondenceLabel()
    : _3LabelObject({.compactLayout = true,
                     .gradientBackground = true,
                     .withBorder = true,
                     .withShadow = false,
                     .colorText = {1, 1, 1},
                     .colorTextHighlighted = {0, 0, 0},
                     .colorBackgroundHighlighted = {1, 1, 0.2f}})
{}

// Two sources count: the label's own highlight and the one held by the node. The caption depends
// on the result as well, through the shortening.
bool _3CorrespondenceLabel::isHighlighted() const
{
    return Base::isHighlighted() || _3Object::isHighlighted();
}

String _3CorrespondenceLabel::getCaption() const
{
    return _3ScanLabel::shortened(Base::getCaption(), isHighlighted());
}

_3Texture* _3CorrespondenceLabel::getIconTexture() const
{
    switch (getCorrespondenceState()) {
    case NormalCorrespondence: return labelIcon("ID_NORMAL_CORRESPONDENCE_ICON");
    case ForcedCorrespondence: return labelIcon("ID_FORCED_CORRESPONDENCE_ICON");
    default: return nullptr;
    }
}

_3Texture* _3CorrespondenceLabel::getInfoIconTexture() const
{
    switch (getTrafficLightState()) {
    case Green: return labelIcon("ID_LIGHT_GREEN");
    case Yellow: return labelIcon("ID_LIGHT_YELLOW");
    case Red: return labelIcon("ID_LIGHT_RED");
    default: return nullptr;
    }
}

Yx::ExecReturn _3CorrespondenceLabel::changedNotify(const Yx::Notification& change)
{
    // A deselection reported by the label itself is left to the base class. Only one from another
    // container, which is what showInOtherView subscribes to, ends the highlight.
    if (change.message == Yx::Message::Deselected && change.container != this && change.attribute) {
        // The highlight that a click in the other view set ends here, and with it the observation.
        setHighlighted(false);
        // One click adds one observation, so it is taken back here; otherwise later deselections
        // of the same object would keep arriving.
        change.attribute->rmObserver(this);
        if (const auto viewer = retainViewer())
            viewer->update(true);
        return Yx::ExecReturn::Done;
    }
    if (change.container != this || change.action != Yx::Message::Click)
        return Base::changedNotify(change);

    const auto* click = change.lookupNotifyInfo<Yx::View2dPosInfo>();
    const auto input = Yx::BaseViewer::getInputViewer();
    const auto splitview = Yx::theApp()->getCorrespondenceSplitviewManager();
    const auto mirrored = getCorrespondingYXObject();
    // A click on this label that misses the icon, or comes from a view outside the split view, is
    // consumed without effect and does not reach the base class.
    if (!click || !input || !input->getViewObject() || !mirrored || !isIconHit(Vec2f(click->position)) ||
        !splitview->isRelevantView(input))
        return Yx::ExecReturn::Done;
    // The work ahead takes the model lock and scene locks itself and drives another viewer, so it
    // starts on the UI thread with the model lock free.
    if (!MainThreadIdContainer::isMainThread() || Yx::holdsModelLock())
        return Yx::deferToUiThread(change, *this);
    showInOtherView(*input, *splitview);
    return Yx::ExecReturn::Done;
}

void _3CorrespondenceLabel::showInOtherView(const Yx::BaseViewer& input, const Yx::CorrSplitviewManager& splitview)
{
    const auto views = splitview.getRelevantViews();
    // The other view is the first relevant one that is not the input. With none, or one that is no
    // longer a known viewer, nothing happens.
    const auto other = std::ranges::find_if(views, [&](const auto& view) { return view.get() != &input; });
    if (other == views.end() || !Yx::BaseViewer::isKnownViewer(*other))
        return;

    Yx::ObjectList corresponding;
    Mat4d<double> inputToOther;
    SmartPtr<Yx::Object> annotated;
    {
        const Yx::AllocMain lock;
        // Read again under the lock, since the object seen by the click check may be gone by now.
        const auto mirrored = getCorrespondingYXObject();
        if (!mirrored)
            return;
        using Type = Yx::CorrespondenceType;
        corresponding =
            Yx::CorrespondenceObjectInterface(*mirrored).extractCorrespondingObjects({Type::Forced, Type::Found});
        // From the input view's scene to the other's: through the global frame, and from the placed scan to the
        // reference or back.
        Mat4d<double> placement = splitview.getLastTrafoLocToRef();
        // The stored placement leads from the placed scan to the reference. When the other view is
        // the first in the list, the way goes from the reference back, hence the inverse.
        if (other->get() == views.front().get())
            placement.invertRigid();
        const auto* inputNode = dynamicCast<_3Object>(getParent());
        annotated = inputNode ? inputNode->getCorrespondingYXObject() : nullptr;
        const _3Root* inputRoot = find3Root();
        const auto otherView = dynamicCast<OglViewer>((*other)->getViewer3d().get());
        const _3Root* otherRoot = otherView ? otherView->getSceneRoot() : nullptr;
        if (!inputRoot || !otherRoot)
            return;
        // A scene keeps global coordinates less its root's translation.
        const auto toGlobal = Mat4d<double>::translation(inputRoot->getParentTranslation());
        const auto fromGlobal = Mat4d<double>::translation(-otherRoot->getParentTranslation());
        const bool quick = input.getViewerRole() == Yx::ViewerRole::QuickView;
        // Factors apply from left to right. With an identity placement and root translations of
        // 100 and 40 along x, a point at x = 1 becomes 101 globally and 61 in the other scene. A
        // quick view skips the first step.
        inputToOther = (quick ? Mat4d<double>() : toGlobal) * placement * fromGlobal;
    }

    std::optional<Vec3d<double>> eye, up;
    if (const auto inputView = dynamicCast<OglViewer>(input.getViewer3d().get())) {
        const AllocScene lock(inputView, AllocScene::getReadContext());
        const _3Root* root = inputView->getSceneRoot();
        if (const auto camera = root ? root->getCamera() : nullptr) {
            // The eye is moved as a point and the up vector as a direction, so that translations
            // do not affect the latter. Without a camera both stay unset.
            eye = inputToOther.transformPoint(Vec3d<double>(camera->getCamPos()));
            up = inputToOther.transformDirection(Vec3d<double>(camera->extractCamUpDir()));
        }
    }

    Yx::ObjectList shown;
    const auto otherView = dynamicCast<OglViewer>((*other)->getViewer3d().get());
    if (_3Root* otherRoot = otherView ? otherView->getSceneRoot() : nullptr) {
        const AllocScene lock(otherView, AllocScene::getWriteContext());
        for (const auto& object : corresponding) {
            _3Object* counterpart = otherRoot->lookupMatchToObject(object);
            if (!counterpart)
                continue;
            // Labels are shown in place of their node; a node without labels is shown itself.
            // Objects that have no node in the other scene are skipped.
            const auto labels = counterpart->collect<_3CorrespondenceLabel>();
            if (labels.empty())
                shown.push_back(counterpart);
            for (const auto& label : labels) {
                // The deselection arrives at the data-model object, not at its nodes.
                if (annotated)
                    annotated->attr(Yx::Object::MessageAttr).addObserver(label);
                label->setHighlighted(true);
                shown.push_back(label);
            }
        }
    }
    // Called after the write lock on the other scene has been released at the end of the block
    // above.
    if (auto* spatial = dynamicCast<Yx::Base3dViewer>(other->get()))
        spatial->showObjects(shown, eye, up);
}

} // namespace Yx3d
