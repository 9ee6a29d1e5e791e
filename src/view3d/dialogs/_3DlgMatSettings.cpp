/*
 * Builds the material dialog and carries values between its controls, the int fields and the
 * MaterialEditing session that works on the nodes. The rows come from constant tables, which the
 * methods loop over to build, check and fill the controls. A picked colour, a moved slider or a
 * finished edit is first reported to the session and then passed to autoApply(), which runs
 * setValues() if its box is set. The session exists from onInitDialog(), provided the object is a
 * _3Object, until done(), so the methods test m_editing before they use it.
 */
#include "view3d/dialogs/_3DlgMatSettings.h"

#include "model/AllocMain.h"
#include "model/Exception.h"
#include "ui/Controls.h"
#include "ui/Post.h"
#include "ui/Widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace Yx3d {
namespace {

using Value = MaterialEditing::Value;

// One colour line of the grid. The strings are the ids under which buildControls() makes the
// controls and by which control() finds them again later.
struct ColorRow {
    const char* button;
    const char* text;
    const char* swatch;
    const char* combo;
    Value value;
};

constexpr ColorRow ColorRows[] = {
    {"IDC_BSSEBUTTON", "Base Color", "IDC_BASE", "IDC_BASECOMBO", Value::Diffuse},
    {"IDC_EMISSIVEBUTTON", "Emissive Color", "IDC_EMISSIVE", "IDC_EMISSIVECOMBO", Value::Emissive},
    {"IDC_SPECULARBUTTON", "Specular Color", "IDC_SPECULAR", "IDC_SPECULARCOMBO", Value::Specular},
};

struct NumberRow {
    /// Its label shows it with a colon.
    const char* field;
    const char* slider;
    const char* edit;
    const char* combo;
    // Upper end of the slider and of a newly typed number; the lower end is 0 in each row.
    int maximum;
    Value value;
};

constexpr NumberRow NumberRows[] = {
    {"Shininess", "IDC_SHININESSLIDER", "IDC_SHININESSEDIT", "IDC_SHININESSCOMBO", 128, Value::Shininess},
    {"Transparency", "IDC_ALPHASLIDER", "IDC_ALPHAEDIT", "IDC_ALPHACOMBO", 100, Value::Transparency},
    {"Ambient Intensity", "IDC_AMBIENTSLIDER", "IDC_AMBIENTEDIT", "IDC_AMBIENTCOMBO", 100, Value::Ambient},
};

/// The combos in the order of the values.
constexpr const char* Combos[] = {"IDC_BASECOMBO",      "IDC_EMISSIVECOMBO", "IDC_SPECULARCOMBO",
                                  "IDC_SHININESSCOMBO", "IDC_ALPHACOMBO",    "IDC_AMBIENTCOMBO"};

QColor toQColor(Rgb8 color)
{
    return QColor(color.r, color.g, color.b);
}

} // namespace

_3DlgMatSettings::_3DlgMatSettings() : DlgWindow("Material")
{
    buildControls();
}

_3DlgMatSettings::~_3DlgMatSettings() = default;

