// The host's commands that choose the tools for scan points and the way a new selection meets the current one.

#include "Commands.h"

#include "model/AppInterface.h"
#include "view3d/selection/SelectBrush3dHandler.h"
#include "view3d/selection/SelectPoly3dHandler.h"
#include "view3d/selection/SelectPoly3dHandlerNew.h"

namespace Host {

using namespace Yx3d;

namespace {

// Asks for the view's handler at each call, so the answer turns false once a handler of another
// kind takes the tool's place.
template <class Tool>
bool isInstalled(ModelView& view)
{
    return isA<Tool>(view.getEventHandler().get());
}

bool isMainView(ModelView& view)
{
    return view.getViewerRole() == Yx::ViewerRole::Main;
}

// The mode belongs to the application, so the action ignores its view and a choice made in one
// view holds for all. The mode is captured by value because the action outlives this call.
ViewCommand::Action choose(Yx::SelectionMode mode)
{
    return [mode](ModelView&) { Yx::theApp()->setCurrentSelectionMode(mode); };
}

// Reads the application's mode at each call: while it is Add, the query made for Add gives true
// and the other three false.
ViewCommand::Query isChosen(Yx::SelectionMode mode)
{
    return [mode](ModelView&) { return Yx::theApp()->getCurrentSelectionMode() == mode; };
}

// SelectPoly3dHandler serves the deleting entry and SelectPoly3dHandlerNew the selecting one. The
// tools are tied to the main view; the modes carry no such condition.
ViewCommand commands[] = {
    {"Points:SelectBrush", "Select with Brush", installing<SelectBrush3dHandler>(HandlerType::Flying),
     isInstalled<SelectBrush3dHandler>, isMainView},
    {"Points:SelectPolygon", "Select with Polygon", installing<SelectPoly3dHandlerNew>(HandlerType::Flying),
     isInstalled<SelectPoly3dHandlerNew>, isMainView},
    {"Points:DeletePolygon", "Delete in Polygon", installing<SelectPoly3dHandler>(HandlerType::Flying),
     isInstalled<SelectPoly3dHandler>, isMainView},
    {"Points:SelectionMode#New", "Selection Mode: New", choose(Yx::SelectionMode::New),
     isChosen(Yx::SelectionMode::New)},
    {"Points:SelectionMode#Add", "Selection Mode: Add", choose(Yx::SelectionMode::Add),
     isChosen(Yx::SelectionMode::Add)},
    {"Points:SelectionMode#Remove", "Selection Mode: Remove", choose(Yx::SelectionMode::Remove),
     isChosen(Yx::SelectionMode::Remove)},
    {"Points:SelectionMode#Intersect", "Selection Mode: Intersect", choose(Yx::SelectionMode::Intersect),
     isChosen(Yx::SelectionMode::Intersect)},
};

} // namespace
} // namespace Host
