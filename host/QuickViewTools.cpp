// The commands that put the quick view's tools into a view, and choose what identification fits.

#include "Commands.h"
#include "model/AppInterface.h"
#include "model/Command.h"
#include "model/Models.h"
#include "model/Shapes.h"
#include "view3d/quickview/_3QuickviewIdentifyHandlers.h"

namespace Host {
namespace {

using namespace Yx3d;

using Accepts = std::function<bool(const Yx::BaseViewer*, const Yx::StateContext&)>;

/// The viewer that a tool goes into: the one that the user turned to last, if it takes the tool, else the last of
/// those that do; the one with the input only where the user has turned to none. The input does not tell: the main
/// window in front takes it back after each command, so a choice in its Quick View menu would send the next tool
/// into the main view, though the user was working in the quick view.
SmartPtr<Yx::BaseViewer> targetViewer(const Yx::StateContext& context, const Accepts& accepts)
{
    const auto takes = [&](const Yx::BaseViewer* viewer) { return accepts(viewer, context); };
    if (const auto used = lastUsedViewer([](const Yx::BaseViewer*) { return true; }); takes(used.get()))
        return used;
    if (const auto used = lastUsedViewer(takes))
        return used;
    return context.getInputViewer() ? context.getInputViewer() : Yx::BaseViewer::getActiveViewer();
}

/// Installs a tool, made afresh each time, in the target viewer when that viewer takes it. The tool gives the viewer
/// back to its regular handler when it ends; meanwhile its entry is marked.
class ToolCommand : public Yx::Command {
public:
    using Make = std::function<SmartPtr<BaseQuickviewSelectionHandler>(const Yx::StateContext&)>;

    /// `tool` is the class that `make` makes.
    ToolCommand(const char* id, const char* title, const Kw_1_1::YxClass* tool, Make make, Accepts accepts)
        : Command(id, title), m_tool(tool), m_make(std::move(make)), m_accepts(std::move(accepts))
    {}

    Yx::CommandState evaluate(const Yx::StateContext& context) const override
    {
        const auto viewer = targetViewer(context, m_accepts);
        const auto handler = viewer ? viewer->getEventHandler() : nullptr;
        // Of that very class: the line tool is a kind of polygon tool.
        const bool running = handler && handler->getClassType() == m_tool;
        return {m_accepts(viewer.get(), context) ? Yx::Accessibility::Enabled : Yx::Accessibility::Disabled,
                Yx::switchedOn(running)};
    }

