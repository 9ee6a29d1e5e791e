// The commands that change how the selected object is shown.

#include "model/AppInterface.h"
#include "model/Command.h"
#include "model/DlgBase.h"
#include "view3d/Strings.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/mesh/MeshCompiler.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d::Commands {
namespace {

using Yx::Accessibility;
using Yx::CommandInput;
using Yx::StateContext;

/// A switch of the first selected object's node in the view that had the last input. Hidden unless that is a `Node`.
template <class Node>
class NodeSwitch : public Yx::Command {
public:
    // Both inputs are demanded here, so the base evaluation has already dealt with a missing
    // selection or 3D view before any node is looked up.
    NodeSwitch(String id, String title)
        : Command(std::move(id), std::move(title), {CommandInput::SelectedObject, CommandInput::Viewer3d})
    {}

    Yx::CommandState evaluate(const StateContext& context) const final
    {
        if (const Yx::CommandState state = Command::evaluate(context); !state.isEnabled())
            return state;
        // A null node gives Hidden and a switch that is off; the && keeps isOn from being called
        // without a node.
        const auto node = selectedNode(context);
        return {node ? Accessibility::Enabled : Accessibility::Hidden, Yx::switchedOn(node && isOn(*node))};
    }

    // Looks the node up afresh, because evaluate keeps nothing between calls and the selection or
    // view may have changed since. Without a node nothing is switched and null is returned.
    SmartPtr<Yx::Object> execute(const StateContext& context) final
    {
        const auto node = selectedNode(context);
        if (node)
            turn(*node, !isOn(*node), context);
        return node;
    }

private:
    // Goes from the input viewer to its scene root, and from there to the node that matches the
    // first selected object. A missing view or scene, or a node of another type, ends in null. The
    // result is built before the lock is released.
    static SmartPtr<Node> selectedNode(const StateContext& context)
    {
        const Yx::AllocMain lock;
        const auto view = OglViewer::of(context.getInputViewer());
        const _3Root* scene = view ? view->getSceneRoot() : nullptr;
        return scene ? dynamicCast<Node>(scene->lookupMatchToObject(context.getFirstSelectionObject())) : nullptr;
    }

    virtual bool isOn(const Node& node) const = 0;
    // Receives the state to reach, not a request to flip: execute passes the opposite of isOn. The
    // context is for switches that act on more than the one node.
    virtual void turn(Node& node, bool on, const StateContext& context) = 0;
};

// The first selected object decides for the whole selection. With one visible object selected
// first and two hidden ones after it, isOn is true, so all three are set to hidden.
class Object3Command_ToggleVisible : public NodeSwitch<_3Object> {
public:
    Object3Command_ToggleVisible() : NodeSwitch("_3Object:ToggleVisible", "Visible") {}

private:
    bool isOn(const _3Object& node) const override { return node.getVisibleFlg(); }

    void turn(_3Object& node, bool on, const StateContext& context) override
    {
        const auto& viewer = context.getInputViewer();
        if (const auto canvas = dynamicCast<Yx::CanvasViewer>(viewer))
            offerToShowLayer(*canvas, node.getLayer());
        viewer->setObjectsVisible(context.getSelection(), on);
    }

    // Asks only when there is a manager and the layer is off, since the conditions are tested in
    // that order. A refusal leaves the layer off, and the caller still sets the objects'
    // visibility.
    static void offerToShowLayer(Yx::CanvasViewer& canvas, int layer)
    {
        Yx::VisibilityManager* manager = canvas.getVisibilityManager();
        if (manager && !manager->getVisibility(layer) &&
            Yx::SyncMessageBoxUserDecide(loadString(StringId::LayerIsOff))) {
            manager->setVisibility(layer, true);
            canvas.refresh();
        }
    }
};

// Unlike the visibility switch, this changes only the mesh found for the first selected object.
class _3MeshCommand_ToggleWireFrame : public NodeSwitch<_3Mesh> {
public:
    _3MeshCommand_ToggleWireFrame() : NodeSwitch("_3Mesh:ToggleWireFrame", "Wireframe") {}

private:
    bool isOn(const _3Mesh& mesh) const override { return mesh.getDrawWireFrame(); }

    void turn(_3Mesh& mesh, bool on, const StateContext&) override
    {
        mesh.setDrawWireFrame(on);
        mesh.update3dViewer(true);
    }
};

class Object3Command_Material : public Yx::Command {
public:
    // Asks for Viewer, not Viewer3d: findTarget falls back to the aspect itself when the input
    // viewer is no OglViewer.
    Object3Command_Material()
        : Command("_3Object:Material", "Material...", {CommandInput::SelectedObject, CommandInput::Viewer})
    {}

