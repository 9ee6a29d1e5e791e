// The commands that mesh selected scan points.

#include "model/AllocMain.h"
#include "model/Command.h"
#include "model/DlgBase.h"
#include "model/RootObject.h"
#include "model/Transform.h"
#include "points/scan/PtSetObject.h"
#include "view3d/fitting/MeshGenParamsInput.h"
#include "view3d/mesh/_3Mesh.h"
#include "view3d/mesh/_3MeshFit.h"
#include "view3d/scene/_3Transform.h"
#include "window/CursorShape.h"

namespace Yx3d::Commands {
namespace {

using Yx::Accessibility;
using Yx::CommandInput;
using Yx::StateContext;
using MeshFitParams = _3MeshFit::MeshFitParams;

/// The scan that a selection lies on; null once it has left the model.
SmartPtr<Yx::PtSetObject> scanOf(const Yx::SelectionEntry* selection)
{
    return selection ? selection->getPoints()->getContainer() : nullptr;
}

/// Whether the object is the scan, or lies below it.
bool isOnOrBelow(const Yx::Object* object, const Yx::Object* scan)
{
    for (; object; object = object->getParent()) {
        if (object == scan)
            return true;
    }
    return false;
}

/// The scan that the object is or lies below; null for none.
SmartPtr<Yx::PtSetObject> scanOnOrAbove(Yx::Object* object)
{
    return object ? object->findUpwards<Yx::PtSetObject>() : nullptr;
}

/// An object that only gathers others, as the user's folders below a scan and the tiles of a mesh fit do.
bool isGroup(const Yx::Object* object)
{
    return isA<Yx::Transform>(object) || isA<_3Transform>(object);
}

/// The wait cursor on the active viewer, for a scope.
class WaitCursor {
public:
    WaitCursor() : m_viewer(StateContext::getActiveViewer())
    {
        if (m_viewer)
            m_viewer->setCursor(Yx::CursorShape(Yx::CursorId::Wait));
    }
    WaitCursor(const WaitCursor&) = delete;
    ~WaitCursor()
    {
        if (m_viewer)
            m_viewer->setCursor(Yx::CursorShape());
    }

private:
    SmartPtr<Yx::BaseViewer> m_viewer;
};

/// What both commands share: the points to mesh, and how.
class MeshFitCommand : public Yx::Command {
public:
    MeshFitCommand(String id, String title)
        : Command(std::move(id), std::move(title),
                  {CommandInput::SelectedObject, CommandInput::SelectedPoints2d, CommandInput::SingleSelection})
    {}

protected:
    /// A selection on a scan that is not the first selected object or above it is no matter for the command.
    static bool selectionIsElsewhere(const StateContext& context, const Yx::SelectionEntry& points)
    {
        const auto scan = scanOf(&points);
        return !scan || !isOnOrBelow(context.getFirstSelectionObject(), scan);
    }

    /// The context's 2D selection, else all of the scan that is selected or lies above the selection. The scan's
    /// grid is read if it is not in memory, with the model lock given up meanwhile. Under the model lock.
    static SmartPtr<Yx::PtReference> selectedPoints(const StateContext& context)
    {
        SmartPtr<Yx::SelectionEntry> selection = context.getSelectedPoints2d();
        if (!selection) {
            const SmartPtr<Yx::PtSetObject> scan = scanOnOrAbove(context.getFirstSelectionObject().get());
            if (scan && !scan->isLoaded() && scan->canReadGrid()) {
                const Yx::ReleaseAllocMain released;
                scan->load();
            }
            const auto points = scan ? scan->getScanDataInterf() : nullptr;
            if (points && points->size() > 0) {
                selection = make<Yx::RectSelection>(*points);
                const Result code = points->isAvailable() ? Result::Ok : Result::Missing;
                if (code != Result::Ok) {
                    if (const auto root = StateContext::getRoot())
                        root->addException(Yx::Exception(code, "", ""));
                    if (isSevere(code))
                        selection = nullptr;
                }
            }
        } else if (const auto scan = scanOf(selection); scan && !scan->isLoaded() && scan->canReadGrid()) {
            const Yx::ReleaseAllocMain released;
            scan->load();
        }
        if (!selection)
            return nullptr;
        const auto reference = make<Yx::PtReference>();
        reference->setSelectionData(selection);
        return reference;
    }

    /// The defaults when dialogs are blocked; nothing when the user cancels.
    static std::optional<MeshFitParams> askForParams(Yx::AllocMain& lock)
    {
        MeshFitParams params;
        if (Yx::DlgBaseBlock::isBlocked())
            return params;
        const auto dialog = Yx::DlgBase::create("_3DlgMeshGenParams");
        const auto* input = dynamic_cast<const MeshGenParamsInput*>(dialog.get());
        if (!input)
            return params;
        {
            const Yx::ReleaseAllocMain released(lock);
            if (!dialog->doModal())
                return std::nullopt;
        }
        params.distanceThreshold = input->getDistanceThreshold();
        params.angle = input->getAngle();
        params.edgeLength = input->getEdgeLength();
        params.minBorderSize = input->getMinBorderSize();
        params.simplificationActive = input->isSimplificationActive();
        params.triangleRemovalActive = input->isTriangleRemovalActive();
        params.fromDialog = true;
        return params;
    }

