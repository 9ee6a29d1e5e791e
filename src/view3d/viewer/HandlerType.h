#pragma once

namespace Yx3d {

/// What `Yx::EventHandler::getType` gives for the handlers of a 3D view.
namespace HandlerType {
enum Code : int {
    None = 0,
    PickPoint = 12,
    PickTrianglePoints = 13,
    SetReferencePoint = 14,
    CreateDocumentationObject = 15,
    ObjectManipulation = 16,
    Examining = 24,
    Flying = 25,
    Walking = 26,
    Zrolling = 27,
    Translating = 28,
    ExaminingAndFlying = 29,
    ObjectRolling = 32,
    ObjectRotating = 33,
    ObjectTranslating = 34,
    ObjectRotatingX = 35,
    ObjectRotatingY = 36,
    ObjectRotatingZ = 37,
    Alignment = 46,
};
} // namespace HandlerType

} // namespace Yx3d
