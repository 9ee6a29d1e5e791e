#pragma once

#include "view3d/interaction/ManipulatingHandler.h"
#include "view3d/interaction/PickOneClickPlaneBehaviour.h"

#include <memory>
#include <utility>
#include <vector>

namespace Yx3d {

/// Keeps the planes it is handed, in the view's coordinates: a normal and a point of each.
struct RecordingPlane : PickOneClickPlaneBehaviour {
    using PickOneClickPlaneBehaviour::PickOneClickPlaneBehaviour;
    void processPlane(Vec3f& normal, Vec3f& point, SmartPtr<_3TriangleAlign>) override
    {
        planes.emplace_back(normal, point);
    }
    std::vector<std::pair<Vec3f, Vec3f>> planes;
};

/// A tool that picks a plane with one click of the left button and keeps it.
struct OneClickHandler : ManipulatingHandler {
    OneClickHandler() : ManipulatingHandler(HandlerType::PickPoint)
    {
        auto recording = std::make_shared<RecordingPlane>(*this);
        behaviour = recording.get();
        setLeftMouseButtonBehaviour(std::move(recording));
    }
    RecordingPlane* behaviour;
};

} // namespace Yx3d
