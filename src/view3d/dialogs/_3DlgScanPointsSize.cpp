/*
 * Lets the user choose the size and colour of scan points on one page and the occlusion shading on
 * another. The size page keeps a separate size for fixed and adaptive mode; the slider, text and
 * unit are derived from the active one by updateSizeControls, and a move of the slider runs the
 * other way through onSlider. Its changes reach the view through applyIfAuto, applyNow and
 * writeSettings. The shading page has no such step: each click or slider move writes to the view's
 * draw info at once. On both pages a pushing guard keeps code that moves a slider from being taken
 * for the user.
 */
#include "view3d/dialogs/_3DlgScanPointsSize.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/Exception.h"
#include "ui/Controls.h"
#include "ui/Widgets.h"
#include "view3d/Strings.h"
#include "view3d/dialogs/ViewDialogs.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/scene/_3Root.h"
#include "view3d/viewer/OglViewer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace Yx3d {
namespace {

/// By entry of the colour list: the settings' colour mode, and what the root's "ColorMode" becomes (-1: stays).
struct ColorEntry {
    PointColorMode mode;
    int rootColorMode;
};
// The index is the position in the combo box, so this order must agree with the order of the
// entries in the ScanPointColors text. White and black leave the root's mode alone.
constexpr ColorEntry ColorEntries[] = {{PointColorMode::Measured, _3Root::NoScanColors},
                                       {PointColorMode::White, -1},
                                       {PointColorMode::Black, -1},
                                       {PointColorMode::PerScan, _3Root::ColorPerScan},
                                       {PointColorMode::PerCluster, _3Root::ColorPerGroup}};

// Must stay the inverse of the factor 2000 in updateSizeControls: position 10 gives 0.005, and
// 0.005 * 2000 gives 10 again. If only one of them changed, the slider would jump after each move.
constexpr float AdaptiveSizePerStep = 0.0005f;

} // namespace

_3DlgScanPointsSize::_3DlgScanPointsSize() : ScanPointsPage("Scan Points")
{
    buildControls();
}

void _3DlgScanPointsSize::buildControls()
{
    using namespace Yx;
    auto* layout = new QVBoxLayout(this);
    auto* size = addGroup(this, nullptr, "Point Size");
    auto* sizeLayout = new QGridLayout(size);
    sizeLayout->addWidget(addRadio(size, "IDC_FIXED_OPTN", "Fixed"), 0, 0);
    sizeLayout->addWidget(addRadio(size, "IDC_ADAPTIVE_OPTN", "Adaptive"), 0, 1);
    sizeLayout->addWidget(addSlider(size, "IDC_PTSIZE_SLIDER"), 1, 0, 1, 3);
    sizeLayout->addWidget(addLabel(size, "IDC_POINTSIZE_TXT", "Point Size:"), 2, 0);
    QLineEdit* value = addEdit(size, "IDC_PTSIZE_TXTBOX", true);
    value->setEnabled(false);
    sizeLayout->addWidget(value, 2, 1);
    sizeLayout->addWidget(addLabel(size, "IDC_PTSIZE_VAL_TXT", "[mm]"), 2, 2);
    layout->addWidget(size);

    auto* colors = addGroup(this, nullptr, "Color Settings");
    auto* colorLayout = new QVBoxLayout(colors);
    colorLayout->addWidget(addLabel(colors, "IDC_SCANPOINTTXT", "Scan Point Color"));
    colorLayout->addWidget(addCombo(colors, "IDC_SCANCOLORCOMBO"));
    layout->addWidget(colors);
    layout->addWidget(addCheck(this, "IDC_AUTOAPPLY_3D", "Auto apply changes"));
    layout->addStretch();

    connect(control<QRadioButton>("IDC_FIXED_OPTN"), &QRadioButton::clicked, this,
            [this] { chooseMode(PointSizeMode::Fixed); });
    connect(control<QRadioButton>("IDC_ADAPTIVE_OPTN"), &QRadioButton::clicked, this,
            [this] { chooseMode(PointSizeMode::Physical); });
    connect(control<QSlider>("IDC_PTSIZE_SLIDER"), &QSlider::valueChanged, this, [this] {
        // Only moves by the user may go on to onSlider, which overwrites the stored size from the
        // slider position.
        if (!isPushing() && isWindowCreated())
            onSlider();
    });
    connect(control<QComboBox>("IDC_SCANCOLORCOMBO"), &QComboBox::activated, this, [this] {
        exchange(true);
        applyIfAuto();
    });
    connect(control<QCheckBox>("IDC_AUTOAPPLY_3D"), &QCheckBox::clicked, this, [this] {
        exchange(true);
        applyNow();
    });
}

