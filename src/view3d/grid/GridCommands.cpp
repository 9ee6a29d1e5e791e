// The commands of grids: a stored grid for the selection, and the default grid of a view.

#include "model/AllocMain.h"
#include "model/Command.h"
#include "model/Models.h"
#include "model/RootObject.h"
#include "view3d/Strings.h"
#include "view3d/camera/Camera.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d::Commands {
namespace {

using Yx::Accessibility;
using Yx::CommandInput;
using Yx::CommandState;
using Yx::StateContext;
using Yx::Switchability;

SmartPtr<OglViewer> viewOf(const StateContext& context)
{
    return OglViewer::of(context.getInputViewer());
}

// Passes null through, so that callers can chain it to viewOf and test the root alone.
_3Root* rootOf(const OglViewer* view)
{
    return view ? view->getSceneRoot() : nullptr;
}

// Adds a grid to the model itself, unlike the commands below that work on the default grid of a
// view.
class CreateCommand_3Grid : public Yx::Command {
public:
    CreateCommand_3Grid() : Command("_3Grid:Create", "Create Grid", {CommandInput::SelectedObject}) {}

    /// Without a selection the grid is the model's; a grid is no place for another one.
    CommandState evaluate(const StateContext& context) const override
    {
        const SmartPtr<Yx::Object> selected = context.getFirstSelectionObject();
        // Settled before the base class is asked, since the command lists a selected object among
        // its inputs but works without one. All it needs then is a model to put the grid in.
        if (!selected)
            return {Yx::Models::theRoot() ? Accessibility::Enabled : Accessibility::Hidden};
        const CommandState base = Command::evaluate(context);
        // Only an enabled state is turned down for a selected grid; a hidden or disabled one is
        // passed on as it is.
        return base.isEnabled() && isA<_3Grid>(selected.get()) ? CommandState{Accessibility::Disabled} : base;
    }

    SmartPtr<Yx::Object> execute(const StateContext& context) override
    {
        return _3Grid::createGridTo(context.getFirstSelectionObject(), true);
    }
};

// Switches the grid that belongs to the selection, where Grid3Command_Show switches the default
// grid of the view.
class Grid3Command_ToggleVisible : public Yx::Command {
public:
    Grid3Command_ToggleVisible()
        : Command("_3Grid:ToggleVisible", "Grid Visible", {CommandInput::SelectedObject, CommandInput::Viewer3d})
    {}

    CommandState evaluate(const StateContext& context) const override
    {
        const CommandState base = Command::evaluate(context);
        if (!base.isEnabled())
            return base;
        const Yx::AllocMain lock;
        _3Root* root = rootOf(viewOf(context));
        // The selection comes from the model, so it is first matched to its node in this view.
        // When the selection is a grid, `node` and `grid` can be the same object, which the last
        // return relies on.
        const _3Object* node = root ? root->lookupMatchToObject(context.getFirstSelectionObject()) : nullptr;
        const _3Grid* grid = gridOf(context.getFirstSelectionObject(), root);
        if (!node || !grid)
            return {Accessibility::Hidden, Switchability::Off};
        // A selected grid is shown again, as its object's grid is while the object shows.
        return {node == grid || node->getVisibleFlg() ? Accessibility::Enabled : Accessibility::Disabled,
                Yx::switchedOn(grid->getVisibleFlg())};
    }

    SmartPtr<Yx::Object> execute(const StateContext& context) override
    {
        const Yx::AllocMain lock;
        const auto view = viewOf(context);
        // Looked up anew, as evaluate keeps nothing; the grid may be gone by now, and then nothing
        // happens.
        _3Grid* grid = gridOf(context.getFirstSelectionObject(), rootOf(view));
        if (!grid)
            return nullptr;
        // Holds the grid through the request and the redraw, and serves as the result.
        const SmartPtr<_3Grid> kept(grid);
        grid->request(grid->getVisibleFlg() ? Yx::Message::Hide : Yx::Message::Show);
        if (view)
            view->update(true);
        return kept;
    }

private:
    /// The selected grid itself, or the grid of the selected object.
    static _3Grid* gridOf(const SmartPtr<Yx::Object>& selected, _3Root* root)
    {
        // With a view, the selection's node in that view is tested; without one, the selected
        // object itself. If neither is a grid, the grid of the selected object is looked up.
        Yx::Object* node = root && selected ? root->lookupMatchToObject(selected) : selected.get();
        if (auto* grid = dynamicCast<_3Grid>(node))
            return grid;
        return _3Grid::lookupObjectGrid(selected, root);
    }
};

/// A command on the default grid of the context's view.
class DefaultGridCommand : public Yx::Command {
public:
    using Command::Command;

