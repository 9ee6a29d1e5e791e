/*
 * Turns a choice of axis, direction, number and spacing into a row of clipping boxes made from the
 * selected one. Handlers write the choices to members, and updatePreview hands these to m_preview.
 * The spacing is held in the display unit and in the meaning the combo shows, so getOriginDistance
 * turns it into metres between origins for both the preview and the finished row. The box has to
 * be set before onInitDialog, which takes the first spacing from its size. onOK reads and checks
 * the values again, closes the dialog and then makes the boxes.
 */
#include "view3d/dialogs/DlgCreateSlicesAlongAxis.h"

#include "base/FieldFigure.h"
#include "model/AllocMain.h"
#include "model/AppInterface.h"
#include "model/DlgBase.h"
#include "model/LengthConverter.h"
#include "ui/Controls.h"
#include "ui/DataExchange.h"
#include "ui/DrawnRange.h"
#include "ui/Widgets.h"
#include "view3d/Strings.h"
#include "view3d/viewer/OglViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace Yx3d {
namespace {

/// The most boxes a row has in each direction: as far as the arrows step. A preview of more would hold the dialog
/// for as long as it takes to make them, at every key.
constexpr int MostSlices = 32767;

// The position in this list is the axis number that the methods pass around: 0, 1 and 2 are x, y
// and z here, in Axes and in axisPicture, so the three orders have to agree.
constexpr const char* AxisButtons[] = {"IDC_X_AXIS", "IDC_Y_AXIS", "IDC_Z_AXIS"};
const Vec3d<double> Axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

/// The controls that make no sense without a direction.
constexpr const char* Settings[] = {"IDC_NUMBER_SLICES",
                                    "IDC_NUMBER_SLICES_SPIN",
                                    "IDC_STATIC_TEXT_NUMSLICE",
                                    "IDC_SPACE_BETWEEN_SLICES",
                                    "IDC_COMBO_DIST_BETWEEN_SLICES",
                                    "IDC_SPACE_BETWEEN_SLICES_SPIN",
                                    "IDC_LENGTH_UNIT",
                                    "IDOK"};

// Both callers leave the scope of their AllocMain before they call this. Without an active view it
// does nothing.
void askActiveViewForAFrame()
{
    if (const auto view = ClippingBoxRowPreview::findActiveView())
        view->update(true);
}

} // namespace

DlgCreateSlicesAlongAxis::DlgCreateSlicesAlongAxis() : DlgWindow("Create Clipping Boxes along an axis")
{
    setModal(true);
    buildControls();
}

DlgCreateSlicesAlongAxis::~DlgCreateSlicesAlongAxis() = default;