// Makes the controls and connects them, but sets no slider range and loads no values;
// onInitDialog() does that.
void _3DlgMatSettings::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    for (const ColorRow& color : ColorRows) {
        QPushButton* button = Yx::addButton(this, color.button, color.text);
        connect(button, &QPushButton::clicked, this, [this, value = color.value] { pickColor(value); });
        grid->addWidget(button, row, 0);
        grid->addWidget(Yx::addSwatch(this, color.swatch), row, 1);
        QComboBox* combo = Yx::addCombo(this, color.combo);
        // The order of the entries matters: setValues() casts the chosen index to
        // MaterialApplyMode, and onInitDialog() selects DontApply by its number.
        Yx::fillCombo(combo, {"Replace", "Add", "Don't apply"});
        // Column 2 stays empty in a colour row, as the number rows have their edit there; so the
        // combos of both kinds line up in column 3.
        grid->addWidget(combo, row++, 3);
    }
    for (const NumberRow& number : NumberRows) {
        grid->addWidget(Yx::addLabel(this, nullptr, QString(number.field) + ":"), row, 0);
        QSlider* slider = Yx::addSlider(this, number.slider);
        // The slots keep this Row by value, because the local one ends with each pass of the loop
        // while the connections last as long as the controls.
        const Row drive{number.slider, number.edit, number.maximum, number.value};
        // Qt sends sliderMoved only while the user drags, so the setValue() made from a typed text
        // below does not come back here.
        connect(slider, &QSlider::sliderMoved, this, [this, drive] { slide(drive); });
        // Qt sends this signal for keys and page steps before value() has taken the new position.
        // Posting lets slide() run after the slider has settled.
        connect(slider, &QSlider::actionTriggered, this, [this, drive, slider](int action) {
            if (action != QAbstractSlider::SliderMove)
                Yx::post(this, [this, drive] { slide(drive); });
        });
        grid->addWidget(slider, row, 1);
        QLineEdit* edit = Yx::addEdit(this, number.edit);
        Yx::onEditLeft(edit, this, [this, drive] { finishEdit(drive); });
        // The slider shows what the field holds as it is typed, at the nearer end of its range for a value beyond it,
        // which Apply then refuses.
        connect(edit, &QLineEdit::textChanged, slider, [slider](const QString& text) {
            if (const auto typed = Yx::parseInteger(Yx::fromQt(text)))
                slider->setValue(*typed);
        });
        grid->addWidget(edit, row, 2);
        QComboBox* combo = Yx::addCombo(this, number.combo);
        Yx::fillCombo(combo, {"Replace", "Add", "Don't apply"});
        grid->addWidget(combo, row++, 3);
    }
    layout->addLayout(grid);

    QCheckBox* autoApply = Yx::addCheck(this, "IDC_AUTOAPPLY_3D", "Auto Apply");
    QCheckBox* local = Yx::addCheck(this, "IDC_LOCALMATERIAL", "Create local material:");
    local->setLayoutDirection(Qt::RightToLeft);
    for (QCheckBox* box : {autoApply, local}) {
        // clicked, unlike toggled, is not sent when code sets the box, so filling the controls by
        // exchange(false) does not start this handler.
        connect(box, &QCheckBox::clicked, this, [this] {
            exchange(true);
            if (m_editing)
                m_editing->setLocalMaterial(m_localMaterial);
        });
    }
    auto* checks = new QHBoxLayout;
    checks->addWidget(autoApply);
    checks->addWidget(local);
    layout->addLayout(checks);

    layout->addLayout(
        addButtonRow({Yx::GetButton, Yx::ApplyButton, Yx::InitialButton, Yx::OkButton, Yx::CancelButton}));
    connect(control<QPushButton>(Yx::InitialButton.id), &QPushButton::clicked, this, [this] { restoreInitial(); });
}

void _3DlgMatSettings::doDataExchange(Yx::DataExchange& exchange)
{
    exchange.check(control<QCheckBox>("IDC_AUTOAPPLY_3D"), m_autoApply);
    exchange.check(control<QCheckBox>("IDC_LOCALMATERIAL"), m_localMaterial);
    // The edits hold the values; a slider only follows its edit, or moves it. A value typed beyond the slider's
    // range would not be used as it stands, so it is refused as a text that is no number is. One that the dialog
    // holds already, as a file may give an ambient intensity of 1.5, is the object's own and is kept.
    for (const NumberRow& number : NumberRows) {
        QLineEdit* edit = control<QLineEdit>(number.edit);
        int& field = *fieldOf(number.value);
        // With Transparency at 40, a typed 150 is refused, since it differs from 40 and exceeds
        // 100; if the field already holds 150, the same text passes.
        if (const auto typed = edit ? Yx::parseInteger(Yx::fromQt(edit->text())) : std::nullopt;
            !typed || (*typed != field && (*typed < 0 || *typed > number.maximum))) {
            String sentence = String(number.field) + ": please enter a whole number from 0 to ";
            exchange.refuse(edit, (sentence << number.maximum) + ".");
        }
        exchange.integer(edit, field);
        if (!exchange.isSaving())
            exchange.slider(control<QSlider>(number.slider), field);
    }
}

// Whatever is neither shininess nor transparency ends at m_ambient, colours too, so pass only the
// values listed in NumberRows.
int* _3DlgMatSettings::fieldOf(Value value)
{
    return value == Value::Shininess ? &m_shininess : value == Value::Transparency ? &m_transparency : &m_ambient;
}

bool _3DlgMatSettings::onInitDialog()
{
    // The ranges come before any value: a QSlider left at its default range ends at 99 and would
    // cut a transparency of 100.
    for (const NumberRow& number : NumberRows)
        Yx::setSliderRange(control<QSlider>(number.slider), 0, number.maximum, 1, 10);
    // Done before the type test, so the controls show the fields even when there is no _3Object to
    // edit.
    exchange(false);
    const auto node = dynamicCast<_3Object>(getObject());
    if (!node)
        return true;
    m_editing = std::make_unique<MaterialEditing>(node);
    for (const char* combo : Combos) {
        if (m_editing->isSingle())
            showControl(combo, false);
        else
            control<QComboBox>(combo)->setCurrentIndex(int(MaterialApplyMode::DontApply));
    }
    showSwatches();
    getValues();
    return true;
}

