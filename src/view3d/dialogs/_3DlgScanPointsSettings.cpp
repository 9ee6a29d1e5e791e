/*
 * Maps the sliders, check boxes and radios of the page to the scan point settings of the current
 * view and to its renderer's effects. readSettings fills the members from both sources and
 * disables what the renderer cannot do; writeSettings goes the other way and also stores the
 * choices as application settings. Sliders hold small integer positions that are turned into point
 * counts and factors by exponential laws, and the inverse laws must match them. An effect that may
 * not fit in memory is put to the user first, and a refusal resets the member so that the page
 * shows what is really on.
 */
#include "view3d/dialogs/_3DlgScanPointsSettings.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/iRender3D.h"
#include "model/DlgBase.h"
#include "model/Exception.h"
#include "ui/Controls.h"
#include "ui/Widgets.h"
#include "view3d/Strings.h"
#include "view3d/dialogs/ViewDialogs.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/OglViewer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace Yx3d {
namespace {

using Effect = OglViewer::ShaderEffect;

// The order matters: the index of a radio is the supersampling level, so entry 2 is level 2, drawn
// as 3x3.
const char* const SupersamplingRadios[] = {"IDC_RADIO_SUB_OFF", "IDC_RADIO_SUB_2", "IDC_RADIO_SUB_3",
                                           "IDC_RADIO_SUB_4"};

// writeSettings calls this while it holds the AllocMain lock. The lock is given up while the
// message box is open, so other threads that need it are not held up until the user answers.
bool ask(StringId question)
{
    const Yx::ReleaseAllocMain released;
    return Yx::SyncMessageBoxUserDecide(loadString(question));
}

} // namespace

int _3DlgScanPointsSettings::qualityPosition(int count)
{
    // A count that sets no limit has no place on the slider; it reads as the highest quality, which sets none.
    if (count <= 0)
        return qualitySteps;
    // Each step doubles the count: 1,000,000 gives log2(0.5) = -1 and 16,000,000 gives 3. The cast
    // cuts towards zero, so 3,000,000 (about 0.58) reads as 0, and the clamp takes 100,000 (about
    // -4.3) to -3.
    return std::clamp(int(std::log2(double(count) / qualityBase)), -qualitySteps, qualitySteps);
}

// Position 0 gives 1, position 5 gives 2^-2 = 0.25 and position -5 gives 2^2 = 4, so moving the
// slider towards "More" makes the factor smaller.
float _3DlgScanPointsSettings::transparency(int position)
{
    return float(std::exp2(-position * double(transparencyExponent) / transparencySteps));
}

int _3DlgScanPointsSettings::transparencyPosition(float value)
{
    // Rounded: truncating would read most positions back one step nearer the middle.
    const double position = -transparencySteps * std::log2(double(value)) / transparencyExponent;
    // A factor of 0 makes the logarithm infinite and a negative one makes it NaN; both go to the
    // middle, since lround has no defined result for them. Finite values beyond the ends are
    // clamped: a factor of 8 gives -7.5, rounded to -8, and lands on -5.
    return std::isfinite(position) ? std::clamp(int(std::lround(position)), -transparencySteps, transparencySteps) : 0;
}

_3DlgScanPointsSettings::_3DlgScanPointsSettings() : ScanPointsPage("View")
{
    buildControls();
}

