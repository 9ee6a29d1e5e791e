/*
 * Measures a scene: one visitor merges the boxes of the nodes that count in a common frame, the
 * other lists the nodes whose boxes are of interest.
 */
#include "view3d/scene/visitors/BoundingBoxVisitor.h"

#include "model/AllocMain.h"
#include "points/scan/PtSetObject.h"
#include "view3d/scene/_3Root.h"

namespace Yx3d {
namespace {

bool holdsModelsOrReferences(const Yx::Object* folder)
{
    const auto name = isA<Yx::Transform>(folder) ? Yx::ObjNames::token(folder->getName()) : Yx::ObjName::None;
    return name == Yx::ObjName::Models || name == Yx::ObjName::References;
}

} // namespace

BoundingBoxVisitor::BoundingBoxVisitor(const Yx::Object* root, bool visibleOnly, const Mat4d<double>& matrix,
                                       unsigned firstLevel, unsigned maxLevel)
    : PlacingVisitor(gatherTrafoOut(root) * matrix, firstLevel, maxLevel), m_visibleOnly(visibleOnly)
{}

int BoundingBoxVisitor::visit(_3Object* node)
{
    // Entered even when the node does not count, because its children may still be visited.
    enter(*node);
    if (counts(*node))
        include(place(node->getBBox()));
    return descent(*node);
}

void BoundingBoxVisitor::include(const Yx::Box& box)
{
    if (box.min.isFinite() && box.max.isFinite())
        m_box.add(box);
}

int BoundingBoxVisitor::descent(const _3Object& node) const
{
    return m_visibleOnly && !node.drawChildren() ? Visit::SkipChildren : Visit::Continue;
}

bool BoundingBoxVisitor::isValidObject(const Yx::Object* object) const
{
    const auto isOf = [object](const YxClass* type) { return object->getClassType()->isDerivedFrom(type); };
    // `isOf` dereferences the object, so the null test has to come first.
    return object && std::ranges::none_of(m_ignoredClasses, isOf);
}

const Yx::Box& BoundingBoxVisitor::getBBox()
{
    // The cube is stored, so from then on `getBBoxMaybeEmpty` returns it too, and a box added
    // later would be merged with it.
    if (m_box.isEmpty())
        m_box = {{-1, -1, -1}, {1, 1, 1}};
    return m_box;
}

int BoundingBoxCollectorVisitor::visit(_3Object* node)
{
    const Yx::AllocMain lock;
    const auto object = node->getCorrespondingYXObject();
    if (!object)
        return Visit::Continue;

    const bool partOfScan = isA<Yx::PtSetObject>(object->getParent()) && !isA<Yx::PtSetObject>(object);
    // The scan was visited before its objects, so it may already be listed. Its first object takes
    // it out, and for later ones there is nothing left to erase.
    if (partOfScan)
        std::erase(m_list, node->getParent());
    if (partOfScan || holdsModelsOrReferences(object->getParent()) || isA<_3Root>(node->getParent()))
        m_list.push_back(node);
    return Visit::Continue;
}

} // namespace Yx3d
