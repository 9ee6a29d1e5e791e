// The modes in which a drag in the view moves or turns the selected object.

#include "Commands.h"

#include "view3d/interaction/ObjectManipulationHandler.h"

namespace Host {

using namespace Yx3d;

namespace {

template <class Handler>
ViewCommand objectMode(const char* id, const char* title)
{
    const auto isOn = [](ModelView& view) {
        const auto handler = view.getNavigationHandler();
        return handler && handler->getClassType() == Handler::Class();
    };
    const auto toggle = [=](ModelView& view) {
        // Each mode's switch ends it, and another's takes its place.
        if (isOn(view))
            ManipulatingHandler::endObjectMode(view);
        else
            ManipulatingHandler::startObjectMode(view, make<Handler>());
    };
    return {id, title, toggle, isOn, [](ModelView& view) { return Base3dHandler::isFreeViewer(&view); }};
}

ViewCommand commands[] = {
    objectMode<ObjectTranslatingHandler>("View3d:ObjectTranslating", "Move Object"),
    objectMode<ObjectRotatingHandler>("View3d:ObjectRotating", "Turn Object"),
    objectMode<ObjectRollingHandler>("View3d:ObjectRolling", "Roll Object"),
    objectMode<ObjectRotatingXHandler>("View3d:ObjectRotatingX", "Turn Object about X"),
    objectMode<ObjectRotatingYHandler>("View3d:ObjectRotatingY", "Turn Object about Y"),
    objectMode<ObjectRotatingZHandler>("View3d:ObjectRotatingZ", "Turn Object about Z"),
};

} // namespace
} // namespace Host
