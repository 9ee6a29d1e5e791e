#include "view3d/dialogs/_3DlgTransformProperties.h"

#include "model/AllocMain.h"
#include "model/Transform.h"
#include "ui/Controls.h"
#include "view3d/dialogs/LayerChoice.h"
#include "view3d/dialogs/_3DlgTransform.h"
#include "view3d/scene/_3Transform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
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

_3DlgTransformProps::_3DlgTransformProps() : PropBase("General")
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(Yx::addLabel(this, nullptr, "Name:"), 0, 0);
    grid->addWidget(Yx::addEdit(this, "IDC_EDIT_GENERALEXT_NAME_3D"), 0, 1, 1, 2);
    grid->addWidget(Yx::addLabel(this, nullptr, "Layer:"), 1, 0);
    QComboBox* layer = Yx::addCombo(this, "IDC_LAYER3COMBO");
    // A typed name makes a new layer.
    layer->setEditable(true);
    layer->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(layer, 1, 1);
    QPushButton* active = Yx::addButton(this, "IDC_ASSIGNACTIVE3LAYER", "Select active layer");
    connect(active, &QPushButton::clicked, this, [this] { assignActiveLayer(); });
    grid->addWidget(active, 1, 2);
    grid->addWidget(Yx::addCheck(this, "IDC_ASSIGNTOCHILDRENCHECK_3D", "Assign layer to all contained objects"), 2, 0,
                    1, 3);
}

void _3DlgTransformProps::doDataExchange(Yx::DataExchange& exchange)
{
    exchange.text(control<QLineEdit>("IDC_EDIT_GENERALEXT_NAME_3D"), m_name);
    exchange.check(control<QCheckBox>("IDC_ASSIGNTOCHILDRENCHECK_3D"), m_assignToChildren);
}

bool _3DlgTransformProps::onInitDialog()
{
    getValues();
    return true;
}

void _3DlgTransformProps::getValues()
{
    const Yx::AllocMain lock;
    const auto transform = dynamicCast<_3Transform>(getObject());
    if (!transform || !isWindowCreated())
        return;
    m_name = transform->getName();
    if (LayerChoice::fill(control<QComboBox>("IDC_LAYER3COMBO"), *transform))
        exchange(false);
}

void _3DlgTransformProps::setValues()
{
    Yx::AllocMain lock;
    const auto object = getObject();
    if (!object || !isWindowCreated())
        return;
    exchange(true);
    if (object->getName() != m_name)
        object->set(Yx::Object::NameAttr, m_name, {.who = getObserver()});
    const auto layer = LayerChoice::resolve(control<QComboBox>("IDC_LAYER3COMBO"), lock);
    if (!layer)
        return;
    if (isA<_3Transform>(object.get())) {
        if (m_assignToChildren) {
            SetLayerVisitor setLayer(*layer);
            object->structureVisitor(setLayer);
        }
        object->setLayer(*layer);
    }
    LayerChoice::refreshView(*object, lock);
}

void _3DlgTransformProps::assignActiveLayer()
{
    exchange(true);
    LayerChoice::selectActive(control<QComboBox>("IDC_LAYER3COMBO"));
    exchange(false);
}

_3DlgTransformProperties::_3DlgTransformProperties()
    : SheetDlgWindow("Properties", "IDC_3TRANSFORMPROPSHEET_AREA"), m_transform(addPage(new _3DlgTransform)),
      m_general(addPage(new _3DlgTransformProps, ValuesOrder::First))
{
    QPushButton* initial = addButtonBeforeCancel(Yx::InitialButton);
    connect(initial, &QPushButton::clicked, this, [this] { m_transform->onInitial(); });
}

void _3DlgTransformProperties::setOption(std::string_view name, bool on)
{
    if (name == "showScaling")
        m_transform->showScaling(on);
}

} // namespace Yx3d
