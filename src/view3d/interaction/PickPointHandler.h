#pragma once

#include "view3d/interaction/ManipulatingHandler.h"

namespace Yx3d {

/// Waits for a click on a surface, hands that point to its subclass and ends. Escape ends it too.
class PickPointBehaviour : public ManipulatingHandlerBehaviour {
public:
    explicit PickPointBehaviour(ManipulatingHandler& handler) : m_handler(&handler) {}
    /// The handler goes first, and tells its behaviour.
    void detachHandler() { m_handler = nullptr; }

    bool processKeyUp(unsigned key) override;
    void processLButtonDown(unsigned flags, Vec2i point) override;
    void processLButtonMove(unsigned, Vec2i&, Vec2i) override {}
    Yx::CursorShape getCursorShapeUp() const override { return Yx::CursorId::SetRotationPoint; }
    Yx::CursorShape getCursorShapeDown() const override { return getCursorShapeUp(); }

protected:
    /// In the scene's coordinates, that is the view's.
    virtual void processPoint(const Vec3f& point) = 0;
    /// Makes the mode end at the end of the event at hand.
    void requestDeletion() const;
    /// A press where nothing is drawn takes nothing, and says why, which may be a clipping box, before the prompt.
    void tellNothingThere() const;

private:
    ManipulatingHandler* m_handler;
};

/// Makes the point the centre of orbits. Where the handler chooses that by itself, it turns the camera to the point.
class SetRotationPtBehaviour : public PickPointBehaviour {
public:
    using PickPointBehaviour::PickPointBehaviour;
    String prompt() const override;

protected:
    void processPoint(const Vec3f& point) override;
};

/// Flies to the point.
class SetCameraPosToPtBehaviour : public PickPointBehaviour {
public:
    using PickPointBehaviour::PickPointBehaviour;
    String prompt() const override;

protected:
    void processPoint(const Vec3f& point) override;
};

/// Serves one pick. Mark it temporary before it is installed, so that the view has a handler to return to.
class PickPointHandler : public ManipulatingHandler {
    KW_CLASS(PickPointHandler, ManipulatingHandler)
public:
    enum PickPtHandlerBehaviour : int {
        SetRotationPt = 0,
        SetPosDefaultGrid = 1,
        SetCameraPosToPt = 2,
        // One click on a surface, whose plane is then
        AlignCamToPlaneOneClick = 3,     ///< looked at along its normal;
        AttachGridToSurfaceOneClick = 4, ///< given the default grid;
        CreateClippingBoxOneClick = 5,   ///< given a clipping box;
        LevelViewObjectOneClick = 6,     ///< made level, by turning the view's object.
    };

    /// Any other value gives a handler without a mode.
    explicit PickPointHandler(PickPtHandlerBehaviour purpose = SetRotationPt);
    ~PickPointHandler() override;
    /// True when the pick goes on.
    bool OnKillFocus() override;
};

} // namespace Yx3d
