#pragma once

#include "view3d/interaction/PickPointHandler.h"

namespace Yx3d {

class DepthBufferSelector;

/// Puts the origin of the view's default grid at the picked point.
class SetPosDefaultGridBehaviour : public PickPointBehaviour {
public:
    using PickPointBehaviour::PickPointBehaviour;
    String prompt() const override;

protected:
    void processPoint(const Vec3f& point) override;
};

/// Each press on a drawn point makes a reference point there, in the model's "Models" folder, and asks for its
/// dialog. Escape ends it.
class SetReferencePointBehaviour : public ManipulatingHandlerBehaviour {
public:
    explicit SetReferencePointBehaviour(ManipulatingHandler& handler);
    ~SetReferencePointBehaviour() override;

    void setOglViewer(OglViewer* viewer) override;
    bool processKeyUp(unsigned key) override;
    void processLButtonDown(unsigned flags, Vec2i point) override;
    void processLButtonMove(unsigned, Vec2i&, Vec2i) override {}
    String prompt() const override;
    Yx::CursorShape getCursorShapeUp() const override { return Yx::CursorId::Cross; }
    Yx::CursorShape getCursorShapeDown() const override { return getCursorShapeUp(); }

private:
    ManipulatingHandler& m_handler;
    SmartPtr<DepthBufferSelector> m_depthSelector;
};

/// Places reference points until Escape. Mark it temporary before it is installed.
class SetReferencePointHandler : public ManipulatingHandler {
    KW_CLASS(SetReferencePointHandler, ManipulatingHandler)
public:
    SetReferencePointHandler();
};

} // namespace Yx3d