void _3DlgScanPointsSettings::buildControls()
{
    using namespace Yx;
    auto* layout = new QVBoxLayout(this);

    auto* quality = addGroup(this, nullptr, "Quality Settings");
    auto* qualityLayout = new QGridLayout(quality);
    qualityLayout->addWidget(addLabel(quality, nullptr, "Image quality when moving"), 0, 0, 1, 3);
    qualityLayout->addWidget(addLabel(quality, "IDC_STATIC_LOW", "Low"), 1, 0);
    qualityLayout->addWidget(addSlider(quality, "IDC_MOVEMENT_QUALITY"), 1, 1);
    qualityLayout->addWidget(addLabel(quality, "IDC_STATIC_HIGH", "High"), 1, 2);
    layout->addWidget(quality);

    auto* clearView = addGroup(this, "IDC_STATIC_CV", "Clear View Settings");
    auto* clearLayout = new QGridLayout(clearView);
    clearLayout->addWidget(addCheck(clearView, "IDC_TOMOGRAPH", "Enable Clear View"), 0, 0, 1, 3);
    clearLayout->addWidget(addLabel(clearView, "IDC_STATIC_TRANS", "Transparency"), 1, 0, 1, 3);
    clearLayout->addWidget(addLabel(clearView, "IDC_STATIC_LESS", "Less"), 2, 0);
    clearLayout->addWidget(addSlider(clearView, "IDC_TRANSPARENCY"), 2, 1);
    clearLayout->addWidget(addLabel(clearView, "IDC_STATIC_MORE", "More"), 2, 2);
    layout->addWidget(clearView);

    layout->addWidget(addCheckGroup(this, "Gap Filling", "IDC_GAPFILLSHADER", "Enable Gap Filling"));

    auto* supersampling = addGroup(this, "IDC_SUPERSAMPLING", "Supersampling");
    auto* superLayout = new QHBoxLayout(supersampling);
    const char* texts[] = {"Off", "2x2", "3x3", "4x4"};
    for (int index = 0; index < 4; ++index) {
        QRadioButton* radio = addRadio(supersampling, SupersamplingRadios[index], texts[index]);
        superLayout->addWidget(radio);
        connect(radio, &QRadioButton::clicked, this, [this] { applyIfAuto(); });
    }
    layout->addWidget(supersampling);

    QCheckBox* autoApply = addCheck(this, "IDC_AUTOAPPLY_3D", "Auto apply changes");
    layout->addWidget(autoApply);
    layout->addStretch();

    // Connected to clicked, which Qt emits for the user's clicks but not for setChecked, so
    // filling the page from the settings does not start the exclusion.
    connect(control<QCheckBox>("IDC_TOMOGRAPH"), &QCheckBox::clicked, this,
            [this] { excludeEachOther(m_clearView, m_gapFilling); });
    connect(control<QCheckBox>("IDC_GAPFILLSHADER"), &QCheckBox::clicked, this,
            [this] { excludeEachOther(m_gapFilling, m_clearView); });
    for (const char* id : {"IDC_MOVEMENT_QUALITY", "IDC_TRANSPARENCY"})
        connect(control<QSlider>(id), &QSlider::valueChanged, this, [this] {
            // valueChanged is also emitted when code moves the slider. Without this test, filling
            // the page would apply its values back to the view.
            if (!isPushing() && isWindowCreated())
                applyIfAuto();
        });
    connect(autoApply, &QCheckBox::clicked, this, [this] { applyNow(); });
}

void _3DlgScanPointsSettings::doDataExchange(Yx::DataExchange& exchange)
{
    exchange.slider(control<QSlider>("IDC_TRANSPARENCY"), m_transparencyPosition);
    exchange.slider(control<QSlider>("IDC_MOVEMENT_QUALITY"), m_qualityPosition);
    exchange.check(control<QCheckBox>("IDC_TOMOGRAPH"), m_clearView);
    exchange.check(control<QCheckBox>("IDC_GAPFILLSHADER"), m_gapFilling);
    std::vector<QAbstractButton*> radios;
    for (const char* id : SupersamplingRadios)
        radios.push_back(control<QRadioButton>(id));
    // The radios are handed over in the order of the array, which makes m_supersampling the level
    // itself.
    exchange.radio(radios, m_supersampling);
    exchange.check(control<QCheckBox>("IDC_AUTOAPPLY_3D"), m_autoApply);
}

// Only ranges and neutral middle positions are set here; the real positions come with
// readSettings. The blockers last until the method returns.
void _3DlgScanPointsSettings::setUpControls(const ScanPointSettings&)
{
    // Filling the sliders must not apply them.
    const QSignalBlocker transparency(control<QSlider>("IDC_TRANSPARENCY"));
    const QSignalBlocker quality(control<QSlider>("IDC_MOVEMENT_QUALITY"));
    Yx::setSliderRange(control<QSlider>("IDC_TRANSPARENCY"), -transparencySteps, transparencySteps, 1, 1);
    control<QSlider>("IDC_TRANSPARENCY")->setValue(0);
    Yx::setSliderRange(control<QSlider>("IDC_MOVEMENT_QUALITY"), -qualitySteps, qualitySteps, 1, 1);
    control<QSlider>("IDC_MOVEMENT_QUALITY")->setValue(0);
    enableControl("IDC_GAPFILLSHADER", true);
}

// Both parameters refer to members, so the exchange at the start updates them as well. With gap
// filling on, ticking clear view leaves both at 1, and gap filling is then cleared and its box
// unticked. Unticking a box never meets the condition and goes straight to applying.
void _3DlgScanPointsSettings::excludeEachOther(int& clicked, int& other)
{
    exchange(true);
    if (clicked && other) {
        other = 0;
        pushValues();
    }
    applyIfAuto();
}

