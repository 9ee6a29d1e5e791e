/*
 * Gives a clipping box the colour, label and visibility that fit its data-model object. The
 * attribute container observes the object and the application's global switch, keeps copies of
 * what it reads, and rebuilds its boxes after a change. The node picks its colour from those
 * copies. It also refits the handles when the object's transformation changes, and updates its
 * label when it is joined, selected or deselected.
 */
#include "view3d/shapes/_3ClippingBox.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/ClippingBox.h"
#include "view3d/shapes/_3LabelObject.h"

namespace Yx3d {

using Yx::AppInterface;
using Yx::ClippingBox;

void _3ClippingBoxAttrContainer::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    // The global switch is read afresh even for a copy, whereas the box's own state comes from the
    // source.
    m_globalClipping = Yx::theApp()->get(AppInterface::GlobalClipping);
    if (const auto* original = dynamicCast<_3ClippingBoxAttrContainer>(source)) {
        m_enabled = original->m_enabled.load();
        m_clippingMode = original->getClippingMode();
    }
}

void _3ClippingBoxAttrContainer::follow(const ClippingBox& box)
{
    const Yx::AllocMain lock;
    const auto application = Yx::theApp();
    // Observers are added before the values are read, so a change in between cannot go unnoticed.
    application->attr(AppInterface::GlobalClipping).addObserver(this);
    box.attr(ClippingBox::Mode).addObserver(this);
    box.attr(ClippingBox::Enabled).addObserver(this);
    box.attr(ClippingBox::Visible).addObserver(this);
    m_globalClipping = application->get(AppInterface::GlobalClipping);
    takeStateOf(box);
}

void _3ClippingBoxAttrContainer::takeStateOf(const ClippingBox& box)
{
    // follow() holds this lock already when it calls here, so the lock has to allow nesting.
    const Yx::AllocMain lock;
    m_enabled = box.get(ClippingBox::Enabled);
    m_clippingMode = box.get(ClippingBox::Mode);
    // The material is coloured during a build, so a new mode or switch needs one even though the
    // box has not moved.
    updateGeometry();
}

Yx::ExecReturn _3ClippingBoxAttrContainer::changedNotify(const Yx::Notification& change)
{
    if (const auto* box = dynamicCast<ClippingBox>(change.container)) {
        if (change.token == ClippingBox::Mode || change.token == ClippingBox::Enabled)
            takeStateOf(*box);
        else if (change.token == ClippingBox::Visible)
            updateVisibility(box->attr(ClippingBox::Visible));
    } else if (isA<AppInterface>(change.container) && change.token == AppInterface::GlobalClipping) {
        m_globalClipping = change.container->get(AppInterface::GlobalClipping);
        updateGeometry();
    }
    return Base::changedNotify(change);
}

_3ClippingBox::_3ClippingBox() = default;

_3ClippingBox::~_3ClippingBox() = default;

Yx::ExecReturn _3ClippingBox::changedNotify(const Yx::Notification& change)
{
    // The rings are fitted already, hence false. Without a manipulator the call gets null and
    // returns early.
    if (isA<ClippingBox>(change.container) && change.token == ClippingBox::Transformation)
        applyScalingToHandles(findManipulator(), false);
    else if (change.message != Yx::Message::None && concernsThisBox(change))
        updateLabel(change.message);
    else if (change.token == ActionAttr && change.action == Yx::Message::Deselected && change.container &&
             change.container == getCorrespondingYXObject())
        // Asked through its box, the node stops looking chosen, as a deselection would leave it.
        send(Yx::Message::Deselected);
    return Base::changedNotify(change);
}

void _3ClippingBox::updateLabel(Yx::Message message)
{
    const Yx::AllocMain lock;
    // A preview gets no label here, which is why the other branches test for one.
    if (message == Yx::Message::Joined && !m_drawPreview) {
        rmChild(m_label);
        m_label = make<_3LabelObject>();
        m_label->setColorBackgroundHighlighted(diffuseColor(Color::Selection));
        addChild(m_label);
    } else if (m_label && message == Yx::Message::Selected) {
        m_label->setColorBackground(diffuseColor(Color::Selection));
    } else if (m_label && message == Yx::Message::Deselected) {
        m_label->setColorBackground({1, 1, 1});
    }
}

// Preview comes before switched off, and that before the mode. Without attributes the box counts
// as enabled and keeping its inside.
_3BoxBase::Color _3ClippingBox::defineColor() const
{
    if (m_drawPreview)
        return Color::Preview;
    const auto* attributes = getBoxAttrContainer();
    if (attributes && !attributes->getBoxEnabled())
        return Color::Off;
    const bool removes = attributes && attributes->getClippingMode() == ClippingBox::RemoveInside;
    return removes ? Color::RemovesInside : Color::KeepsInside;
}

int _3ClippingBox::draw3d(Draw3dInfo& info)
{
    // Unlike the base, this pushes no matrix: the frame on top of the stack serves both as the
    // parent's and as the one to draw in.
    draw3dObj(info, Mat4f(info.getMatrixStack().top()));
    return Visit::Continue;
}

void _3ClippingBox::showManipulatorAfterSelect(Yx::Transform& object)
{
    if (!isA<ClippingBox>(&object))
        return;
    // Brings later changes of the transformation to changedNotify, which refits the handles.
    object.attr(ClippingBox::Transformation).addObserver(this);
    Base::showManipulatorAfterSelect(object);
}

void _3ClippingBox::announceDeselection(AppInterface& application) const
{
    application.clippingBoxDeselected();
}

Yx::ClippingBoxContainerConstraint _3ClippingBox::getConstraint() const
{
    return Yx::ClippingBoxHelper::getClippingBoxConstraint(getCorrespondingYXObject());
}

} // namespace Yx3d