// Makes and connects the controls but leaves the combo and the edits empty, as onInitDialog fills
// them once the box is known. Buttons and edits are connected through clicked and textEdited,
// which Qt does not send for setChecked or setText, so the code can set these controls without
// running its own handlers.
void DlgCreateSlicesAlongAxis::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* choice = Yx::addGroup(this, nullptr, "Choose a local axis of the Clipping Box");
    auto* choiceLayout = new QHBoxLayout(choice);
    auto* axisGroup = Yx::addGroup(choice, nullptr, "Axis");
    auto* axisLayout = new QVBoxLayout(axisGroup);
    const char* axisTexts[] = {"x - axis", "y - axis", "z - axis"};
    for (int axis = 0; axis < 3; ++axis) {
        QRadioButton* button = Yx::addRadio(axisGroup, AxisButtons[axis], axisTexts[axis]);
        // The dialog checks the buttons itself, as the choice has to be known before the preview follows it.
        button->setAutoExclusive(false);
        connect(button, &QRadioButton::clicked, this, [this, axis] { chooseAxis(axis); });
        axisLayout->addWidget(button);
    }
    auto* signGroup = Yx::addGroup(choice, nullptr, "Sign of axis");
    auto* signLayout = new QVBoxLayout(signGroup);
    QCheckBox* positive = Yx::addCheck(signGroup, "IDC_POSITIVE_AXIS", "positive");
    QCheckBox* negative = Yx::addCheck(signGroup, "IDC_NEGATIVE_AXIS", "negative");
    connect(positive, &QCheckBox::clicked, this, [this](bool on) { toggleDirection(Yx::ClippingBox::Positive, on); });
    connect(negative, &QCheckBox::clicked, this, [this](bool on) { toggleDirection(Yx::ClippingBox::Negative, on); });
    signLayout->addWidget(positive);
    signLayout->addWidget(negative);
    QCheckBox* disable = Yx::addCheck(choice, "IDC_DISABLE_CLIPPING_TEMP", "Disable clipping");
    connect(disable, &QCheckBox::clicked, this, [this](bool on) { toggleClipping(on); });
    choiceLayout->addWidget(axisGroup);
    choiceLayout->addWidget(signGroup);
    choiceLayout->addWidget(disable);
    choiceLayout->addWidget(Yx::addPicture(choice, "IDC_ICON_AXIS_BOX", "IDI_ICON_POSITIVE_X_AXIS"));
    layout->addWidget(choice);

    auto* settings = Yx::addGroup(this, nullptr, "Settings");
    auto* grid = new QGridLayout(settings);
    grid->addWidget(Yx::addLabel(settings, "IDC_STATIC_TEXT_NUMSLICE", "Number of Clipping Boxes along an axis"), 0, 0);
    QLineEdit* number = Yx::addEdit(settings, "IDC_NUMBER_SLICES");
    // Digits alone leave no way to type a minus sign, but 0 or 99999 still pass here;
    // refuseWhatCannotBeMade checks the range at OK.
    number->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), number));
    connect(number, &QLineEdit::textEdited, this, [this] { takeTypedValues(); });
    grid->addWidget(number, 0, 1);
    Yx::ArrowPair* numberSpin = Yx::addArrowPair(settings, "IDC_NUMBER_SLICES_SPIN");
    numberSpin->onStep = [this](int step, Qt::KeyboardModifiers) { stepNumber(step); };
    grid->addWidget(numberSpin, 0, 2);
    QComboBox* mode = Yx::addCombo(settings, "IDC_COMBO_DIST_BETWEEN_SLICES");
    // Unlike textEdited, this signal is also sent when code changes the selection, so onInitDialog
    // has to block it while it fills the combo.
    connect(mode, &QComboBox::currentIndexChanged, this, [this] { changeSpacingMode(); });
    grid->addWidget(mode, 1, 0);
    QLineEdit* spacing = Yx::addEdit(settings, "IDC_SPACE_BETWEEN_SLICES");
    connect(spacing, &QLineEdit::textEdited, this, [this] { takeTypedValues(); });
    grid->addWidget(spacing, 1, 1);
    Yx::ArrowPair* spacingSpin = Yx::addArrowPair(settings, "IDC_SPACE_BETWEEN_SLICES_SPIN");
    spacingSpin->onStep = [this](int step, Qt::KeyboardModifiers) { stepSpacing(step); };
    grid->addWidget(spacingSpin, 1, 2);
    grid->addWidget(Yx::addLabel(settings, "IDC_LENGTH_UNIT", "[m   ]"), 1, 3);
    grid->addWidget(Yx::addPicture(settings, "IDC_ICON_DISTANCE", "IDI_ICON_DIST_BETWEEN_BOXES"), 0, 4, 2, 1);
    layout->addWidget(settings);

    layout->addLayout(addButtonRow({Yx::OkButton, Yx::CancelButton}, RowAlign::Right));
}

void DlgCreateSlicesAlongAxis::setObject(SmartPtr<Yx::Object> object)
{
    // An object of another kind leaves the selected box as it was. The cast has to come before the
    // move below, which gives the pointer away.
    if (auto box = dynamicCast<Yx::ClippingBox>(object))
        setSelectedClippingBox(box);
    DlgWindow::setObject(std::move(object));
}

// Ties three members to their controls; exchange(false) shows the members. Axis, direction and
// spacing mode are not part of it, so their handlers keep member and control in step.
void DlgCreateSlicesAlongAxis::doDataExchange(Yx::DataExchange& exchange)
{
    exchange.integer(control<QLineEdit>("IDC_NUMBER_SLICES"), m_numberOfSlices);
    exchange.number(control<QLineEdit>("IDC_SPACE_BETWEEN_SLICES"), m_spaceBetweenSlice);
    exchange.check(control<QCheckBox>("IDC_DISABLE_CLIPPING_TEMP"), m_disableClipping);
}

