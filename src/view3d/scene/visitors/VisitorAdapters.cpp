/*
 * Translates a walk over scene nodes into calls on a visitor of model objects. One adapter passes
 * nodes straight through and copies its level across; the other resolves each node to a model
 * object and keeps the open ones on a stack, whose depth is the level the inner visitor sees.
 * Nodes that resolve to nothing leave the stack alone, so their children appear at the level of
 * the nearest open object.
 */
#include "view3d/scene/visitors/VisitorAdapters.h"

#include "model/AllocMain.h"

#include <algorithm>
#include <vector>

namespace Yx3d {
namespace {

std::vector<const YxClass*>& correspondingObjectStandIns()
{
    // Built on the first call, so a registration made while libraries load finds it ready whatever
    // the order of static initialisation.
    static std::vector<const YxClass*> classes;
    return classes;
}

bool standsForCorrespondingObject(const _3Object& node)
{
    return std::ranges::any_of(correspondingObjectStandIns(),
                               [&](const YxClass* type) { return node.getClassType()->isDerivedFrom(type); });
}

/// Null unless the node stands for something in the model's own tree.
SmartPtr<Yx::Object> modelObjectOf(_3Object& node)
{
    SmartPtr<Yx::Object> object = node.isInMainTree() ? &node : node.getCorrespondingYXObject().get();
    // A node in the main tree normally stands for itself; a registered class is swapped for its
    // counterpart, which may be null and then ends in the test below.
    if (object == &node && standsForCorrespondingObject(node))
        object = node.getCorrespondingYXObject();
    if (!object || (isA<_3Object>(object) && node.isIn3Tree()) || !object->isPartOfMainTree())
        return nullptr;
    return object;
}

} // namespace

void registerCorrespondingObjectStandIn(const YxClass* nodeClass)
{
    correspondingObjectStandIns().push_back(nodeClass);
}

ObjectVisitorAdapter::ObjectVisitorAdapter(Yx::ObjectVisitor& inner)
    : GeneralVisitor(inner.firstLevel, inner.maxLevel), m_inner(inner)
{
    currentLevel = inner.currentLevel;
}

int ObjectVisitorAdapter::visit(_3Object* node)
{
    m_inner.currentLevel = currentLevel;
    return m_inner.visit(node);
}

int ObjectVisitorAdapter::visitDone(_3Object* node)
{
    m_inner.currentLevel = currentLevel;
    return m_inner.visitDone(node);
}

CorrespondingObjectVisitorAdapter::CorrespondingObjectVisitorAdapter(Yx::ObjectVisitor& inner, Walk walk,
                                                                     bool onlyVisible, bool includeSystemNodes,
                                                                     unsigned firstLevel, unsigned maxLevel)
    : GeneralVisitor(firstLevel, maxLevel), m_inner(inner), m_walk(walk), m_onlyVisible(onlyVisible),
      m_includeSystemNodes(includeSystemNodes)
{}

int CorrespondingObjectVisitorAdapter::visit(_3Object* node)
{
    const Yx::AllocMain lock;
    // A hidden node is not reported itself, but its children may still be drawn and are then
    // walked.
    if (m_onlyVisible && !node->getVisibleFlg())
        return node->drawChildren() ? Visit::Continue : Visit::SkipChildren;
    if (!m_includeSystemNodes && node->getSystemFlg())
        return Visit::SkipChildren;
    const auto object = modelObjectOf(*node);
    if (!object)
        return Visit::Continue;

    // Forwarded before the push, so the depth counts only open ancestors: the outermost object is
    // at level 0. With a maxLevel of 0 the depth after the push is 1, and the children are
    // skipped.
    const int result = m_walk == Walk::PostOrder ? Visit::Continue : forward(&Yx::ObjectVisitor::visit, object);
    m_forwardStack.push_back({node, object});
    return m_forwardStack.size() > m_inner.maxLevel ? result | Visit::SkipChildren : result;
}

int CorrespondingObjectVisitorAdapter::visitDone(_3Object* node)
{
    if (m_forwardStack.empty())
        return Visit::SkipChildren;
    // A node that visit did not push gets here too and must not pop the entry of an ancestor.
    if (m_forwardStack.back().node != node)
        return Visit::Continue;

    // Copied because the pop destroys the entry; popping first restores the depth, and so the
    // level, that visit used for this object.
    const auto object = m_forwardStack.back().object;
    m_forwardStack.pop_back();
    if (m_walk == Walk::PreOrder)
        return Visit::Continue;
    return forward(m_walk == Walk::PreAndDone ? &Yx::ObjectVisitor::visitDone : &Yx::ObjectVisitor::visit, object);
}

int CorrespondingObjectVisitorAdapter::forward(int (Yx::ObjectVisitor::*operation)(Yx::Object*), Yx::Object* object)
{
    if (m_forwardStack.size() < m_inner.firstLevel)
        return Visit::Continue;

    m_inner.currentLevel = unsigned(m_forwardStack.size());
    const int result = (m_inner.*operation)(object);
    if (result & Visit::Stop)
        m_forwardStack.clear();
    return result;
}

} // namespace Yx3d
