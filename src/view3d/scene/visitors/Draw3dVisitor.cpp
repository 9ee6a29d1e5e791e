/*
 * Passes the nodes of a walk on to their own set-up, preparation and drawing steps.
 */
#include "view3d/scene/visitors/Draw3dVisitor.h"

#include "gl/ScopedState.h"

namespace Yx3d {

int Init3dVisitor::visit(_3Object* node)
{
    // The test lets the visitor run again over the same tree and set up only the nodes that are
    // new.
    if (node && !node->isInit3d()) {
        const Tgx::SavedBindings bindings;
        node->init3d(m_viewer);
    }
    return Visit::Continue;
}

int PreDraw3dVisitor::visit(_3Object* node)
{
    const Tgx::SavedBindings bindings;
    return node->draw3dPrepare(m_info);
}

int Draw3dVisitor::visit(_3Object* node)
{
    const Tgx::SavedBindings bindings;
    return node->draw3d(m_info);
}

int Draw3dVisitor::visitDone(_3Object* node)
{
    const Tgx::SavedBindings bindings;
    return node->draw3dDone(m_info);
}

} // namespace Yx3d
