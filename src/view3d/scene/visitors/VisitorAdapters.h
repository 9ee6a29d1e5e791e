#pragma once

#include "view3d/scene/_3Object.h"

namespace Yx3d {

/// Lets the nodes of a class, and of those derived from it, stand for the object that they correspond to even while
/// they count as part of the model's own tree, as a scan's panorama stands for its scan. The folder of such a class
/// registers it while the library loads; from then on the list is only read.
void registerCorrespondingObjectStandIn(const YxClass* nodeClass);

/// Lets a visitor of data-model objects walk the nodes of a scene, on its own levels.
class ObjectVisitorAdapter : public _3ObjectVisitor {
public:
    explicit ObjectVisitorAdapter(Yx::ObjectVisitor& inner);

    int visit(_3Object* node) override;
    int visitDone(_3Object* node) override;

private:
    Yx::ObjectVisitor& m_inner;
};

/// Shows a visitor the data-model objects that the nodes of a scene stand for. For that visitor only such objects
/// count as levels, and as in every walk it sees those from its first level on.
/// Walk::PreAndDone, under the scene lock.
class CorrespondingObjectVisitorAdapter : public _3ObjectVisitor {
public:
    /// `walk` says when `inner` is called.
    CorrespondingObjectVisitorAdapter(Yx::ObjectVisitor& inner, Walk walk, bool onlyVisible, bool includeSystemNodes,
                                      unsigned firstLevel = 0, unsigned maxLevel = AllLevels);

    int visit(_3Object* node) override;
    int visitDone(_3Object* node) override;

private:
    struct Open {
        const _3Object* node;
        SmartPtr<Yx::Object> object;
    };

    int forward(int (Yx::ObjectVisitor::*operation)(Yx::Object*), Yx::Object* object);

    Yx::ObjectVisitor& m_inner;
    Walk m_walk;
    bool m_onlyVisible, m_includeSystemNodes;
    std::vector<Open> m_forwardStack;
};

} // namespace Yx3d
