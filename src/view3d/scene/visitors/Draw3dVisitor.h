#pragma once

#include "view3d/scene/_3Object.h"

// The walks of a frame, on the render thread. A node may bind any program, array buffer and vertex array: the
// caller's are bound again after it.

namespace Yx3d {

/// Lets each new node set up its GL resources. Walk::PreOrder.
class Init3dVisitor : public _3ObjectVisitor {
public:
    explicit Init3dVisitor(OglViewer& viewer) : m_viewer(viewer) {}

    int visit(_3Object* node) override;

private:
    OglViewer& m_viewer;
};

/// Calls `draw3dPrepare`. Walk::PreOrder.
class PreDraw3dVisitor : public _3ObjectVisitor {
public:
    explicit PreDraw3dVisitor(Draw3dInfo& info) : m_info(info) {}

    int visit(_3Object* node) override;
    int visitDone(_3Object*) override { return Visit::SkipChildren; }

private:
    Draw3dInfo& m_info;
};

/// Calls `draw3d` and `draw3dDone`. Walk::PreAndDone.
class Draw3dVisitor : public _3ObjectVisitor {
public:
    explicit Draw3dVisitor(Draw3dInfo& info) : m_info(info) {}

    int visit(_3Object* node) override;
    int visitDone(_3Object* node) override;

private:
    Draw3dInfo& m_info;
};

} // namespace Yx3d
