/*
 * Draws a label whose caption works as a link, and handles the double clicks and dialog requests
 * that concern it. The links and the position state live in an attribute container; drawing and
 * hit tests read them from there each time, so a change needs no copying into the node. Opening a
 * link or a dialog is put off while the calling thread holds the model lock. A link that cannot be
 * opened is reported as an exception at the model's root.
 */
#include "view3d/annotation/_3DocumentationObject.h"

#include "Renderer3D/iRender3D.h"
#include "base/Threads.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/DlgBase.h"
#include "model/Functors.h"
#include "model/RootObject.h"
#include "view3d/annotation/_3ScanLabel.h"
#include "view3d/scene/ShapeParts.h"

namespace Yx3d {
namespace {

constexpr Vec3f Red{0.8f, 0, 0}, Green{0, 0.8f, 0};

} // namespace

_3DocumentationObject::_3DocumentationObject()
    : _3LabelObject({.standalone = true,
                     .compactLayout = false,
                     .gradientBackground = true,
                     .withBorder = true,
                     .withShadow = false,
                     .colorBackgroundHighlighted = {0.85f, 0.9f, 1}})
{}

void _3DocumentationObject::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    // A node copied from another node gets no new container here. In other cases the label starts
    // with an empty one of its own type, which the link and state accessors rely on.
    if (!isA<_3Object>(source))
        setData(makeGeoContainer(make<_3DocumentationAttrContainer>()));
}

_3DocumentationAttrContainer* _3DocumentationObject::getDocuAttrContainer() const
{
    return dynamicCast<_3DocumentationAttrContainer>(getAttrContainer());
}

std::vector<String> _3DocumentationObject::getLinks() const
{
    // A container that is missing or of another type reads as having no links.
    const auto* attributes = getDocuAttrContainer();
    return attributes ? attributes->getLinks() : std::vector<String>();
}

String _3DocumentationObject::getMainLink() const
{
    const std::vector<String> links = getLinks();
    // Only the first entry counts. If it is an empty string, hasLink is false even when further
    // links follow.
    return links.empty() ? String() : links.front();
}

Yx::ExecReturn _3DocumentationObject::changedNotify(const Yx::Notification& change)
{
    // Its placement asks the object for its dialog; every view's node hears that, and one answers.
    if (change.action == Yx::Message::OpenProperties && change.container == getCorrespondingYXObject() &&
        change.container) {
        if (!MainThreadIdContainer::isMainThread() || Yx::holdsModelLock())
            return Yx::deferToUiThread(change, *this);
        // The test for an open dialog comes after the move to the UI thread. There the nodes of
        // several views take their turns, and a later one can see the dialog that an earlier one
        // opened.
        return isPropertiesDialogOpen() ? Yx::ExecReturn::Done : onOpenProperties(change);
    }
    if (change.container != this || change.action != Yx::Message::DoubleClick)
        return Base::changedNotify(change);
    const auto* click = change.lookupNotifyInfo<Yx::View2dPosInfo>();
    if (!click)
        return Yx::ExecReturn::Done;
    const Vec2f pixel(click->position);
    // The link is tested before the label, because a hit on the caption text would otherwise be
    // handled as a plain double click on the label. Misses are consumed.
    if (isLinkHit(pixel)) {
        // The opener can take a while, and is not to be waited for under the model lock.
        if (Yx::holdsModelLock())
            return Yx::deferToModelThread(change, *this);
        openMainLink();
        return Yx::ExecReturn::Done;
    }
    return isLabelHit(pixel) ? Base::changedNotify(change) : Yx::ExecReturn::Done;
}

// A dialog may be bound to the data-model object or to any node that mirrors it, so both are
// compared. The caller has already made sure that the mirrored object is not null.
bool _3DocumentationObject::isPropertiesDialogOpen() const
{
    const Yx::Object* shown = getCorrespondingYXObject();
    for (const auto& dialog : Yx::DlgBase::getDlgList()) {
        const SmartPtr<Yx::Object> bound = dialog->getObject();
        const auto* node = dynamicCast<_3Object>(bound.get());
        if (bound == shown || (node && node->getCorrespondingYXObject() == shown))
            return true;
    }
    return false;
}

void _3DocumentationObject::openMainLink()
{
    const String link = getMainLink();
    // An empty answer means success. The model lock is taken only after a failure, to find the
    // root that collects the exception; without a root it goes to the general manager.
    const String error = Yx::theApp()->openLink(link, {});
    if (error.isEmpty())
        return;
    const Yx::Exception failure(Result::LinkNotOpened, link, error);
    const Yx::AllocMain lock;
    const auto mirrored = getCorrespondingYXObject();
    if (Yx::RootObject* root = mirrored ? mirrored->findRoot() : nullptr)
        root->addException(failure);
    else
        Yx::ExceptionManager::addException(failure);
}

void _3DocumentationObject::drawLabel(Draw3dInfo& info)
{
    // The background is set before the base class draws, so a new state shows in the same frame.
    const auto* attributes = getDocuAttrContainer();
    const int state = attributes ? attributes->get(_3DocumentationAttrContainer::PositionState) : 0;
    if (state == 1)
        setColorBackground(Red);
    else if (state == 2)
        setColorBackground(Green);
    Base::drawLabel(info);
}

void _3DocumentationObject::drawText(const Painting& painting)
{
    if (!hasLink()) {
        Base::drawText(painting);
        return;
    }
    // The painting is const and belongs to the caller, so the link colour goes into a copy.
    Painting linked = painting;
    linked.textColor = LinkColor;
    Base::drawText(linked);
}

void _3DocumentationObject::drawLink(const Painting& painting)
{
    if (!hasLink())
        return;
    const PixelRect& text = painting.layout.textRect;
    // The line reaches 2 pixels past the text on both sides and lies 1 above its bottom edge: a
    // text from 100 to 180 with bottom 40 is underlined from (98, 39) to (182, 39).
    const Vec3f underline[]{{text.left - 2, text.bottom - 1, text.depth},
                            {text.right + 2, text.bottom - 1, text.depth}};
    painting.renderer.drawLines3d(underline, Vec4f(LinkColor, painting.style.alpha), LineFlag::Strip);
}

_3Texture* _3DocumentationObject::getIconTexture() const
{
    return labelIcon("ID_PROPERTY_ICON");
}

} // namespace Yx3d