void _3DlgScanPointsSettings::readSettings(const CurrentScanPoints& current, const ScanPointSettings& settings)
{
    m_transparencyPosition = transparencyPosition(settings.tomographFactor);
    m_clearView = settings.clearViewOn;
    const ViewParts parts(current.view);
    const iRender3D* renderer = parts.renderer;
    // Without a renderer the two members keep their last values, and the controls for the effects
    // are disabled below.
    if (renderer) {
        m_gapFilling = renderer->isGapFilling();
        m_supersampling = renderer->getSuperSamplingLevel();
    }
    enableControl("IDC_GAPFILLSHADER", renderer && renderer->isGapfillerAvailable() && renderer->isGapFillingAllowed());
    for (const char* id :
         {"IDC_TOMOGRAPH", "IDC_STATIC_TRANS", "IDC_STATIC_LESS", "IDC_STATIC_MORE", "IDC_TRANSPARENCY"})
        enableControl(id, renderer && renderer->isClearViewPostProcessAvailable());
    for (const char* id : SupersamplingRadios)
        enableControl(id, renderer && renderer->isSuperSamplingAvailable());
    m_qualityPosition = qualityPosition(settings.pointBudget);
}

// Copies the present settings and changes only what this page owns, so the rest survives. Point
// budget and transparency are applied first and without questions. Then gap filling, clear view
// and supersampling are decided one after the other, each independent of the answer to the one
// before.
void _3DlgScanPointsSettings::writeSettings(const CurrentScanPoints& current)
{
    Yx::AllocMain lock;
    ScanPointSettings settings = current.get();
    settings.pointBudget = movingPointCount(m_qualityPosition);
    // A tenth of the budget: the middle position gives 2,000,000 and 200,000.
    settings.minPointsPerFrame = settings.pointBudget / 10;
    // The highest position turns the limit off. Its count of 16,000,000 is stored all the same,
    // and qualityPosition reads that back as the same position.
    settings.pointBudgetEnabled = m_qualityPosition != qualitySteps;
    settings.tomographFactor = transparency(m_transparencyPosition);
    const bool clearViewWasOn = settings.clearViewOn;
    current.set(settings);
    writeAppSetting(Yx::AppInterface::PointBudget, settings.pointBudget);
    writeAppSetting(Yx::AppInterface::MinPointsPerFrame, settings.minPointsPerFrame);
    writeAppSetting(Yx::AppInterface::Subsampling, settings.pointBudgetEnabled ? 1 : 0);
    writeAppSetting(Yx::AppInterface::ClearViewFactor, double(settings.tomographFactor));

    const ViewParts parts(current.view);
    if (iRender3D* renderer = parts.renderer) {
        bool shown = false;
        // The tests run from cheap to intrusive: turning off needs no memory, an effect already on
        // has its memory, and only a failed allocation check leads to the question.
        if (!m_gapFilling) {
            current.view->setEnableEffect(Effect::GapFilling, false);
        } else if (renderer->isGapFilling() || renderer->canAllocateScreenTexture() ||
                   ask(StringId::LowMemoryForGapFilling)) {
            current.view->setEnableEffect(Effect::GapFilling, true);
        } else {
            m_gapFilling = renderer->isGapFilling();
            shown = true;
        }

        // Clear view that was already on is enabled again without a check, as is any request to
        // turn it off.
        if (!m_clearView || clearViewWasOn || renderer->canAllocateScreenTexture()) {
            current.view->setEnableEffect(Effect::ClearView, m_clearView != 0);
        } else if (ask(StringId::LowMemoryForClearView)) {
            current.view->setEnableEffect(Effect::ClearView, true);
        } else {
            m_clearView = 0;
            shown = true;
        }

        // Level 0 is factor 1 and level 3 is factor 4, matching the texts from Off to 4x4.
        const unsigned factor = unsigned(m_supersampling + 1);
        const Vec2i size = parts.drawInfo->getViewSize();
        // Doubt arises only for a new level other than Off, when either the enlarged targets or
        // the enlarged viewport would not fit. Keeping the present level therefore never asks
        // again.
        const bool questionable = m_supersampling != 0 && m_supersampling != renderer->getSuperSamplingLevel() &&
                                  (!renderer->canAllocateScreenTargets(factor) ||
                                   !renderer->fitsMaxViewport(factor, unsigned(size.x), unsigned(size.y)));
        if (!questionable || ask(StringId::LowMemoryForSuperSampling)) {
            renderer->setSuperSamplingLevel(m_supersampling);
            current.view->setEnableEffect(Effect::SuperSampling, m_supersampling != 0);
        } else {
            m_supersampling = renderer->getSuperSamplingLevel();
            shown = true;
        }
        // A refusal has reset a member, so the controls must be filled again or they would still
        // show the refused choice.
        if (shown)
            pushValues();
    }
    lock.release();
    // Stored last, so that the settings receive what the user accepted and not what was first
    // ticked. A lock on the view settings holds back only these three; the budget and transparency
    // above are stored in either case.
    if (!Yx::theApp()->get(Yx::AppInterface::ViewSettingsLocked)) {
        writeAppSetting(Yx::AppInterface::GapFilling, m_gapFilling != 0);
        writeAppSetting(Yx::AppInterface::SuperSamplingLevel, m_supersampling);
        writeAppSetting(Yx::AppInterface::ClearView, m_clearView);
    }
}

} // namespace Yx3d