void _3DlgScanPointsSize::doDataExchange(Yx::DataExchange& exchange)
{
    // The radios stand for the size mode. Reading them writes the mode at once, so that `mode` is read here.
    int mode = m_sizeMode == int(PointSizeMode::Physical) ? 1 : m_sizeMode == int(PointSizeMode::Fixed) ? 0 : -1;
    exchange.radio({control<QRadioButton>("IDC_FIXED_OPTN"), control<QRadioButton>("IDC_ADAPTIVE_OPTN")}, mode);
    if (exchange.isSaving()) {
        exchange.finish();
        // With neither radio checked the mode is -1 and m_sizeMode keeps its value, so a size mode
        // that this page does not offer passes through unchanged.
        if (mode >= 0)
            m_sizeMode = mode == 1 ? int(PointSizeMode::Physical) : int(PointSizeMode::Fixed);
    }
    exchange.slider(control<QSlider>("IDC_PTSIZE_SLIDER"), m_sliderPosition);
    exchange.text(control<QLineEdit>("IDC_PTSIZE_TXTBOX"), m_sizeText);
    // The unit is a label and not an input, so it goes only from the member to the page.
    if (!exchange.isSaving())
        control<QLabel>("IDC_PTSIZE_VAL_TXT")->setText(Yx::toQt(m_unitText));
    exchange.combo(control<QComboBox>("IDC_SCANCOLORCOMBO"), m_colorEntry);
    exchange.check(control<QCheckBox>("IDC_AUTOAPPLY_3D"), m_autoApply);
}

void _3DlgScanPointsSize::setUpControls(const ScanPointSettings& initial)
{
    QStringList entries;
    // Empty pieces, such as one after a closing semicolon, are dropped; they would otherwise
    // become blank entries with no row in ColorEntries.
    for (const QString& entry : Yx::toQt(loadString(StringId::ScanPointColors)).split(';'))
        if (!entry.isEmpty())
            entries << entry;
    Yx::fillCombo(control<QComboBox>("IDC_SCANCOLORCOMBO"), entries);
    m_adaptiveSize = initial.physicalPointSize;
    m_fixedSize = initial.pointSize;
    m_sizeMode = int(initial.pointSizeMode);
    updateSizeControls(m_sizeMode == int(PointSizeMode::Physical), true);
}

// Derives text, unit and slider position from the size of the given mode, without changing either
// size. Text and unit reach the page only when the caller pushes the values. setUpRange is true
// when the mode or the settings change, and false while the user drags, when the slider already
// stands where it should.
void _3DlgScanPointsSize::updateSizeControls(bool adaptive, bool setUpRange)
{
    auto* slider = control<QSlider>("IDC_PTSIZE_SLIDER");
    // Changing the range can make Qt clamp the slider and emit valueChanged. The guard keeps that
    // from reaching onSlider, where the clamped position would replace the stored size.
    const PushingValues pushing(*this);
    if (adaptive) {
        m_sizeText = String::printf("%.2f", smallLengthConverter().convert(double(m_adaptiveSize), 2u));
        m_unitText = smallLengthConverter().getUnitAbbrev(true);
        // Rounded, because a float such as 0.0035 times 2000 may come out just below 7 and
        // truncation would give 6. The range of 1 to 40 covers sizes from 0.0005 to 0.02.
        m_sliderPosition = int(std::lround(double(m_adaptiveSize) * 2000));
        if (setUpRange)
            Yx::setSliderRange(slider, 1, 40, 1, 4);
    } else {
        // A stored size of 2.6 is shown as 3 pixels, but m_fixedSize stays 2.6 until the user
        // moves the slider.
        const int pixels = int(std::lround(m_fixedSize));
        m_sizeText = String::printf("%i", pixels);
        m_unitText = "[px]";
        m_sliderPosition = pixels;
        if (setUpRange)
            Yx::setSliderRange(slider, 1, 10, 1, 1);
    }
    // Follows the new range, since Qt limits a value to the range in force: adaptive position 30
    // would end at 10 under the fixed range.
    if (setUpRange)
        slider->setValue(m_sliderPosition);
}

// Each mode has its own size member, so switching to the other mode and back brings the earlier
// size back. The range is set before the values are pushed, so that the new position is not cut to
// the old range.
void _3DlgScanPointsSize::chooseMode(PointSizeMode mode)
{
    m_sizeMode = int(mode);
    updateSizeControls(mode == PointSizeMode::Physical, true);
    pushValues();
    applyIfAuto();
}