// A colour for which the session gives no swatch has its control hidden; without a session all of
// them are hidden.
void _3DlgMatSettings::showSwatches()
{
    for (const ColorRow& color : ColorRows) {
        const auto shown = m_editing ? m_editing->getSwatch(color.value) : std::nullopt;
        showControl(color.swatch, shown.has_value());
        if (shown)
            Yx::setSwatchColor(control(color.swatch), toQColor(*shown));
    }
}

void _3DlgMatSettings::getValues()
{
    if (!m_editing || !isInitialised())
        return;
    m_editing->showWorkColors();
    showSwatches();
    m_shininess = m_editing->getShownShininess();
    m_transparency = m_editing->getShownTransparencyPercent();
    m_ambient = m_editing->getShownAmbientPercent();
    exchange(false);
}

// The texts are read first, so apply() gets what the controls hold at this moment and not what an
// earlier exchange left in the fields.
void _3DlgMatSettings::setValues()
{
    if (!m_editing || !isInitialised())
        return;
    exchange(true);
    // Hidden combos are read below as well; modesShown tells apply() whether the user had them to
    // choose from.
    MaterialEditing::Controls controls{.modesShown = !m_editing->isSingle(),
                                       .shininess = m_shininess,
                                       .transparencyPercent = m_transparency,
                                       .ambientPercent = m_ambient};
    // Combos follows the order of MaterialEditing::Value, so one number indexes both arrays.
    // Reordering only one of them would pair a mode with the wrong value.
    for (int value = 0; value < MaterialEditing::ValueCount; ++value)
        controls.modes[value] = MaterialApplyMode(control<QComboBox>(Combos[value])->currentIndex());
    m_editing->setLocalMaterial(m_localMaterial);
    m_editing->apply(controls);
}

void _3DlgMatSettings::restoreInitial()
{
    if (!m_editing)
        return;
    m_editing->restoreInitial();
    // The session has changed its values by itself, so the fields and controls are loaded anew.
    getValues();
}

void _3DlgMatSettings::pickColor(Value color)
{
    if (!m_editing)
        return;
    // The picker opens on the colour that the swatch shows, or on the session's start colour where
    // there is no swatch.
    const Rgb8 start = m_editing->getSwatch(color).value_or(MaterialEditing::getStartColor(color));
    const auto chosen = Yx::chooseColor(toQColor(start), this);
    // A cancelled picker gives no colour, so the session is not called and nothing is applied.
    const bool changed = chosen && m_editing->pickColor(color, Rgb8{uint8_t(chosen->red()), uint8_t(chosen->green()),
                                                                    uint8_t(chosen->blue())});
    showSwatches();
    if (changed)
        autoApply();
}

void _3DlgMatSettings::slide(const Row& row)
{
    *fieldOf(row.value) = control<QSlider>(row.slider)->value();
    if (m_editing)
        m_editing->markChanged(row.value);
    // The text must be set before autoApply(), whose exchange(true) reads the edits back and would
    // otherwise restore the old number.
    control<QLineEdit>(row.edit)->setText(QString::number(*fieldOf(row.value)));
    autoApply();
}

// Runs when the user leaves an edit. If the controls can't be read, nothing is marked or applied;
// otherwise exchange(false) brings the slider and the text in line with the field.
void _3DlgMatSettings::finishEdit(const Row& row)
{
    if (!readControls())
        return;
    if (m_editing)
        m_editing->markChanged(row.value);
    exchange(false);
    autoApply();
}

void _3DlgMatSettings::autoApply()
{
    try {
        // Read even when nothing will be applied, because m_autoApply itself comes from its box in
        // this exchange.
        exchange(true);
        if (m_autoApply)
            setValues();
    } catch (const Yx::Exception_StringIsInvalidNumber&) {
    }
}

// After this m_editing is null, so a slide() still posted finds no session and its autoApply()
// ends in setValues() without touching a node.
void _3DlgMatSettings::done(int result)
{
    DlgWindow::done(result);
    // Closing gives the nodes their former appearances back, or leaves them their own.
    m_editing.reset();
}

} // namespace Yx3d
