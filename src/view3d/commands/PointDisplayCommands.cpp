// The commands that switch a view's effects and choose the size of its points.

#include "Renderer3D/iRender3D.h"
#include "model/AppInterface.h"
#include "model/Command.h"
#include "view3d/Strings.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"
#include "view3d/viewer/AllocScene.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d::Commands {
namespace {

using Yx::Accessibility;
using Yx::AppInterface;

/// A switch of the 3D view that had the last input. A quick view shows it, but disabled.
class ViewSwitch : public Yx::Command {
public:
    ViewSwitch(String id, String title) : Command(std::move(id), std::move(title), {Yx::CommandInput::Viewer3d}) {}

    Yx::CommandState evaluate(const Yx::StateContext& context) const final
    {
        const Yx::CommandState state = Command::evaluate(context);
        if (state.accessibility == Accessibility::Hidden)
            return state;
        const auto view = OglViewer::of(context.getInputViewer());
        if (!view || !isAvailable(*view))
            return {whenUnavailable(state.accessibility), Yx::Switchability::Off};
        return {context.getInputViewer()->isQuickView() ? Accessibility::Disabled : Accessibility::Enabled,
                Yx::switchedOn(isOn(*view))};
    }

    SmartPtr<Yx::Object> execute(const Yx::StateContext& context) final
    {
        if (const auto view = OglViewer::of(context.getInputViewer()); view && isAvailable(*view)) {
            operate(*view);
            view->update(true);
        }
        return nullptr;
    }

private:
    /// What a command shows that cannot act on the view; the base's evaluation found the input it needs.
    virtual Accessibility whenUnavailable(Accessibility) const { return Accessibility::Disabled; }
    virtual bool isAvailable(const OglViewer& view) const = 0;
    virtual bool isOn(const OglViewer& view) const = 0;
    virtual void operate(OglViewer& view) = 0;
};

bool userAccepts(StringId risk)
{
    return Yx::theApp()->askUser(loadString(risk));
}

class GapFiller_Toggle : public ViewSwitch {
public:
    GapFiller_Toggle() : ViewSwitch("GapFiller:Toggle", "Fill Gaps") {}

private:
    bool isAvailable(const OglViewer& view) const override
    {
        return view.getRenderer3D() && view.getRenderer3D()->isGapfillerAvailable();
    }
    bool isOn(const OglViewer& view) const override { return view.getGapFillingPostProcessingEnabled(); }

    void operate(OglViewer& view) override
    {
        const bool on = isOn(view);
        if (on || view.getRenderer3D()->canAllocateScreenTexture() || userAccepts(StringId::LowMemoryForGapFilling))
            view.setEnableEffect(OglViewer::ShaderEffect::GapFilling, !on);
    }
};

class SuperSampling_Toggle : public ViewSwitch {
public:
    SuperSampling_Toggle() : ViewSwitch("SuperSampling:Toggle", "Super Sampling") {}

private:
    bool isAvailable(const OglViewer& view) const override
    {
        return view.getRenderer3D() && view.getRenderer3D()->isSuperSamplingAvailable();
    }
    bool isOn(const OglViewer& view) const override { return view.getRenderer3D()->isSuperSampling(); }

    void operate(OglViewer& view) override
    {
        // The question comes before the lock, which would stop the view and the model for as long as it is open.
        const bool on = isOn(view);
        if (on || view.getRenderer3D()->canAllocateSuperSampledTargets() ||
            userAccepts(StringId::LowMemoryForSuperSampling)) {
            const AllocScene lock(&view, AllocScene::getWriteContext());
            view.setEnableEffect(OglViewer::ShaderEffect::SuperSampling, !on);
        }
    }
};

/// Chooses a size in pixels or, without one, sizes that follow the distance.
class PointSizeCommand : public ViewSwitch {
public:
    PointSizeCommand(String id, String title, std::optional<float> pixels)
        : ViewSwitch(std::move(id), std::move(title)), m_pixels(pixels)
    {}

private:
    /// Without the model's 3D extension there is nothing to choose, and nothing to say against the command either.
    Accessibility whenUnavailable(Accessibility base) const override { return base; }
    bool isAvailable(const OglViewer&) const override { return _3Models::context() != nullptr; }

    bool isOn(const OglViewer& view) const override
    {
        const ScanPointSettings settings = _3Models::context()->getScanPointSettings(&view);
        return settings == appliedTo(settings);
    }

    void operate(OglViewer& view) override
    {
        const Yx::AllocMainAll lock;
        const auto context = _3Models::context();
        context->setScanPointSettings(&view, appliedTo(context->getScanPointSettings(&view)));
        if (m_pixels)
            Yx::theApp()->set(AppInterface::PointSize, *m_pixels);
    }

    ScanPointSettings appliedTo(ScanPointSettings settings) const
    {
        settings.pointSizeMode = m_pixels ? PointSizeMode::Fixed : PointSizeMode::Physical;
        settings.pointSize = m_pixels.value_or(settings.pointSize);
        return settings;
    }

    const std::optional<float> m_pixels;
};

GapFiller_Toggle gapFillerToggle;
SuperSampling_Toggle superSamplingToggle;
PointSizeCommand PointSize_One("PointSize:One", "Small Points", 1);
PointSizeCommand PointSize_Two("PointSize:Two", "Medium Points", 2);
PointSizeCommand PointSize_Three("PointSize:Three", "Large Points", 3);
PointSizeCommand PointSize_Distance("PointSize:Distance", "Points Sized by Distance", std::nullopt);

} // namespace
} // namespace Yx3d::Commands