// The exchange must come first, as it fetches the position that the new size is computed from.
// Position 7 becomes 7 pixels in fixed mode and 0.0035 in adaptive mode. Then the text is derived
// from the new size and pushed, and the change is applied last.
void _3DlgScanPointsSize::onSlider()
{
    exchange(true);
    if (m_sizeMode == int(PointSizeMode::Fixed))
        m_fixedSize = float(m_sliderPosition);
    else if (m_sizeMode == int(PointSizeMode::Physical))
        m_adaptiveSize = float(m_sliderPosition) * AdaptiveSizePerStep;
    updateSizeControls(m_sizeMode == int(PointSizeMode::Physical), false);
    pushValues();
    applyIfAuto();
}

void _3DlgScanPointsSize::readSettings(const CurrentScanPoints&, const ScanPointSettings& settings)
{
    // A colour mode that is not in the table leaves the chosen entry as it was.
    for (size_t entry = 0; entry < std::size(ColorEntries); ++entry)
        if (ColorEntries[entry].mode == settings.forcedColorMode)
            m_colorEntry = int(entry);
    m_sizeMode = int(settings.pointSizeMode);
    m_adaptiveSize = settings.physicalPointSize;
    m_fixedSize = settings.pointSize;
    const bool adaptive = m_sizeMode == int(PointSizeMode::Physical);
    // A mode that is neither leaves the radios as they are.
    if (m_sizeMode <= int(PointSizeMode::Physical))
        control<QRadioButton>(adaptive ? "IDC_ADAPTIVE_OPTN" : "IDC_FIXED_OPTN")->setChecked(true);
    // The range follows the mode, so that the slider can show the size.
    updateSizeControls(adaptive, true);
}

void _3DlgScanPointsSize::writeSettings(const CurrentScanPoints& current)
{
    // Declared outside the locked block because the application settings below are written from it
    // after the lock has ended.
    ScanPointSettings settings;
    {
        const Yx::AllocMain lock;
        settings = current.get();
        // The clamp keeps the reference inside the table even for -1, which stands for no
        // selection; the test below then leaves the colour settings alone.
        const ColorEntry& entry = ColorEntries[std::clamp(m_colorEntry, 0, int(std::size(ColorEntries)) - 1)];
        if (m_colorEntry >= 0) {
            settings.forcedColorMode = entry.mode;
            SmartPtr<_3Root> root = current.view->getSceneRoot();
            // The root is written only if the entry names a mode for it and that mode differs, so
            // applying an unchanged page sends no change of colour mode.
            if (entry.rootColorMode >= 0 && root && root->get(_3Root::ColorMode) != entry.rootColorMode)
                root->set(_3Root::ColorMode, entry.rootColorMode, {.who = getObserver()});
        }
        settings.pointSizeMode = PointSizeMode(m_sizeMode);
        if (m_sizeMode == int(PointSizeMode::Fixed)) {
            // A fixed size outside the permitted scale factors is replaced by the default, not by
            // the nearest limit. The controls are then updated, so that the page shows the size
            // that is really stored.
            if (m_fixedSize < ScanPointSettings::minScaleFactor || m_fixedSize > ScanPointSettings::maxScaleFactor) {
                m_fixedSize = ScanPointSettings::defaultScaleFactor;
                updateSizeControls(false, true);
                pushValues();
            }
            settings.pointSize = m_fixedSize;
        } else if (m_sizeMode == int(PointSizeMode::Physical)) {
            settings.physicalPointSize = m_adaptiveSize;
        }
        current.set(settings);
    }
    writeAppSetting(Yx::AppInterface::PointBudget, settings.pointBudget);
    writeAppSetting(Yx::AppInterface::MinPointsPerFrame, settings.pointBudget / 10);
    // Both sizes are stored whatever the mode, so the size of the inactive mode is kept as well.
    writeAppSetting(Yx::AppInterface::PointSize, double(settings.pointSize));
    writeAppSetting(Yx::AppInterface::PhysicalPointSize, double(settings.physicalPointSize));
    writeAppSetting(Yx::AppInterface::PointSizeMode, m_sizeMode);
}

