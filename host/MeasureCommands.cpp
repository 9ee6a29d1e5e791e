#include "Commands.h"

#include "view3d/interaction/MeasureObject3dHandler.h"
#include "view3d/viewer/OglViewer.h"

namespace Host {

using namespace Yx3d;

namespace {

/// The measuring tool of the view, of that kind; null for any other handler.
MeasureObject3dHandler* measuringOf(const ModelView& view, bool betweenObjects)
{
    auto* handler = dynamicCast<MeasureObject3dHandler>(view.getEventHandler().get());
    return handler && handler->isObjectMeasuring() == betweenObjects ? handler : nullptr;
}

/// The same command again ends the tool.
void toggleMeasuring(ModelView& view, bool betweenObjects)
{
    if (measuringOf(view, betweenObjects))
        return view.endTemporaryHandler();
    view.makeActive();
    installTemporary<MeasureObject3dHandler>(view, MeasureObject3dHandler::TypeCode, &view, betweenObjects);
}

ViewCommand commands[] = {
    {"View3d:Measure", "Measure", [](ModelView& view) { toggleMeasuring(view, false); },
     [](ModelView& view) { return measuringOf(view, false) != nullptr; }},
    {"View3d:MeasureObjects", "Measure between Objects", [](ModelView& view) { toggleMeasuring(view, true); },
     [](ModelView& view) { return measuringOf(view, true) != nullptr; }},
};

} // namespace
} // namespace Host