    Yx::CommandState evaluate(const StateContext& context) const override
    {
        Yx::CommandState state = Command::evaluate(context);
        if (!state.isEnabled())
            return state;
        const Yx::AllocMain lock;
        // The target may be a branch without a material of its own; one collected node with a
        // material is enough to keep the command shown.
        const auto target = findTarget(context);
        if (!target || std::ranges::none_of(target->collect<_3Object>(), hasMaterial))
            state.accessibility = Accessibility::Hidden;
        return state;
    }

    // Changes no material itself, but sends the target a request to edit it. The target is found
    // as in evaluate, so both mean the same node.
    SmartPtr<Yx::Object> execute(const StateContext& context) override
    {
        const auto target = findTarget(context);
        if (target)
            target->request(Yx::Message::EditMaterial);
        return target;
    }

private:
    // An appearance can be absent, or present without a material; neither counts.
    static bool hasMaterial(const _3Object* node)
    {
        return node->getAppearance() && node->getAppearance()->getMaterial();
    }

    /// The copy of the selected object's aspect that the context's view shows, or else the aspect itself.
    static SmartPtr<_3Object> findTarget(const StateContext& context)
    {
        // Taken here because execute calls without a lock. When evaluate calls, the same thread
        // already holds one, so the two nest.
        const Yx::AllocMain lock;
        const auto selected = context.getFirstSelectionObject();
        _3Object* aspect = selected ? dynamicCast<_3Object>(selected->get3dAspect()) : nullptr;
        if (const auto view = OglViewer::of(context.getInputViewer()); view && aspect && aspect->isInMainTree()) {
            for (const auto& copy : aspect->extractSharedObjects()) {
                if (copy->findViewer() == view)
                    return copy;
            }
        }
        // Reached when the view is no OglViewer, the aspect is outside the main tree or no copy
        // belongs to the view. Null if the selection has no such aspect.
        return aspect;
    }
};

class Mesh3Command_Merge : public Yx::Command {
public:
    Mesh3Command_Merge() : Command("_3Mesh:Merge", "Merge Meshes", {CommandInput::SelectedObject}) {}

    Yx::CommandState evaluate(const StateContext& context) const override
    {
        Yx::CommandState state = Command::evaluate(context);
        const Yx::AllocMain lock;
        if (state.isEnabled() && !MeshCompiler::somethingToMerge(context.getFirstSelectionObject()))
            state.accessibility = Accessibility::Hidden;
        return state;
    }

    SmartPtr<Yx::Object> execute(const StateContext& context) override
    {
        // The model lock alone would let a view draw from a geometry that is being replaced.
        const AllocScene lock(nullptr, AllocScene::getWriteContext());
        const auto branch = context.getFirstSelectionObject();
        // Asked before merging, because merge changes the very branch that this text describes.
        const String leaves = MeshCompiler::whatMergeLeaves(branch);
        // Zero means that nothing was merged, and the user is told why. Otherwise a message
        // appears only if some meshes were left over, so a complete merge stays silent.
        if (MeshCompiler::merge(branch) == 0)
            tellWhyNothingMerged(branch, context.getSelection().size() > 1);
        else if (!leaves.isEmpty())
            Yx::theApp()->informUser("Not all meshes were merged: " + leaves + ".");
        return branch;
    }

private:
    /// Meshes fitted to points have a texture each, and are often selected together.
    static void tellWhyNothingMerged(Yx::Object* branch, bool severalSelected)
    {
        const String why = MeshCompiler::whyNothingMerges(branch);
        if (why.isEmpty())
            return;
        // Follows the reason within one sentence, hence the leading comma: a reason "R" with two
        // objects selected gives "Nothing was merged: R, and only what lies below the first
        // selected object is merged."
        const String firstOnly =
            severalSelected ? ", and only what lies below the first selected object is merged" : "";
        Yx::theApp()->informUser("Nothing was merged: " + why + firstOnly + ".");
    }
};

// One instance of each command serves every call, so evaluate and execute must take what they need
// from the context they are given. The constructors run during static initialisation and should
// not rely on the application or a model.
Object3Command_ToggleVisible toggleVisible;
Object3Command_Material editMaterial;
_3MeshCommand_ToggleWireFrame toggleWireFrame;
Mesh3Command_Merge mergeMeshes;

} // namespace
} // namespace Yx3d::Commands
