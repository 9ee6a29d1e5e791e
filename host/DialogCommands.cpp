// The entries that open dialogs. Another dialog joins with one line in `commands`.

#include "Commands.h"

#include "model/AllocMain.h"
#include "model/ClippingBox.h"
#include "model/DlgBase.h"
#include "model/Shapes.h"
#include "view3d/dialogs/DlgCreateSlicesAlongAxis.h"
#include "view3d/dialogs/_3Dlg3DProperties.h"
#include "view3d/editing/TextureTooling.h"
#include "view3d/grid/_3DistanceGrid.h"
#include "view3d/scene/_3Root.h"

#include <QApplication>

namespace Host {

using namespace Yx3d;

namespace {

/// What a dialog needs of the input viewer and the selection.
using DialogInput = std::function<SmartPtr<Yx::Object>(ModelView& view, const Yx::StateContext& context)>;

/// Opens a dialog on what its input finds; disabled when it finds nothing. A dialog needs a user, so while dialogs
/// are blocked, as they are without a window, the command is not available.
class DialogCommand : public Yx::Command {
public:
    using Open = std::function<void(ModelView& view, SmartPtr<Yx::Object> object)>;

    DialogCommand(const char* id, const char* title, DialogInput input, Open open)
        : Command(id, title, {Yx::CommandInput::Viewer3d}), m_input(std::move(input)), m_open(std::move(open))
    {}

    Yx::CommandState evaluate(const Yx::StateContext& context) const override
    {
        const auto view = dynamicCast<ModelView>(context.getInputViewer());
        if (!view || !view->getViewer3d() || Yx::DlgBaseBlock::isBlocked() || !QApplication::instance())
            return {Yx::Accessibility::NotAvailable};
        return {m_input(*view, context) ? Yx::Accessibility::Enabled : Yx::Accessibility::Disabled};
    }

    SmartPtr<Yx::Object> execute(const Yx::StateContext& context) override
    {
        const auto view = dynamicCast<ModelView>(context.getInputViewer());
        const auto object = m_input(*view, context);
        m_open(*view, object);
        return object;
    }

private:
    DialogInput m_input;
    Open m_open;
};

SmartPtr<Yx::Object> viewRoot(ModelView& view, const Yx::StateContext&)
{
    return &view.scene();
}

/// The input view's node of the first selected object.
SmartPtr<Yx::Object> selectedNode(ModelView& view, const Yx::StateContext& context)
{
    const auto selected = context.getFirstSelectionObject();
    const Yx::AllocMain lock;
    return selected ? SmartPtr<Yx::Object>(view.scene().lookupMatchToObject(selected.get())) : nullptr;
}

/// The view's node of the first selected object, when that node has a properties dialog.
SmartPtr<Yx::Object> selectedNodeWithProperties(ModelView& view, const Yx::StateContext& context)
{
    const auto node = dynamicCast<_3Object>(selectedNode(view, context));
    const Yx::AllocMain lock;
    return node && node->hasPropertiesDialog() ? node : nullptr;
}

/// The fit that shows its figures: the selected one, or else the active fit of the first selected object. Every kind
/// of fit that has a window qualifies, those of shapes identified in a view as much as the library's own.
SmartPtr<Yx::Object> selectedFit(ModelView&, const Yx::StateContext& context)
{
    const auto selected = context.getFirstSelectionObject();
    const Yx::AllocMain lock;
    auto fit = dynamicCast<Yx::ObjectFit>(selected);
    if (!fit && selected)
        fit = Yx::ObjectFit::getActiveIn(selected.get());
    return fit && !fit->getPropertiesDialog().empty() ? fit : nullptr;
}

void openFitProperties(ModelView&, SmartPtr<Yx::Object> object)
{
    const auto fit = dynamicCast<Yx::ObjectFit>(object);
    if (const auto dialog = Yx::DlgBase::create(fit->getPropertiesDialog())) {
        dialog->setObject(fit);
        dialog->showWindow();
    }
}

/// The object opens its dialog itself, by name.
void requestProperties(ModelView&, SmartPtr<Yx::Object> object)
{
    object->request(Yx::Message::OpenProperties);
}

void openViewProperties(ModelView& view, SmartPtr<Yx::Object> root)
{
    const auto dialog = dynamicCast<_3Dlg3DProperties>(Yx::DlgBase::create("_3Dlg3DProperties"));
    if (!dialog)
        return;
    dialog->setObject(root);
    dialog->setVisibilityManager(view.getVisibilityManager().get());
    dialog->showWindow();
}

/// The selected clipping box of the model, which the row starts from.
SmartPtr<Yx::Object> selectedClippingBox(ModelView&, const Yx::StateContext& context)
{
    const auto selected = context.getFirstSelectionObject();
    return isA<Yx::ClippingBox>(selected.get()) ? selected : nullptr;
}

/// The view's selected distance grid, or else the one made last, when it has one.
SmartPtr<Yx::Object> viewDistanceGrid(ModelView& view, const Yx::StateContext& context)
{
    return _3DistanceGrid::chosenIn(&view.scene(), context.getFirstSelectionObject().get());
}

/// The view's node of the first selected object, when the texture tool can put a texture on it or on what it holds.
SmartPtr<Yx::Object> selectedTexturableNode(ModelView& view, const Yx::StateContext& context)
{
    const auto node = dynamicCast<_3Object>(selectedNode(view, context));
    const Yx::AllocMain lock;
    return node && TextureTooling::texturesSomething(*node) ? node : nullptr;
}

void openTextureTool(ModelView&, SmartPtr<Yx::Object> node)
{
    if (const auto dialog = Yx::DlgBase::create("_3DlgTextureTool")) {
        dialog->setObject(node);
        dialog->showWindow();
    }
}

/// Modal: the preview boxes stay until the dialog goes.
void openRowOfClippingBoxes(ModelView&, SmartPtr<Yx::Object> box)
{
    if (const auto dialog = dynamicCast<DlgCreateSlicesAlongAxis>(Yx::DlgBase::create("DlgCreateSlicesAlongAxis"))) {
        dialog->setSelectedClippingBox(dynamicCast<Yx::ClippingBox>(box));
        dialog->doModal();
    }
}

DialogCommand commands[] = {
    {"_3Object:TextureTool", "Texture Tool...", selectedTexturableNode, openTextureTool},
    {"ClippingBox:CreateAlongAxis", "Clipping Boxes along an Axis...", selectedClippingBox, openRowOfClippingBoxes},
    {"_3DistanceGrid:Properties", "Distance Grid Properties...", viewDistanceGrid, requestProperties},
    {"View3d:Properties", "3D Properties...", viewRoot, openViewProperties},
    {"_3Object:Properties", "Properties...", selectedNodeWithProperties, requestProperties},
    {"_3Object:FitProperties", "Fit Properties...", selectedFit, openFitProperties},
};

} // namespace
} // namespace Host