bool DlgCreateSlicesAlongAxis::onInitDialog()
{
    control<QLabel>("IDC_LENGTH_UNIT")->setText(Yx::toQt(lengthConverter().getUnitAbbrev(true)));
    auto* mode = control<QComboBox>("IDC_COMBO_DIST_BETWEEN_SLICES");
    // Holds until the method returns. Without it, filling the combo would run changeSpacingMode,
    // which reads the edits before they have their first values.
    const QSignalBlocker quiet(mode);
    Yx::fillCombo(mode, {Yx::toQt(loadString(StringId::SpaceBetweenBoxes)),
                         Yx::toQt(loadString(StringId::SpaceBetweenBoxOrigins))});
    // Entry 1 is the distance between origins. m_spacingMode has to name the same entry, as
    // changeSpacingMode compares the two to see whether the meaning has changed.
    mode->setCurrentIndex(1);
    m_spacingMode = loadString(StringId::SpaceBetweenBoxOrigins);
    nameSpacingField();
    Yx::setPicture(control<QLabel>("IDC_ICON_DISTANCE"), "IDI_ICON_DIST_BETWEEN_BOXORIGIN");

    // Without a box there is no size to start from, and the spacing stays as it was.
    if (m_selectedClippingBox) {
        // The z extent is measured because chooseAxis(2) below starts the dialog on the z axis. A
        // box 2 m high gives 2 * 1.1 = 2.2 m between origins, which leaves a gap of 0.2 m between
        // neighbours.
        const double boxHeight = extentOfClippingBoxAlong(*m_selectedClippingBox, {0, 0, 1});
        m_spaceBetweenSlice = Yx::roundToPlaces(lengthConverter().convert(Yx::roundToPlaces(boxHeight * 1.1, 3), 6), 5);
    }
    m_folderName = loadString(StringId::MultipleClippingBoxes);
    // Matches the initial m_sign, which is Positive; setChecked does not call toggleDirection.
    control<QCheckBox>("IDC_POSITIVE_AXIS")->setChecked(true);
    exchange(false);
    chooseAxis(2);

    const Yx::AllocMain lock;
    const auto app = Yx::theApp();
    if (!app)
        return false;
    // The check box says the opposite of the application's setting: clipping on gives 0,
    // unchecked. The exchange above has already shown the member's old value, so the box is set
    // once more here.
    m_disableClipping = app->get(Yx::AppInterface::GlobalClipping) ? 0 : 1;
    control<QCheckBox>("IDC_DISABLE_CLIPPING_TEMP")->setChecked(m_disableClipping);
    return true;
}

// The member is in the display unit: with millimetres, 1500 in the field gives 1.5 here.
double DlgCreateSlicesAlongAxis::getSpaceBetweenSlice() const
{
    return lengthConverter().revert(m_spaceBetweenSlice);
}

// Changes the member only; the edit and the preview follow at their next update. If a box is
// selected, onInitDialog replaces a value that was set before it.
void DlgCreateSlicesAlongAxis::setSpaceBetweenSlice(double metres)
{
    m_spaceBetweenSlice = Yx::roundToPlaces(lengthConverter().convert(metres, 6), 5);
}

// Gives -1 when no button is checked, which axisPicture answers with the picture for no axis.
int DlgCreateSlicesAlongAxis::checkedAxis() const
{
    for (int axis = 0; axis < 3; ++axis) {
        if (control<QRadioButton>(AxisButtons[axis])->isChecked())
            return axis;
    }
    return -1;
}

// Without a box the extent is 0, and a gap then equals a distance between origins.
double DlgCreateSlicesAlongAxis::extentAlongAxis() const
{
    return m_selectedClippingBox ? extentOfClippingBoxAlong(*m_selectedClippingBox, m_axis) : 0;
}

// Asks the combo and not m_spacingMode, so during changeSpacingMode it already gives the new
// meaning while the spacing is still the old number.
bool DlgCreateSlicesAlongAxis::measuresGaps() const
{
    return Yx::fromQt(control<QComboBox>("IDC_COMBO_DIST_BETWEEN_SLICES")->currentText()) ==
           loadString(StringId::SpaceBetweenBoxes);
}

