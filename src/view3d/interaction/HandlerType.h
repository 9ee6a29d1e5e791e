#pragma once

namespace Yx3d {

/// What `Yx::EventHandler::getType` gives for the handlers of a 3D view.
namespace HandlerType {
enum Code : int {
    None = 0,
    PickPoint = 12,
    SetReferencePoint = 14,
    Examining = 24,
    Flying = 25,
    Walking = 26,
    Zrolling = 27,
    Translating = 28,
    ExaminingAndFlying = 29,
};
} // namespace HandlerType

} // namespace Yx3d
