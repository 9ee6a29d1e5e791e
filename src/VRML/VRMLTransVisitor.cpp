/*
 * Drives the translation from two callbacks of the walk. visit() passes each node the one recorded
 * a level above it, then collects failures, left-out faces and progress. visitDone() runs once a
 * shape's children have had their turn, and may take the shape's object out of the scene again.
 */
#include "VRML/VRMLTransVisitor.h"

#include "VRML/VRMLGeometries.h"
#include "VRML/VRMLShapes.h"
#include "base/Log.h"
#include "model/AppInterface.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3GeoContainer.h"
#include "view3d/scene/_3Geometry.h"

namespace Yx3d {

int _3FromVRMLVisitor::visit(Yx::AttrContainer* container)
{
    auto* node = dynamicCast<VRMLNode>(container);
    if (!node)
        return SkipFields;
    const auto depth = static_cast<size_t>(getDepth());
    if (depth == SuspiciousDepth && isLogOn(LogLevel::Info))
        log(LogLevel::Info, "_3FromVRMLVisitor::visit: Potential endless loop in VRML input file");
    // One slot for each level: siblings overwrite it, and deeper slots left from an earlier branch
    // are not read, since depth d looks only at d - 1.
    if (m_parents.size() <= depth)
        m_parents.resize(depth + 1, nullptr);
    m_parents[depth] = node;
    VRMLNode* parent = depth > 0 ? m_parents[depth - 1] : nullptr;
    // insert() runs only on failure, and its result keeps a node reached twice from being listed
    // twice.
    if (node->translateAndConnectTo(parent) == Result::TranslationFailed && m_lost.insert(node).second)
        m_losses.push_back({node->getTypeName(), node->getLine(), node->getFailure()});
    if (auto* faces = dynamicCast<VRMLIndexedFaceSet>(node))
        m_facesLeftOut += faces->takeFacesLeftOut();

    ++m_visitCount;
    // With a factor of 0.5, visits 1, 2 and 3 round to 1, 1 and 2, so the second reports nothing.
    if (const int percent = static_cast<int>(std::lround(m_visitCount * m_progressFact)); percent > m_lastProgress) {
        Yx::ProgressBar::progress(percent);
        m_lastProgress = percent;
    }
    return Continue;
}

int _3FromVRMLVisitor::visitDone(Yx::AttrContainer* container)
{
    const auto* shape = dynamicCast<VRMLShape>(container);
    auto* object = shape ? dynamicCast<_3Object>(shape->get3Node()) : nullptr;
    if (!object || !showsNothingOfItsFile(*shape))
        return Continue;
    if (const SmartPtr<Yx::Object> parent = object->getParent())
        parent->rmChild(object);
    return Continue;
}

bool showsNothingOfItsFile(const VRMLShape& shape)
{
    if (shape.refusedItsPrimitive())
        return true;
    const auto* mesh = dynamicCast<_3Mesh>(shape.get3Node());
    const auto* data = mesh ? dynamicCast<_3GeoContainer>(mesh->data()) : nullptr;
    const _3Geometry* geometry = data ? data->getGeometry() : nullptr;
    // Without such mesh data the answer is false, and the object stays.
    return data && (!geometry || !geometry->getIndexBuffer());
}

} // namespace Yx3d