double DlgCreateSlicesAlongAxis::getOriginDistance() const
{
    // With gaps of 0.2 m and a box 2 m long on the axis, the origins lie 2.2 m apart. If another
    // axis is chosen on which the box is 5 m long, the gap stays and the distance becomes 5.2 m.
    return getSpaceBetweenSlice() + (measuresGaps() ? extentAlongAxis() : 0);
}

QString DlgCreateSlicesAlongAxis::axisPicture(int axis, int sign)
{
    const char* way = sign == Yx::ClippingBox::Positive                                 ? "POSITIVE"
                      : sign == Yx::ClippingBox::Negative                               ? "NEGATIVE"
                      : sign == (Yx::ClippingBox::Positive | Yx::ClippingBox::Negative) ? "BOTH"
                                                                                        : nullptr;
    if (!way || axis < 0 || axis > 2)
        return "IDI_ICON_NO_AXIS";
    // The letter is counted on from X, so axis 2 with Positive gives IDI_ICON_POSITIVE_Z_AXIS.
    return QString("IDI_ICON_%1_%2_AXIS").arg(way).arg(QChar('X' + axis));
}

void DlgCreateSlicesAlongAxis::updatePreview()
{
    Yx::setPicture(control<QLabel>("IDC_ICON_AXIS_BOX"), axisPicture(checkedAxis(), m_sign));
    // A number above the limit can be typed, and goes to the preview as 0 so that the keystroke
    // does not start making that many boxes.
    const int shown = m_numberOfSlices <= MostSlices ? m_numberOfSlices : 0;
    m_preview.show(m_selectedClippingBox,
                   {.axis = m_axis, .sign = m_sign, .number = shown, .originDistance = getOriginDistance()});
}

void DlgCreateSlicesAlongAxis::chooseAxis(int axis)
{
    // With auto-exclusion off, a click on the checked button would uncheck it. Setting all three
    // here checks it again and clears the others.
    for (int other = 0; other < 3; ++other)
        control<QRadioButton>(AxisButtons[other])->setChecked(other == axis);
    m_axis = Axes[axis];
    updatePreview();
}

void DlgCreateSlicesAlongAxis::toggleDirection(int bit, bool on)
{
    // The two directions are separate bits, so both can be on. When the last one is cleared,
    // m_sign is 0 and the settings are disabled, OK among them.
    m_sign = on ? m_sign | bit : m_sign & ~bit;
    updatePreview();
    enableSettings(m_sign != 0);
}

void DlgCreateSlicesAlongAxis::enableSettings(bool enabled)
{
    for (const char* id : Settings)
        enableControl(id, enabled);
}

void DlgCreateSlicesAlongAxis::toggleClipping(bool disabled)
{
    m_disableClipping = disabled;
    {
        // The inner scope releases the lock before the view is asked for a frame.
        const Yx::AllocMain lock;
        const auto app = Yx::theApp();
        if (!app)
            return;
        app->set(Yx::AppInterface::GlobalClipping, !disabled);
    }
    askActiveViewForAFrame();
}

void DlgCreateSlicesAlongAxis::stepNumber(int step)
{
    // The clamp also brings a typed number back into range: a step up from 0 gives 1, and any
    // single step from 40000 gives 32767.
    m_numberOfSlices = std::clamp(m_numberOfSlices + step, 1, MostSlices);
    exchange(false);
    updatePreview();
}

void DlgCreateSlicesAlongAxis::stepSpacing(int step)
{
    // One step is 1 in millimetres and 0.1 in any other unit. The spacing is not clamped and may
    // become negative; its size is checked at OK.
    const double increment = lengthConverter().getUnit() == Yx::LengthUnit::Millimetre ? step : step * 0.1;
    // The field holds 5 places, so that a step leaves no binary remainder in the edit.
    m_spaceBetweenSlice = Yx::roundToPlaces(m_spaceBetweenSlice + Yx::roundToPlaces(increment, 3), 5);
    exchange(false);
    updatePreview();
}

void DlgCreateSlicesAlongAxis::nameSpacingField()
{
    // The spacing's label is the choice of what it measures, which a refusal names.
    control<QLineEdit>("IDC_SPACE_BETWEEN_SLICES")->setAccessibleName(Yx::toQt(m_spacingMode));
}

