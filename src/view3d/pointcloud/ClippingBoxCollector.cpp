/*
 * Maintains a ready list of clipping boxes by observing the application's clipping switch, the
 * root object and the boxes themselves. Notifications lead to updateClippingBoxes, which builds a
 * new list under the model lock and swaps it in under m_boxLock. Readers copy the list under
 * m_boxLock alone and can compare the update time to notice changes.
 */
#include "view3d/pointcloud/ClippingBoxCollector.h"

#include "base/Time.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/RootObject.h"

namespace Yx3d {

using Yx::ClippingBox;

namespace {

// Used both to add and to remove the observer, so that a leaving box is let go of completely.
constexpr Yx::Token ObservedTokens[] = {ClippingBox::MessageAttr, ClippingBox::Mode, ClippingBox::Enabled,
                                        ClippingBox::Transformation, ClippingBox::Visible};

/// What decides whether a box cuts points away.
bool switchesClipping(Yx::Token token)
{
    return token == ClippingBox::Mode || token == ClippingBox::Enabled || token == ClippingBox::Visible;
}

} // namespace

ClippingBoxCollector::ClippingBoxCollector()
{
    // The boxes' own nodes ask for the next frame, which must find the list up to date.
    Yx::theApp()->attr(Yx::AppInterface::GlobalClipping).addObserver(this, Yx::Priority::Early);
}

void ClippingBoxCollector::addEventObserver(Yx::RootObject* root)
{
    if (root)
        root->attr(Yx::Object::MessageAttr).addObserver(this, Yx::Priority::Early);
}

void ClippingBoxCollector::setSubtreeRoot(Yx::Object* object)
{
    if (!object)
        return;
    const Yx::AllocMain lock;
    m_subtreeRoot = object;
    updateClippingBoxes();
}

ClippingBoxCollector::Boxes ClippingBoxCollector::getClippingBoxes() const
{
    const std::scoped_lock lock(m_boxLock);
    return m_clippingBoxes;
}

std::vector<Yx::OrientedClippingBox> ClippingBoxCollector::getEnabledBoxesIn(const Mat4d<double>& toGlobal) const
{
    // The copy ends the use of m_boxLock before the model lock is taken. Updates nest the two the
    // other way round, model lock outside, so holding both here could deadlock.
    const Boxes boxes = getClippingBoxes();
    if (boxes.empty())
        return {};

    // invertRigid needs a matrix of rotation and translation only. If `toGlobal` shifts by 10
    // along x, a box at global x = 12 comes out at x = 2.
    Mat4d<double> fromGlobal = toGlobal;
    fromGlobal.invertRigid();
    std::vector<Yx::OrientedClippingBox> enabled;
    const Yx::AllocMain lock;
    for (const auto& box : boxes) {
        if (box->isClippingBoxEnabled())
            enabled.push_back(
                {Yx::ClippingBoxHelper::createOrientedClippingBoxMatrix(box->calcTrafoTo(nullptr)) * fromGlobal,
                 box->get(ClippingBox::Mode) == ClippingBox::KeepInside});
    }
    return enabled;
}

void ClippingBoxCollector::updateClippingBoxes(const Yx::Object* leaving)
{
    if (!m_subtreeRoot)
        return;

    // Stays empty while clipping is switched off; the switch itself is observed, so turning it on
    // builds the list again.
    Boxes boxes;
    if (Yx::theApp()->get(Yx::AppInterface::GlobalClipping))
        boxes = leaving ? getClippingBoxes() : m_subtreeRoot->collect<ClippingBox>();
    std::erase_if(boxes, [=](const auto& box) { return box == leaving || box->isLeaving(); });
    for (const auto& box : boxes) {
        for (const Yx::Token token : ObservedTokens)
            box->getAttr(token)->addObserver(this, Yx::Priority::Early);
    }

    // Held for the swap only. `boxes` was declared earlier and outlives the lock, so the old list
    // is released after readers can go on.
    const std::scoped_lock lock(m_boxLock);
    m_clippingBoxes.swap(boxes);
    // Set after the swap: whoever sees the new time gets this list or a later one.
    m_lastUpdateTime = Time::now();
}

Yx::ExecReturn ClippingBoxCollector::changedNotify(const Yx::Notification& change)
{
    const Yx::AllocMain lock;
    if (auto* box = dynamicCast<ClippingBox>(change.container))
        return onBoxChanged(*box, change);
    if (!isA<Yx::AppInterface>(change.container) && change.message != Yx::Message::ClippingBoxesChanged)
        return Observer::changedNotify(change);
    updateClippingBoxes();
    return Yx::ExecReturn::Done;
}

Yx::ExecReturn ClippingBoxCollector::onBoxChanged(ClippingBox& box, const Yx::Notification& change)
{
    if (change.message == Yx::Message::Leaving) {
        // Unobserved first; the update then drops the box before it adds observers, so it is not
        // observed again.
        for (const Yx::Token token : ObservedTokens)
            box.getAttr(token)->rmObserver(this);
        updateClippingBoxes(&box);
    } else if (switchesClipping(change.token)) {
        updateClippingBoxes();
    } else if (change.token == ClippingBox::Transformation) {
        // A move changes no membership, so the list stays and only the time tells readers to
        // compute their matrices anew.
        m_lastUpdateTime = Time::now();
    } else {
        return Observer::changedNotify(change);
    }
    return Yx::ExecReturn::Done;
}

} // namespace Yx3d
