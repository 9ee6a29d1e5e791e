/*
 * Assembles the property sheet of a transform node and moves the General page's name and layer
 * between its controls and the model. A write settles name and layer first, then puts the layer on
 * the model object behind the node, and refreshes the view last.
 */
#include "view3d/dialogs/_3DlgTransformProperties.h"

#include "model/AllocMain.h"
#include "model/Transform.h"
#include "ui/Controls.h"
#include "view3d/dialogs/LayerChoice.h"
#include "view3d/dialogs/_3DlgTransform.h"
#include "view3d/scene/_3Transform.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>

namespace Yx3d {
namespace {

/// Puts a layer on an object and everything below it.
class SetLayerVisitor : public Yx::ObjectVisitor {
public:
    explicit SetLayerVisitor(int layer) : m_layer(layer) {}
    int visit(Yx::Object* object) override
    {
        object->setLayer(m_layer);
        return Visit::Continue;
    }

private:
    int m_layer;
};

} // namespace

_3DlgTransformProps::_3DlgTransformProps() : NameLayerPage("IDC_EDIT_GENERALEXT_NAME_3D", "IDC_ASSIGNACTIVE3LAYER")
{
    grid()->addWidget(Yx::addCheck(this, "IDC_ASSIGNTOCHILDRENCHECK_3D", "Assign layer to all contained objects"), 2, 0,
                      1, 3);
}

void _3DlgTransformProps::doDataExchange(Yx::DataExchange& exchange)
{
    NameLayerPage::doDataExchange(exchange);
    exchange.check(control<QCheckBox>("IDC_ASSIGNTOCHILDRENCHECK_3D"), m_assignToChildren);
}

void _3DlgTransformProps::getValues()
{
    const Yx::AllocMain lock;
    const auto transform = dynamicCast<_3Transform>(getObject());
    // Reading and writing both do nothing while the page has no window or no object to work on.
    if (!transform || !isWindowCreated())
        return;
    readNameAndLayer(*transform);
}

void _3DlgTransformProps::setValues()
{
    Yx::AllocMain lock;
    const auto object = getObject();
    if (!object || !isWindowCreated())
        return;
    const auto layer = writeNameAndResolveLayer(*object, lock);
    // Without a resolved layer the write ends here, so no object changes its layer and the view is
    // not refreshed.
    if (!layer)
        return;
    if (isA<_3Transform>(object.get())) {
        // The model's objects carry the layer; their nodes in every view follow them.
        const auto named = namedObjectOf(*object);
        if (m_assignToChildren) {
            SetLayerVisitor setLayer(*layer);
            named->structureVisitor(setLayer);
        }
        // Runs whether or not the box is checked; the check box decides only about the objects
        // beneath.
        named->setLayer(*layer);
    }
    LayerChoice::refreshView(*object, lock);
}

_3DlgTransformProperties::_3DlgTransformProperties()
    : SheetDlgWindow("Properties", "IDC_3TRANSFORMPROPSHEET_AREA"), m_transform(addPage(new _3DlgTransform))
{
    addPage(new _3DlgTransformProps, ValuesOrder::First);
    QPushButton* initial = addButtonBeforeCancel(Yx::InitialButton);
    // Only the transformation page is called, so a name or layer already written by the General
    // page stays.
    connect(initial, &QPushButton::clicked, this, [this] { m_transform->onInitial(); });
}

void _3DlgTransformProperties::setOption(std::string_view name, bool on)
{
    if (name == "showScaling")
        m_transform->showScaling(on);
}

} // namespace Yx3d