void DlgCreateSlicesAlongAxis::takeTypedValues()
{
    // A text on its way to a number, such as "-" or "1e", is no number yet: it is told at OK, not at the key, whose
    // message would take the field's text away from under the next key.
    const Yx::DataExchange::Untold whileTyping;
    if (!readControls())
        return;
    updatePreview();
}

void DlgCreateSlicesAlongAxis::changeSpacingMode()
{
    if (!readControls())
        return;
    const String mode = Yx::fromQt(control<QComboBox>("IDC_COMBO_DIST_BETWEEN_SLICES")->currentText());
    if (mode != m_spacingMode) {
        m_spacingMode = mode;
        nameSpacingField();
        // The same boxes, measured the other way.
        double metres = lengthConverter().revert(m_spaceBetweenSlice);
        const bool origins = mode == loadString(StringId::SpaceBetweenBoxOrigins);
        // For a box 2 m long on the axis, 2.2 m between origins becomes a gap of 0.2 m, and back
        // again. Origins 1.5 m apart give a gap of -0.5 m: the boxes overlap. The row itself stays
        // the same, so the preview is not updated.
        metres += origins ? extentAlongAxis() : -extentAlongAxis();
        Yx::setPicture(control<QLabel>("IDC_ICON_DISTANCE"),
                       origins ? "IDI_ICON_DIST_BETWEEN_BOXORIGIN" : "IDI_ICON_DIST_BETWEEN_BOXES");
        m_spaceBetweenSlice = Yx::roundToPlaces(lengthConverter().convert(Yx::roundToPlaces(metres, 3), 6), 5);
    }
    exchange(false);
}

bool DlgCreateSlicesAlongAxis::refuseWhatCannotBeMade()
{
    // Tells the reason, then selects the field's text so that the next key replaces it. It returns
    // false so that a check can return its result directly.
    const auto refuse = [this](const char* id, const String& sentence) {
        auto* edit = control<QLineEdit>(id);
        Yx::SyncMessageBoxUserInform(sentence);
        edit->setFocus();
        edit->selectAll();
        return false;
    };
    // A row of no boxes would end the dialog and make nothing.
    if (m_numberOfSlices < 1 || m_numberOfSlices > MostSlices)
        return refuse("IDC_NUMBER_SLICES", "Number of Clipping Boxes along an axis: please enter a whole number from 1 "
                                           "to " +
                                               String::figure(MostSlices, 0) + ".");
    // The farthest box lies the spacing times the number away.
    const double largest = lengthConverter().convert(Yx::LargestDrawnLength / m_numberOfSlices);
    // Written as a negated comparison so that a NaN, which compares false with everything, is
    // refused too. The division above needs the number to be at least 1, which the first check has
    // ensured.
    if (!(std::abs(m_spaceBetweenSlice) <= largest))
        return refuse("IDC_SPACE_BETWEEN_SLICES", m_spacingMode + ": please enter a number from " +
                                                      fieldFigure(-largest) + " to " + fieldFigure(largest) + ".");
    return true;
}

void DlgCreateSlicesAlongAxis::onOK()
{
    if (!readControls())
        return;
    exchange(false);
    if (!m_selectedClippingBox)
        return;
    if (!refuseWhatCannotBeMade())
        return;
    // Everything the row needs is copied before the dialog closes, as getOriginDistance still
    // reads the combo. The smart pointer keeps the box alive until the row is made.
    const Vec3d<double> axis = m_axis;
    const int sign = m_sign, number = m_numberOfSlices;
    const double originDistance = getOriginDistance();
    const String folderName = m_folderName;
    const SmartPtr<Yx::ClippingBox> box = m_selectedClippingBox;
    DlgWindow::onOK();
    {
        const Yx::AllocMain lock;
        const auto app = Yx::theApp();
        if (!app)
            return;
        // Clipping goes on whatever the check box says. This happens before the test for a viewer,
        // so without an active one clipping is on but no boxes are made.
        app->set(Yx::AppInterface::GlobalClipping, true);
        if (!Yx::BaseViewer::getActiveLeadViewer())
            return;
    }
    askActiveViewForAFrame();
    {
        const Yx::AllocMain lock;
        box->request(Yx::Message::Deselected);
    }
    // Called after the scope above has released the model lock.
    box->createClippingBoxesAlongAxis(folderName, number, axis, sign, originDistance);
}

} // namespace Yx3d
