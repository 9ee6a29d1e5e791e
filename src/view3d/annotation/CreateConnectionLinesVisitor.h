#pragma once

#include "view3d/scene/_3Object.h"

#include <set>

namespace Yx {
class CorrespondenceColoringStrategy;
class Object3d;
} // namespace Yx

namespace Yx3d {

/// Adds a line for each pair of data-model objects that are known to be the same thing, or known not to be.
/// Under the scene lock.
class CreateConnectionLinesVisitor : public Yx::ObjectVisitor {
public:
    explicit CreateConnectionLinesVisitor(_3Object* parentNode);
    ~CreateConnectionLinesVisitor() override;

    int visit(Yx::Object* object) override;

protected:
    void createCorrConnections(Yx::Object& object, const Yx::ObjectList& targets);
    void createAntiCorrConnections(Yx::Object& object, const Yx::ObjectList& targets);
    virtual void addConnectionLine(Yx::Object3d* first, Yx::Object3d* second, _3Object* parent,
                                   const SmartPtr<Yx::CorrespondenceColoringStrategy>& coloring);

private:
    _3Object* m_parentNode;
    std::set<const Yx::Object*> m_connectedObjects;
    SmartPtr<Yx::CorrespondenceColoringStrategy> m_antiColoring;
};

} // namespace Yx3d