    // Fixed frame for the derived commands: it finds the grid under the model lock and leaves the
    // verdict to evaluateOn. Only a hidden base state ends early; a disabled one is handed on as
    // `base`, and evaluateOn has the last word.
    CommandState evaluate(const StateContext& context) const final
    {
        const CommandState base = Command::evaluate(context);
        if (base.accessibility == Accessibility::Hidden)
            return base;
        const Yx::AllocMain lock;
        const auto view = viewOf(context);
        _3Root* root = rootOf(view);
        _3Grid* grid = gridOf(context, root);
        // A grid that is not showing is passed as null, so derived commands need a single test for
        // both no grid and a hidden one.
        return evaluateOn(context, root, grid && grid->getVisibleFlg() ? grid : nullptr, base);
    }

    // Finds the grid through the same gridOf as evaluate, but without asking whether it shows;
    // that condition is kept by the state alone.
    SmartPtr<Yx::Object> execute(const StateContext& context) final
    {
        const auto view = viewOf(context);
        // Scene access comes before the model lock. Keep this order, because two threads taking
        // two locks in opposite orders can block each other for good.
        const AllocScene scene(view, AllocScene::getReadContext());
        const Yx::AllocMain lock;
        _3Root* root = rootOf(view);
        _3Grid* grid = gridOf(context, root);
        // Keeps the grid alive through act, whatever that does to its place in the scene.
        const SmartPtr<_3Grid> kept(grid);
        SmartPtr<Yx::Object> result = grid ? act(context, *root, *grid) : nullptr;
        // A null result means that nothing was changed, so the redraw is saved.
        if (result && view)
            view->update(true);
        return result;
    }

protected:
    /// Whether a selected stored grid that the view shows is what the command works on, in place of the default grid.
    virtual bool takesSelectedGrid() const { return false; }

    /// `visible` is the grid that the command works on, while it shows; else null.
    virtual CommandState evaluateOn(const StateContext& context, _3Root* root, _3Grid* visible,
                                    CommandState base) const = 0;
    // Called with scene access and the model lock held, and only when there is a grid. Return null
    // if nothing was done; any object returned makes the view redraw.
    virtual SmartPtr<Yx::Object> act(const StateContext& context, _3Root& root, _3Grid& grid) = 0;

    static CommandState enabledIf(bool enabled, Switchability switchability = Switchability::None)
    {
        return {enabled ? Accessibility::Enabled : Accessibility::Disabled, switchability};
    }

private:
    _3Grid* gridOf(const StateContext& context, _3Root* root) const
    {
        // The match is made in this view, so a selected grid that the view has no node for falls
        // back to the default grid.
        if (takesSelectedGrid() && root) {
            if (auto* selected = dynamicCast<_3Grid>(root->lookupMatchToObject(context.getFirstSelectionObject())))
                return selected;
        }
        return _3Grid::getDefaultInstance(root, false);
    }
};

// Stands apart from DefaultGridCommand, whose commands are given no grid to judge while the
// default one is hidden. This one has to be available just then.
class Grid3Command_Show : public Yx::Command {
public:
    Grid3Command_Show() : Command("Grid3d:Show", "Show Grid", {CommandInput::Viewer3d}) {}

    CommandState evaluate(const StateContext& context) const override
    {
        const CommandState base = Command::evaluate(context);
        if (base.accessibility == Accessibility::Hidden)
            return base;
        const Yx::AllocMain lock;
        const auto& viewer = context.getInputViewer();
        // Quick views are spatial too, but get no grid command; without a viewer the command is
        // disabled as well.
        const bool spatial = viewer && viewer->getViewerType() == Yx::ViewerType::Spatial &&
                             viewer->getViewerRole() != Yx::ViewerRole::QuickView;
        return {spatial ? Accessibility::Enabled : Accessibility::Disabled,
                Yx::switchedOn(_3Grid::isDefaultInstanceVisible(rootOf(viewOf(context))))};
    }