    SmartPtr<Yx::Object> execute(const Yx::StateContext& context) override
    {
        const auto viewer = targetViewer(context, m_accepts);
        if (!m_accepts(viewer.get(), context))
            return nullptr;
        if (viewer != Yx::BaseViewer::getActiveViewer())
            viewer->makeActive();
        if (auto tool = m_make(context))
            installTemporary(*viewer, std::move(tool));
        return nullptr;
    }

private:
    const Kw_1_1::YxClass* m_tool;
    Make m_make;
    Accepts m_accepts;
};

bool inQuickView(const Yx::BaseViewer* viewer, const Yx::StateContext&)
{
    return viewer && viewer->isQuickView();
}

template <class Tool>
ToolCommand::Make plain()
{
    return [](const Yx::StateContext&) { return SmartPtr<BaseQuickviewSelectionHandler>(make<Tool>()); };
}

Yx::Plane* selectedPlane(const Yx::StateContext& context)
{
    return dynamicCast<Yx::Plane>(context.getFirstSelectionObject().get());
}

ToolCommand tools[] = {
    {"Quickview:Circle", "&Circle Selection", Quickview3dCircleSelectionHandler::Class(),
     plain<Quickview3dCircleSelectionHandler>(), inQuickView},
    {"Quickview:Ellipse", "&Ellipse Selection", Quickview3dEllipseSelectionHandler::Class(),
     plain<Quickview3dEllipseSelectionHandler>(), inQuickView},
    {"Quickview:Rectangle", "&Rectangle Selection", Quickview3dRectSelectionHandler::Class(),
     plain<Quickview3dRectSelectionHandler>(), inQuickView},
    {"Quickview:Polygon", "&Polygon Selection", Quickview3dPolygonSelectionHandler::Class(),
     plain<Quickview3dPolygonSelectionHandler>(), inQuickView},
    {"Quickview:Line", "&Line Selection", QuickviewLineSelectionHandler::Class(),
     plain<QuickviewLineSelectionHandler>(), inQuickView},
    {"Quickview:Measure", "&Measure", QuickviewMeasureLineHandler::Class(), plain<QuickviewMeasureLineHandler>(),
     inQuickView},
    {"Quickview:Pipe", "Pipe &Fit", QuickviewSelectPipeHandler::Class(), plain<QuickviewSelectPipeHandler>(),
     inQuickView},
    {"Quickview:IntersectionPoint", "&Intersection Point", QuickviewIntersectionPtHandler::Class(),
     [](const Yx::StateContext& context) {
         return SmartPtr<BaseQuickviewSelectionHandler>(make<QuickviewIntersectionPtHandler>(selectedPlane(context)));
     },
     [](const Yx::BaseViewer* viewer, const Yx::StateContext& context) {
         return QuickviewIntersectionPtHandler::staticIsViewerSupported(viewer) && selectedPlane(context);
     }},
    {"Quickview:Identify", "I&dentify Objects", QuickviewIdentifyObjectsHandler::Class(),
     plain<QuickviewIdentifyObjectsHandler>(),
     [](const Yx::BaseViewer* viewer, const Yx::StateContext&) {
         return QuickviewIdentifyObjectsHandler::staticIsViewerSupported(
             viewer, QuickviewIdentifyObjectsHandler::getCurrentObjType());
     }},
    {QuickviewManualWhiteBalancingHandler::CommandId, "Manual &White Balancing",
     QuickviewManualWhiteBalancingHandler::Class(), plain<QuickviewManualWhiteBalancingHandler>(),
     [](const Yx::BaseViewer* viewer, const Yx::StateContext&) {
         return QuickviewManualWhiteBalancingHandler::canRunIn(viewer);
     }},
};

/// Chooses the kind of object that identification fits. One of three.
class ObjectTypeCommand : public Yx::Command {
public:
    ObjectTypeCommand(const char* id, const char* title, const char* className)
        : Command(id, title), m_className(className)
    {}

    Yx::CommandState evaluate(const Yx::StateContext&) const override
    {
        const auto app = Yx::Models::the()->getAppInterface();
        const bool chosen = app && Yx::ClassNames::token(app->get(Yx::AppInterface::IdentifiedObjectType)) ==
                                       Yx::ClassNames::token(m_className);
        return {app ? Yx::Accessibility::Enabled : Yx::Accessibility::Disabled,
                chosen ? Yx::Switchability::Selected : Yx::Switchability::NotSelected};
    }

    SmartPtr<Yx::Object> execute(const Yx::StateContext&) override
    {
        if (const auto app = Yx::Models::the()->getAppInterface())
            app->set(Yx::AppInterface::IdentifiedObjectType, m_className);
        // A running identification names the new kind in its prompt now, not at the cursor's next move.
        for (const auto& viewer : Yx::BaseViewer::getViewerList()) {
            if (const auto tool = dynamicCast<QuickviewIdentifyObjectsHandler>(viewer->getEventHandler()))
                tool->followObjectType();
        }
        return nullptr;
    }

private:
    String m_className;
};

ObjectTypeCommand objectTypes[] = {
    {"Quickview:ObjectType#Sphere", "&Spheres", "Sphere"},
    {"Quickview:ObjectType#Plane", "P&lanes", "Plane"},
    {"Quickview:ObjectType#Point", "P&oints", "Point"},
};

} // namespace
} // namespace Host
