#pragma once

#include "VRML/VRMLNode.h"
#include "model/AttrContainer.h"
#include "view3d/Yx3d.h"

#include <set>

namespace Yx3d {

class VRMLNode;
class VRMLShape;

/// The walk over a parsed VRML tree that has each node translate itself, after its parent and before its children.
/// It reports progress, drops the objects of shapes that show nothing of the file and notes whether any node failed.
class _3FromVRMLVisitor : public Yx::FieldVisitor {
public:
    using FieldVisitor::FieldVisitor;

    int visit(Yx::AttrContainer* node) override;
    int visitDone(Yx::AttrContainer* node) override;

    /// Percent for each visited node.
    void setProgressFact(double factor) { m_progressFact = factor; }
    bool translationError() const { return !m_losses.empty(); }
    /// A node that could not be shown, as the file gives it, and why.
    struct Loss {
        String type;
        int line;
        VRMLFailure why;
    };
    /// Of each node once, in the order of the walk.
    const std::vector<Loss>& losses() const { return m_losses; }
    /// Faces of the face sets that gave no triangles.
    int facesLeftOut() const { return m_facesLeftOut; }

    /// A walk this deep may be one without end.
    static constexpr int SuspiciousDepth = 1024;

private:
    std::vector<VRMLNode*> m_parents;
    double m_progressFact = 0;
    int m_lastProgress = 0;
    int m_visitCount = 0;
    std::vector<Loss> m_losses;
    std::set<const VRMLNode*> m_lost;
    int m_facesLeftOut = 0;
};

/// Whether a translated Shape's object shows nothing that the file holds: a mesh whose set made no geometry, or a
/// primitive whose size was refused.
bool showsNothingOfItsFile(const VRMLShape& shape);

} // namespace Yx3d
