#pragma once

#include "base/Namespaces.h"

namespace Kw_1_1 {

/// Bits of what a visitor or a draw hook returns.
namespace Visit {
enum : int { Continue = 0, SkipChildren = 1, Stop = 2 };
}

/// When a walk calls its visitor.
enum class Walk {
    PostOrder = 0,  ///< `visit` after the children.
    PreOrder = 1,   ///< `visit` before the children.
    PreAndDone = 2, ///< `visit` before the children and `visitDone` after them, also when they were skipped.
};

inline constexpr unsigned AllLevels = 0xFFFFFFFF;

/// Visits the nodes of a tree from `firstLevel` to `maxLevel`; the start node has level 0.
template <class Node>
class GeneralVisitor {
public:
    explicit GeneralVisitor(unsigned firstLevel = 0, unsigned maxLevel = AllLevels)
        : firstLevel(firstLevel), maxLevel(maxLevel)
    {}
    virtual ~GeneralVisitor() = default;

    virtual int visit(Node node) = 0;
    virtual int visitDone(Node) { return Visit::Continue; }

    unsigned firstLevel;
    unsigned maxLevel;
    unsigned currentLevel = 0; ///< Kept by the walk.
};

} // namespace Kw_1_1
