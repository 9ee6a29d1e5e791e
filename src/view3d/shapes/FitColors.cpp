/*
 * Colours fitted shapes by the state of their active fit. `followActiveFit` makes a node's
 * attributes an observer of that state and sets off a first notification. `handleObjectFit` turns
 * a notification into a diffuse colour on the materials of the geometry containers that hold the
 * attributes.
 */
#include "view3d/shapes/FitColors.h"

#include "model/AllocMain.h"
#include "model/Shapes.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/scene/_3GeoContainer.h"

namespace Yx3d {

std::optional<Vec3f> fitColor(int state)
{
    // Tested first, so grade bits without Fitted still give blue. If several grades are set, Good
    // wins over Fair and Fair over Poor.
    if (!(state & Yx::FitState::Fitted))
        return UnfittedColor;
    if (state & Yx::FitState::Good)
        return Vec3f(0, 1, 0);
    if (state & Yx::FitState::Fair)
        return Vec3f(1, 1, 0);
    if (state & Yx::FitState::Poor)
        return Vec3f(1, 0, 0);
    return {};
}

void followActiveFit(const Yx::Object& object, _3AttrContainer& attributes)
{
    if (const auto fit = Yx::ObjectFit::getActiveIn(&object)) {
        fit->attr(Yx::ObjectFit::State).addObserver(&attributes);
        fit->attr(Yx::ObjectFit::State).touch({.who = fit});
    }
}

Yx::ExecReturn handleObjectFit(_3AttrContainer& attributes, const Yx::Notification& change)
{
    const auto* fit = dynamicCast<Yx::ObjectFit>(change.container);
    if (!fit || change.token != Yx::ObjectFit::State)
        return Yx::ExecReturn::Ignored;

    const Yx::AllocMain lock;
    if (const auto color = fitColor(fit->get(Yx::ObjectFit::State))) {
        for (const auto& container : attributes.getHosts<_3GeoContainer>()) {
            const _3Appearance* appearance = container->getAppearance();
            if (_3Material* material = appearance ? appearance->getMaterial() : nullptr)
                material->setDiffuseColor(*color);
        }
        attributes.updateViews(true);
    }
    // A fit without a grade also ends here: the colours stay as they were and nothing is redrawn.
    return Yx::ExecReturn::Done;
}

} // namespace Yx3d