    /// The points to mesh, and how.
    struct Preparation {
        SmartPtr<Yx::PtReference> reference;
        MeshFitParams params;
    };

    /// What both commands do first, under the model lock: the points and the parameters; nothing when there are no
    /// points or the user cancels.
    static std::optional<Preparation> prepare(const StateContext& context, Yx::AllocMain& lock)
    {
        auto reference = selectedPoints(context);
        if (!reference)
            return std::nullopt;
        const auto params = askForParams(lock);
        if (!params)
            return std::nullopt;
        return Preparation{std::move(reference), *params};
    }

    static void nameAfterScan(Yx::Object& object, const Yx::PtReference& reference)
    {
        if (const auto scan = scanOf(reference.getSelectionData()))
            object.setName(scan->getName() + "_Mesh");
    }
};

class MeshFit3MatchCommand : public MeshFitCommand {
public:
    MeshFit3MatchCommand() : MeshFitCommand("_3MeshFit:Match", "Mesh Fit") {}

    Yx::CommandState evaluate(const StateContext& context) const override
    {
        Yx::CommandState state = Command::evaluate(context);
        if (!state.isEnabled())
            return state;
        const Yx::AllocMain lock;
        if (const auto points = context.getSelectedPoints2d()) {
            if (selectionIsElsewhere(context, *points))
                state.accessibility = Accessibility::Hidden;
        } else if (!scanOnOrAbove(context.getFirstSelectionObject().get())) {
            // Without points selected it meshes the whole scan of the selection, and there is none.
            state.accessibility = Accessibility::Disabled;
        }
        return state;
    }

    SmartPtr<Yx::Object> execute(const StateContext& context) override
    {
        Yx::AllocMain lock;
        const WaitCursor waiting;
        const auto prepared = prepare(context, lock);
        if (!prepared)
            return nullptr;
        const auto& [reference, params] = *prepared;

        const auto first = context.getFirstSelectionObject();
        const auto selectedFit = dynamicCast<_3MeshFit>(first);
        const auto target = dynamicCast<_3Mesh>(selectedFit ? selectedFit->getParent() : first.get());
        const auto mesh = _3MeshFit::createFitTo(reference, params, target);
        if (!mesh)
            return nullptr;

        if (const auto scan = scanOf(reference->getSelectionData())) {
            nameAfterScan(*mesh, *reference);
            if (!mesh->getParent())
                scan->addChild(mesh);
        }
        // Into a group that is selected below the scan; a note or a shape that is selected does not hold meshes,
        // and hiding or deleting it would take the mesh along.
        if (!target && !selectedFit && isGroup(first.get()) && mesh->getParent() != first) {
            const Yx::RootObject* root = mesh->findRoot();
            if (root && first->findRoot() == root)
                mesh->set(Yx::Object::ActionAttr,
                          Yx::AttrStrings::key(Yx::Message::MoveTo) + " " + first->inqObjPath() + " 1");
        }
        if (const auto fit = _3MeshFit::getActiveIn(mesh)) {
            if (const auto dialog = Yx::DlgBase::create(fit->getPropertiesDialog())) {
                dialog->setObject(fit);
                dialog->showWindow();
            }
        }
        return mesh;
    }
};

class MeshFit3Command_MatchAll : public MeshFitCommand {
public:
    MeshFit3Command_MatchAll() : MeshFitCommand("_3MeshFit:MatchAll", "Mesh Fit in Tiles") {}

    Yx::CommandState evaluate(const StateContext& context) const override
    {
        Yx::CommandState state = Command::evaluate(context);
        if (!state.isEnabled())
            return state;
        const Yx::AllocMain lock;
        SmartPtr<Yx::PtSetObject> candidate;
        if (const auto points = context.getSelectedPoints2d()) {
            if (selectionIsElsewhere(context, *points)) {
                state.accessibility = Accessibility::Hidden;
                return state;
            }
            candidate = scanOf(points);
        } else {
            const auto viewer = StateContext::getActiveViewer();
            const auto current = viewer ? viewer->getCurrentObject() : context.getFirstSelectionObject();
            candidate = current ? current->findUpwards<Yx::PtSetObject>() : nullptr;
        }
        if (!candidate || !(candidate->isLoaded() || candidate->canReadGrid()))
            state.accessibility = Accessibility::Disabled;
        return state;
    }

    SmartPtr<Yx::Object> execute(const StateContext& context) override
    {
        Yx::AllocMain lock;
        const WaitCursor waiting;
        const auto prepared = prepare(context, lock);
        if (!prepared)
            return nullptr;
        const auto& [reference, params] = *prepared;

        SmartPtr<_3Transform> transform;
        {
            const Yx::ReleaseAllocMain released(lock);
            transform = _3MeshFit::createFitsTo(reference, params);
        }
        if (!transform)
            return nullptr;
        if (const auto scan = scanOf(reference->getSelectionData())) {
            nameAfterScan(*transform, *reference);
            if (!transform->getChildren().empty())
                scan->addChild(transform);
        }
        return transform;
    }
};

MeshFit3MatchCommand match;
MeshFit3Command_MatchAll matchAll;

} // namespace
} // namespace Yx3d::Commands
