/*
 * Gives mouse cursors fixed numbers and wraps one in a small value type that compares by number. A
 * Surface keeps the bare CursorId in an atomic and builds a CursorShape from it when asked.
 */
#pragma once

#include "base/Namespaces.h"

namespace Yx {

// Each value is written out, so a new entry leaves the other numbers as they are.
enum class CursorId : unsigned {
    Measure = 4102,
    SelectLine = 8198,
    SelectRegion = 8201,
    SelectRect = 8202,
    SelectCircle = 8204,
    Sticker = 12833,
    Pointer3d = 16386,
    Run3d = 16388,
    SetRotationPoint = 16431,
    SelectRegion3d = 16471,
    CameraFly = 16548,
    CameraExamine = 16549,
    CameraTranslate = 16550,
    CameraRoll = 16553,
    ObjectTranslate = 16554,
    ObjectExamine = 16555,
    ObjectRoll = 16556,
    Document = 16576,
    PickFirstPoint = 16591,
    PickSecondPoint = 16592,
    PickThirdPoint = 16593,
    Walk = 16594,
    SelectBrush = 16595,
    ScaleProportional = 16596,
    IntersectionPoint = 16608,
    SelectCircleOrSphere = 16659,
    Arrow = 32512,
    Wait = 32514,
    Cross = 32515,
    NotAllowed = 32648,
};

/// Names a mouse cursor. The host chooses the picture.
class CursorShape {
public:
    // Not explicit: Surface::getCursor returns a plain CursorId and relies on this conversion.
    constexpr CursorShape(CursorId id = CursorId::Arrow) : m_id(id) {}

    constexpr CursorId getId() const { return m_id; }
    constexpr bool operator==(const CursorShape&) const = default;

private:
    CursorId m_id;
};

} // namespace Yx
