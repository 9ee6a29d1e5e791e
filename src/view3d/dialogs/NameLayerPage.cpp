/*
 * Builds the name and layer rows of a page and moves their values between the controls and the
 * object. Reading and writing both go through namedObjectOf, so they reach the same object, and
 * LayerChoice does the work on the combo.
 */
#include "view3d/dialogs/NameLayerPage.h"

#include "ui/Controls.h"
#include "view3d/dialogs/LayerChoice.h"
#include "view3d/scene/_3Object.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace Yx3d {

NameLayerPage::NameLayerPage(const char* nameId, const char* activeId)
    : PropBase("General"), m_nameId(nameId), m_grid(new QGridLayout(this))
{
    m_grid->addWidget(Yx::addLabel(this, nullptr, "Name:"), 0, 0);
    m_grid->addWidget(Yx::addEdit(this, nameId), 0, 1, 1, 2);
    m_grid->addWidget(Yx::addLabel(this, nullptr, "Layer:"), 1, 0);
    QComboBox* layer = Yx::addCombo(this, "IDC_LAYER3COMBO");
    // A typed name makes a new layer.
    layer->setEditable(true);
    // Qt must not add a typed name to the list itself, since resolve knows a new layer by its
    // absence from the entries.
    layer->setInsertPolicy(QComboBox::NoInsert);
    m_grid->addWidget(layer, 1, 1);
    QPushButton* active = Yx::addButton(this, activeId, "Select active layer");
    connect(active, &QPushButton::clicked, this, [this] { assignActiveLayer(); });
    m_grid->addWidget(active, 1, 2);
}

void NameLayerPage::doDataExchange(Yx::DataExchange& exchange)
{
    exchange.text(control<QLineEdit>(m_nameId), m_name);
}

bool NameLayerPage::onInitDialog()
{
    getValues();
    return true;
}

SmartPtr<Yx::Object> NameLayerPage::namedObjectOf(Yx::Object& object)
{
    const auto* node = dynamicCast<_3Object>(&object);
    const auto mirrored = node ? node->getCorrespondingYXObject() : nullptr;
    return mirrored ? mirrored : SmartPtr<Yx::Object>(&object);
}

void NameLayerPage::readNameAndLayer(Yx::Object& object)
{
    const auto named = namedObjectOf(object);
    m_name = named->getName();
    // Without a model the combo cannot be filled, and the name edit is left as it was too.
    if (LayerChoice::fill(control<QComboBox>("IDC_LAYER3COMBO"), *named))
        exchange(false);
}

std::optional<int> NameLayerPage::writeNameAndResolveLayer(Yx::Object& object, Yx::AllocMain& lock)
{
    exchange(true);
    const auto named = namedObjectOf(object);
    // An unchanged name is not set again, so no change is made for it.
    if (named->getName() != m_name)
        named->set(Yx::Object::NameAttr, m_name, {.who = getObserver()});
    return LayerChoice::resolve(control<QComboBox>("IDC_LAYER3COMBO"), lock);
}

void NameLayerPage::assignActiveLayer()
{
    // Takes the typed name into m_name first; otherwise the exchange below would overwrite it with
    // the old one.
    exchange(true);
    LayerChoice::selectActive(control<QComboBox>("IDC_LAYER3COMBO"));
    exchange(false);
}

} // namespace Yx3d