    SmartPtr<Yx::Object> execute(const StateContext& context) override
    {
        const auto view = viewOf(context);
        _3Root* root = rootOf(view);
        // A root comes only from a view, so past this test `view` can be used without another
        // check.
        if (!root)
            return nullptr;
        // Asks for write access, where DefaultGridCommand::execute asks for read access. The
        // current visibility is read inside it as well, so reading and switching form one step.
        const AllocScene scene(view, AllocScene::getWriteContext());
        _3Grid::setDefaultInstanceVisible(root, !_3Grid::isDefaultInstanceVisible(root));
        view->update(true);
        return SmartPtr<Yx::Object>(root);
    }
};

class Grid3Command_Properties : public DefaultGridCommand {
public:
    Grid3Command_Properties() : DefaultGridCommand("Grid3d:Properties", "Grid Properties...", {CommandInput::Viewer3d})
    {}

private:
    // With a stored grid selected, the dialog is opened for that grid and not for the default one.
    bool takesSelectedGrid() const override { return true; }
    CommandState evaluateOn(const StateContext&, _3Root*, _3Grid* visible, CommandState base) const override
    {
        return enabledIf(visible, base.switchability);
    }
    SmartPtr<Yx::Object> act(const StateContext&, _3Root&, _3Grid& grid) override
    {
        grid.request(Yx::Message::OpenProperties);
        return SmartPtr<Yx::Object>(&grid);
    }
};

/// Halves or doubles the spacing while that leaves a sensible number of cells.
class Grid3Command_Spacing : public DefaultGridCommand {
public:
    // `factor` multiplies the spacing, so 0.5 makes the grid finer and 2 makes it coarser. Both
    // are exact in binary, so one step each way restores the old spacing.
    Grid3Command_Spacing(String id, String title, double factor)
        : DefaultGridCommand(std::move(id), std::move(title), {CommandInput::Viewer3d}), m_factor(factor)
    {}

private:
    bool takesSelectedGrid() const override { return true; }
    CommandState evaluateOn(const StateContext&, _3Root*, _3Grid* visible, CommandState base) const override
    {
        if (!visible)
            return enabledIf(false, base.switchability);
        const SVec2d<double> cells = visible->getResolutionRatios();
        // Both directions have to pass. A grid of 30 x 20 cells may be refined to 60 x 40, where
        // 60 is no longer below 50 and refining stops; one of 8 x 6 may be coarsened to 4 x 3,
        // where coarsening stops.
        const bool possible = m_factor < 1 ? cells.x < 50 && cells.y < 50 : cells.x > 4 && cells.y > 4;
        return enabledIf(possible, base.switchability);
    }
    SmartPtr<Yx::Object> act(const StateContext&, _3Root&, _3Grid& grid) override
    {
        // The limits on the number of cells are tested in evaluateOn and not here; this step just
        // applies the factor.
        if (_3GridAttrContainer* attributes = grid.getGridAttrContainer())
            attributes->set(_3GridAttrContainer::GridResolution,
                            attributes->get(_3GridAttrContainer::GridResolution) * m_factor);
        return SmartPtr<Yx::Object>(&grid);
    }