_3DlgShading::_3DlgShading() : PropBase("Shading")
{
    using namespace Yx;
    auto* layout = new QVBoxLayout(this);
    auto* group = addGroup(this, nullptr, "Shading Settings");
    auto* grid = new QGridLayout(group);
    grid->addWidget(addLabel(group, nullptr, "Shading Strength"), 0, 0, 1, 3);
    grid->addWidget(addLabel(group, "IDC_STATIC_LOW", "Low"), 1, 0);
    grid->addWidget(addSlider(group, "IDC_OCCLUSION_STRENGTH"), 1, 1);
    grid->addWidget(addLabel(group, "IDC_STATIC_HIGH", "High"), 1, 2);
    grid->addWidget(addLabel(group, nullptr, "Apply to:"), 2, 0, 1, 3);
    const char* radios[] = {"IDC_OCCLUSION_APPLY_TO_POINTS", "IDC_OCCLUSION_APPLY_TO_MESHES",
                            "IDC_OCCLUSION_APPLY_TO_MESH_AND_POINTS"};
    const char* texts[] = {"Points", "Meshes", "Both"};
    for (int index = 0; index < 3; ++index) {
        QRadioButton* radio = addRadio(group, radios[index], texts[index]);
        grid->addWidget(radio, 3, index);
        // There is no auto-apply box on this page, so a click takes effect directly.
        connect(radio, &QRadioButton::clicked, this, [this] { setValues(); });
    }
    layout->addWidget(group);
    layout->addStretch();
    connect(control<QSlider>("IDC_OCCLUSION_STRENGTH"), &QSlider::valueChanged, this, [this] {
        if (!isPushing() && isWindowCreated())
            setValues();
    });
}

void _3DlgShading::doDataExchange(Yx::DataExchange& exchange)
{
    exchange.slider(control<QSlider>("IDC_OCCLUSION_STRENGTH"), m_strength);
    // m_applyTo is the index of the checked radio, so this order has to match Points, Meshes and
    // Both.
    exchange.radio({control<QRadioButton>("IDC_OCCLUSION_APPLY_TO_POINTS"),
                    control<QRadioButton>("IDC_OCCLUSION_APPLY_TO_MESHES"),
                    control<QRadioButton>("IDC_OCCLUSION_APPLY_TO_MESH_AND_POINTS")},
                   m_applyTo);
}

bool _3DlgShading::onInitDialog()
{
    {
        // A new Qt slider stands at 0, so a range starting at 1 moves it and emits valueChanged.
        // Unguarded, that could write strength 1 to the view before getValues has read the real
        // one.
        const PushingValues pushing(*this);
        Yx::setSliderRange(control<QSlider>("IDC_OCCLUSION_STRENGTH"), 1, 5, 1, 1);
    }
    getValues();
    return true;
}

// Leaves the members untouched when the view has no draw info. It can run before the window
// exists; then only the members are filled.
void _3DlgShading::getValues()
{
    const ViewParts parts(rootOf(getObject()).get());
    if (!parts.drawInfo)
        return;
    {
        const Yx::AllocMain lock;
        // The slider knows whole steps only, so a strength of 2.5 is shown as 2.
        m_strength = int(parts.drawInfo->getOcclusionStrength());
        // Meshes are tested first: with meshes off the result is Points whatever the other flag
        // says, and Both needs both flags.
        m_applyTo = !parts.drawInfo->getApplyOcclusionToMeshes()   ? Points
                    : !parts.drawInfo->getApplyOcclusionToPoints() ? Meshes
                                                                   : Both;
    }
    if (isWindowCreated())
        pushValues();
}

// With a window the controls are read first; without one the members are applied as they stand.
// The lock covers just the writes to the draw info and has ended before the page is refreshed and
// the view updated.
void _3DlgShading::setValues()
{
    if (isWindowCreated())
        exchange(true);
    const ViewParts parts(rootOf(getObject()).get());
    if (!parts.drawInfo)
        return;
    {
        const Yx::AllocMain lock;
        parts.drawInfo->setOcclusionStrength(float(m_strength));
        // The single choice becomes two flags: Points gives false and true, Meshes gives true and
        // false, and Both sets the two.
        parts.drawInfo->setApplyOcclusionToMeshes(m_applyTo != Points);
        parts.drawInfo->setApplyOcclusionToPoints(m_applyTo != Meshes);
    }
    if (isWindowCreated())
        pushValues();
    parts.view->update(true);
}

void _3DlgShading::restoreInitial()
{
    const ViewParts parts(rootOf(getObject()).get());
    if (!parts.drawInfo)
        return;
    {
        const Yx::AllocMain lock;
        parts.drawInfo->setOcclusionStrength(3.0f);
        parts.drawInfo->setApplyOcclusionToMeshes(false);
    }
    // Reads the draw info back, so that the members and an open page show the restored strength of
    // 3.
    getValues();
}

} // namespace Yx3d
