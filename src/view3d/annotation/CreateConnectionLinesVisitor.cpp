/*
 * Adds lines between objects that correspond and between those set apart by an
 * anti-correspondence. For each object of the walk, visit() gathers both kinds of partners and
 * passes them on to be drawn under one parent node. The set of objects already handled is shared
 * by both kinds and keeps a pair from being joined twice.
 */
#include "view3d/annotation/CreateConnectionLinesVisitor.h"

#include "model/Correspondence.h"
#include "model/Shapes.h"
#include "view3d/annotation/_3ConnectionLine.h"

namespace Yx3d {

CreateConnectionLinesVisitor::CreateConnectionLinesVisitor(_3Object* parentNode)
    : m_parentNode(parentNode), m_antiColoring(make<Yx::CTAntiColoringStrategy>())
{}

CreateConnectionLinesVisitor::~CreateConnectionLinesVisitor() = default;

int CreateConnectionLinesVisitor::visit(Yx::Object* object)
{
    const auto* container = dynamicCast<Yx::Container>(object);
    // Returning here leaves out the object and everything below it.
    if (!object || isA<Yx::Line>(object) || (container && container->getType() == Yx::Container::Auxiliary))
        return Visit::SkipChildren;

    using Type = Yx::CorrespondenceType;
    const Yx::CorrespondenceObjectInterface correspondences(*object);
    const Yx::ObjectList same = correspondences.extractCorrespondingObjects({Type::Found, Type::Forced});
    const Yx::ObjectList different = correspondences.extractAntiCorrespondences();
    // If A and B name each other, A enters the set and draws the line; B then finds A there and
    // skips it. An object without partners stays out, so a later one that names it still gets its
    // line.
    if (!same.empty() || !different.empty())
        m_connectedObjects.insert(object);
    createCorrConnections(*object, same);
    createAntiCorrConnections(*object, different);
    return Visit::Continue;
}

void CreateConnectionLinesVisitor::createCorrConnections(Yx::Object& object, const Yx::ObjectList& targets)
{
    for (const auto& target : targets) {
        if (m_connectedObjects.contains(target))
            continue;
        // Each of these lines needs its own strategy, since init() ties it to one pair; the other
        // kind shares m_antiColoring.
        const auto coloring = make<CorrespondenceTargetsColoringStrategy>();
        coloring->init(&object, target);
        addConnectionLine(dynamicCast<Yx::Object3d>(&object), dynamicCast<Yx::Object3d>(target), m_parentNode,
                          coloring);
    }
}

void CreateConnectionLinesVisitor::createAntiCorrConnections(Yx::Object& object, const Yx::ObjectList& targets)
{
    for (const auto& target : targets) {
        if (!m_connectedObjects.contains(target))
            addConnectionLine(dynamicCast<Yx::Object3d>(&object), dynamicCast<Yx::Object3d>(target), m_parentNode,
                              m_antiColoring);
    }
}

void CreateConnectionLinesVisitor::addConnectionLine(Yx::Object3d* first, Yx::Object3d* second, _3Object* parent,
                                                     const SmartPtr<Yx::CorrespondenceColoringStrategy>& coloring)
{
    const auto line = make<_3ConnectionLine>();
    line->setLayer(Yx::NoLayer);
    line->setColoringStrategy(coloring);
    // A line whose pair is not accepted, or that has no parent to go to, is dropped.
    if (parent && line->setConnectedObjects(first, second))
        parent->addChild(line);
}

} // namespace Yx3d