    // Below 1 it also selects the upper limit in evaluateOn, otherwise the lower one.
    const double m_factor;
};

// Here the selection is the object to attach to, so takesSelectedGrid stays false and the grid
// that moves is always the default one of the view.
class Grid3Command_AttachToObject : public DefaultGridCommand {
public:
    Grid3Command_AttachToObject()
        : DefaultGridCommand("Grid3d:AttachToObject", "Attach Grid to Object",
                             {CommandInput::SelectedObject, CommandInput::Viewer3d})
    {}

private:
    static _3Object* target(const StateContext& context, _3Root* root)
    {
        _3Object* node = root ? root->lookupMatchToObject(context.getFirstSelectionObject()) : nullptr;
        // The root and the camera are left out because attaching to them is what
        // Grid3Command_Detach and Grid3Command_AttachToCamera do. An object with no node in this
        // view gives null.
        return node && !isA<_3Root>(node) && !isA<Camera>(node) ? node : nullptr;
    }
    CommandState evaluateOn(const StateContext& context, _3Root* root, _3Grid* visible, CommandState) const override
    {
        // The mark does not depend on the target: a grid attached to an object stays marked while
        // something unsuitable is selected, though the command is then disabled.
        return enabledIf(visible && target(context, root),
                         Yx::selectedIf(visible && visible->getAttachedTo() == _3Grid::ToObject));
    }
    SmartPtr<Yx::Object> act(const StateContext& context, _3Root& root, _3Grid& grid) override
    {
        grid.attachGridTo3Object(target(context, &root), true);
        return SmartPtr<Yx::Object>(&grid);
    }
};

class Grid3Command_AttachToCamera : public DefaultGridCommand {
public:
    Grid3Command_AttachToCamera()
        : DefaultGridCommand("Grid3d:AttachToCamera", "Attach Grid to Camera", {CommandInput::Viewer3d})
    {}

private:
    CommandState evaluateOn(const StateContext&, _3Root* root, _3Grid* visible, CommandState) const override
    {
        // Needs the root's camera, since act hands that camera to the grid as its new parent node.
        return enabledIf(visible && root && root->getCamera(),
                         Yx::selectedIf(visible && visible->getAttachedTo() == _3Grid::ToCamera));
    }
    SmartPtr<Yx::Object> act(const StateContext&, _3Root& root, _3Grid& grid) override
    {
        grid.attachGridTo3Object(root.getCamera(), true);
        return SmartPtr<Yx::Object>(&grid);
    }
};

class Grid3Command_Detach : public DefaultGridCommand {
public:
    Grid3Command_Detach() : DefaultGridCommand("Grid3d:Detach", "Detach Grid", {CommandInput::Viewer3d}) {}

private:
    CommandState evaluateOn(const StateContext&, _3Root*, _3Grid* visible, CommandState) const override
    {
        // Stays enabled for a grid that is already detached and shows it as selected. Together
        // with the two attach commands this works like a set of radio buttons, as all three
        // compare the same getAttachedTo value.
        return enabledIf(visible, Yx::selectedIf(visible && visible->getAttachedTo() == _3Grid::Created));
    }
    SmartPtr<Yx::Object> act(const StateContext&, _3Root& root, _3Grid& grid) override
    {
        // Detaching is attaching to the scene's root, with false where the two attach commands
        // pass true.
        grid.attachGridTo3Object(&root, false);
        return SmartPtr<Yx::Object>(&grid);
    }
};

class Grid3Command_Store : public DefaultGridCommand {
public:
    Grid3Command_Store() : DefaultGridCommand("Grid3d:Store", "Store Grid", {CommandInput::Viewer3d}) {}

private:
    CommandState evaluateOn(const StateContext&, _3Root*, _3Grid* visible, CommandState base) const override
    {
        return enabledIf(visible, base.switchability);
    }
    SmartPtr<Yx::Object> act(const StateContext&, _3Root&, _3Grid& grid) override
    {
        _3Grid* stored = grid.storeInWorkspace(true);
        // If storing yields a separate grid, the default one is hidden so that the view does not
        // show both. If it yields the same grid, hiding it would make the stored grid vanish.
        // Null, when nothing was stored, leaves the default grid showing.
        if (stored && stored != &grid)
            grid.setVisible(false);
        return SmartPtr<Yx::Object>(stored);
    }
};

// Switches a layer of a canvas viewer instead of a grid object, so it does not go through the
// default grid at all.
class Grid3Command_Layer : public Yx::Command {
public:
    Grid3Command_Layer() : Command("Grid3d:Layer", "Grid Layer", {CommandInput::Viewer, CommandInput::Model}) {}

