/*
 * Draws a line between the scene nodes of two corresponding objects and colours it by how far
 * apart their targets lie. The pair, the nodes found for it and the colouring strategy sit
 * together in one guarded value, which methods copy out, change and store back whole. Setting a
 * pair starts observing both objects. The first frame that can find their nodes keeps them for
 * later frames, and the notice that either object leaves ends the observation and removes the
 * line. The strategy needs its own init with the two objects before it can measure a distance.
 */
#include "view3d/annotation/_3ConnectionLine.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/RenderScopes.h"
#include "model/AllocMain.h"
#include "view3d/pointcloud/_3PointSet.h"
#include "view3d/scene/_3Root.h"
#include "view3d/scene/_3Transform.h"

namespace Yx3d {
namespace {

// Tries the object itself first. Only when that gives no target, and the object is a scene node,
// does it try the data-model object that the node mirrors.
SmartPtr<Yx::RegistrationTarget> targetOf(Yx::Object* object)
{
    if (auto target = Yx::RegistrationTarget::createTargetFromObject(object))
        return target;
    const auto* node = dynamicCast<_3Object>(object);
    const auto mirrored = node ? node->getCorrespondingYXObject() : nullptr;
    return mirrored ? Yx::RegistrationTarget::createTargetFromObject(mirrored) : nullptr;
}

/// From `start` up, the first node that mirrors `object`.
const _3Object* nodeOf(const Yx::Object& start, const Yx::Object* object)
{
    for (const auto* node = dynamicCast<_3Object>(&start); node; node = dynamicCast<_3Object>(node->getParent())) {
        if (node->getCorrespondingYXObject() == object)
            return node;
    }
    return nullptr;
}

/// The frame that a target's centre is given in: its scan's, or its node's parent's.
const Yx::Object* frameOf(const _3Object* node)
{
    return !node || isA<_3PointSet>(node) ? node : node->getParent();
}

} // namespace

_3ConnectionLine::_3ConnectionLine() = default;

_3ConnectionLine::~_3ConnectionLine()
{
    const Ends ends = m_ends;
    observe(ends.first, false);
    observe(ends.second, false);
}

void _3ConnectionLine::init(CreateType type, const Yx::AttrContainer* source)
{
    Base::init(type, source);
    m_ends = Ends();
}

// Registers for both attributes because an end can announce its departure in two ways, as a Remove
// action or as a Leaving message. A null object is ignored, so callers may pass an end that was
// never set.
void _3ConnectionLine::observe(Yx::Object3d* object, bool on)
{
    if (!object)
        return;
    for (Yx::Attribute* attribute : {static_cast<Yx::Attribute*>(&object->attr(Yx::Object::ActionAttr)),
                                     static_cast<Yx::Attribute*>(&object->attr(Yx::Object::MessageAttr))}) {
        if (on)
            attribute->addObserver(this, Yx::Priority::Late);
        else
            attribute->rmObserver(this);
    }
}

bool _3ConnectionLine::setConnectedObjects(SmartPtr<Yx::Object3d> first, SmartPtr<Yx::Object3d> second)
{
    if (!first || !second || first == second)
        return false;
    const Yx::AllocMain lock;
    Ends ends = m_ends;
    // The old pair is released before the new one is observed. Going from (A, B) to (B, C) in the
    // other order would strip B of the observer it has just been given.
    observe(ends.first, false);
    observe(ends.second, false);
    ends.first = std::move(first);
    ends.second = std::move(second);
    // Nodes belong to the old pair. Clearing them makes the next draw look them up again, while
    // the colouring strategy in the copy is kept.
    ends.firstNode = ends.secondNode = nullptr;
    observe(ends.first, true);
    observe(ends.second, true);
    m_ends = std::move(ends);
    return true;
}

void _3ConnectionLine::getConnectedObjects(SmartPtr<Yx::Object3d>& first, SmartPtr<Yx::Object3d>& second) const
{
    const Ends ends = m_ends;
    first = ends.first;
    second = ends.second;
}

void _3ConnectionLine::setColoringStrategy(const SmartPtr<Yx::CorrespondenceColoringStrategy>& strategy)
{
    Ends ends = m_ends;
    ends.strategy = strategy;
    m_ends = std::move(ends);
}

Yx::ExecReturn _3ConnectionLine::changedNotify(const Yx::Notification& change)
{
    const Ends ends = m_ends;
    // The check for a container matters because a line without objects has null ends, which a null
    // container would equal.
    const bool ofAnEnd = change.container && (change.container == ends.first || change.container == ends.second);
    if (!ofAnEnd || (change.action != Yx::Message::Remove && change.message != Yx::Message::Leaving))
        return Base::changedNotify(change);
    // Observers and ends are dropped before the removal, so a second notice, from the other end
    // for instance, no longer matches an end and goes to the base class.
    observe(ends.first, false);
    observe(ends.second, false);
    m_ends = Ends();
    // The node goes the way that every node goes, under the locks that its view needs.
    remove();
    return Yx::ExecReturn::Done;
}

// Fills in both nodes or returns false. On false the caller stores nothing, so the search is
// repeated at the next frame, for example until both objects have nodes in this scene.
bool _3ConnectionLine::findNodes(Ends& ends) const
{
    const _3Root* root = find3Root();
    if (!root)
        return false;
    const Yx::AllocMain lock;
    const auto nodeFor = [&](const Yx::Object* object) -> SmartPtr<_3Object> {
        _3Object* counterpart = root->lookupMatchToObject(object);
        // A transform with exactly one child only places that child, so the child is taken as the
        // end of the line. With no child or several, the transform itself is.
        if (isA<_3Transform>(counterpart) && counterpart->getNumChildren() == 1)
            return dynamicCast<_3Object>(counterpart->getChild(0));
        return counterpart;
    };
    ends.firstNode = nodeFor(ends.first);
    ends.secondNode = nodeFor(ends.second);
    return ends.firstNode && ends.secondNode;
}

int _3ConnectionLine::draw3d(Draw3dInfo& info)
{
    Ends ends = m_ends;
    iRender3D* renderer = info.getRenderer3D();
    if (!renderer || !ends.first || !ends.second)
        return Visit::Continue;
    if (!ends.firstNode || !ends.secondNode) {
        if (!findNodes(ends))
            return Visit::Continue;
        // The pair may have been replaced during the search. The value is read afresh and takes
        // the nodes only if it still holds the same two objects; a strategy set meanwhile survives
        // too.
        Ends kept = m_ends;
        if (kept.first == ends.first && kept.second == ends.second) {
            kept.firstNode = ends.firstNode;
            kept.secondNode = ends.secondNode;
            m_ends = std::move(kept);
        }
    }
    if (!ends.firstNode->isVisible(info) || !ends.secondNode->isVisible(info))
        return Visit::Continue;

    // Each end is the origin of its node, expressed in the frame of this line's parent.
    const Vec3f first(ends.firstNode->calcTrafoTo(getParent()).getTranslation());
    const Vec3f second(ends.secondNode->calcTrafoTo(getParent()).getTranslation());
    const Vec3f color =
        ends.strategy ? ends.strategy->getCorrespondenceColor(*ends.firstNode, *ends.secondNode) : Vec3f(0, 0, 0);
    m_lastColor = color;
    const ScopedLighting unlit(*renderer, false);
    renderer->loadMatrix(info.getMatrixStack().top());
    const Vec3f vertices[]{first, second};
    renderer->drawLines(vertices, color);
    return Visit::Continue;
}

void CorrespondenceTargetsColoringStrategy::init(Yx::Object* first, Yx::Object* second)
{
    m_first = targetOf(first);
    m_second = targetOf(second);
}

double CorrespondenceTargetsColoringStrategy::getCorrespondenceDistance(const Yx::Object& first,
                                                                        const Yx::Object& second) const
{
    // Twice the limit lies outside the valid range: with a limit of 0.05 the result is 0.1.
    const double invalid = 2 * getMaxValidDist();
    if (!m_first || !m_second)
        return invalid;
    const Yx::Object* frameA = frameOf(nodeOf(first, m_first->getObject()));
    const Yx::Object* frameB = frameOf(nodeOf(second, m_second->getObject()));
    if (!frameA || !frameB)
        return invalid;
    // The copy is moved from the first frame into the second, where the two can be compared. The
    // stored target must stay as it is, since the next call starts from it again.
    const auto moved = m_first->copy();
    moved->transform(frameA->calcTrafoTo(frameB));
    return moved->distanceTo(*m_second);
}

} // namespace Yx3d