    CommandState evaluate(const StateContext& context) const override
    {
        const CommandState base = Command::evaluate(context);
        if (base.accessibility == Accessibility::Hidden)
            return base;
        const auto canvas = dynamicCast<Yx::CanvasViewer>(context.getInputViewer());
        const int layer = gridLayer();
        // Without a canvas or its visibility manager the layer counts as not shown. That affects
        // the switch state only; whether the command is enabled depends on the layer alone.
        const bool shown =
            canvas && canvas->getVisibilityManager() && canvas->getVisibilityManager()->getVisibility(layer);
        return {layer != Yx::NoLayer ? Accessibility::Enabled : Accessibility::Disabled, Yx::switchedOn(shown)};
    }

    SmartPtr<Yx::Object> execute(const StateContext& context) override
    {
        const auto canvas = dynamicCast<Yx::CanvasViewer>(context.getInputViewer());
        const int layer = gridLayer();
        // evaluate enables the command without asking for a canvas, so the canvas and its manager
        // are tested here before use.
        if (!canvas || !canvas->getVisibilityManager() || layer == Yx::NoLayer)
            return nullptr;
        {
            // The inner braces end the scene access before the canvas is refreshed.
            const AllocScene scene(viewOf(context), AllocScene::getReadContext());
            Yx::VisibilityManager& manager = *canvas->getVisibilityManager();
            manager.setVisibility(layer, !manager.getVisibility(layer));
        }
        canvas->refresh();
        // Null here is no sign of failure: a layer was switched and there is no object to hand
        // back.
        return nullptr;
    }

private:
    static int gridLayer()
    {
        const auto model = Yx::Models::theContext();
        // Without a current model there is no layer manager to ask, and NoLayer then disables the
        // command.
        return model ? _3Grid::getGridLayerID(&model->getLayerManager(), false) : Yx::NoLayer;
    }
};

// One command per style, working as a choice: the command whose style the grid has is shown as
// selected.
class Grid3Command_Style : public DefaultGridCommand {
public:
    /// The menu shows the style's own name for people.
    Grid3Command_Style(const wchar_t* style, StringId displayName)
        : DefaultGridCommand(String("Grid3d:") + String(style), loadString(displayName), {CommandInput::Viewer3d}),
          m_style(style)
    {}

private:
    bool takesSelectedGrid() const override { return true; }
    CommandState evaluateOn(const StateContext&, _3Root*, _3Grid* visible, CommandState) const override
    {
        const _3GridAttrContainer* attributes = visible ? visible->getGridAttrContainer() : nullptr;
        // Without a visible grid, or without its attributes, no style can be read, so none is
        // marked.
        if (!attributes)
            return {Accessibility::Disabled, Switchability::NotSelected};
        return {Accessibility::Enabled,
                Yx::selectedIf(attributes->get(_3GridAttrContainer::GridStyle).compare(m_style) == 0)};
    }
    SmartPtr<Yx::Object> act(const StateContext&, _3Root&, _3Grid& grid) override
    {
        // A switch that fails gives null, which spares the redraw in DefaultGridCommand::execute.
        return grid.switchGridStyle(m_style, true) ? SmartPtr<Yx::Object>(&grid) : nullptr;
    }

    // The internal style name: part of the command's id, compared with the grid's attribute and
    // passed on when switching. The title comes from displayName instead, so a translated title
    // changes none of these.
    const String m_style;
};

// These objects are not used by name below; they matter through their construction, which hands
// each id, title and input list to Command during static initialization.
CreateCommand_3Grid createGrid;
Grid3Command_ToggleVisible toggleGrid;
Grid3Command_Show showGrid;
Grid3Command_Properties gridProperties;
Grid3Command_Spacing finerGrid("Grid3d:Finer", "Finer Grid", 0.5);
Grid3Command_Spacing coarserGrid("Grid3d:Coarse", "Coarser Grid", 2);
Grid3Command_AttachToObject attachGridToObject;
Grid3Command_AttachToCamera attachGridToCamera;
Grid3Command_Detach detachGrid;
Grid3Command_Store storeGrid;
Grid3Command_Layer gridLayer;
// The style commands call the style name functions and loadString in their constructor arguments,
// so these calls have to work during static initialization, before main is entered.
Grid3Command_Style regularGrid(rasterGridStyleName(), StringId::GridStyleRegular);
Grid3Command_Style polarGrid(distanceGridStyleName(), StringId::GridStylePolar);

} // namespace
} // namespace Yx3d::Commands
