/*
 * Raises the selected look and the rescaling of normals for a subtree. Each flag records that this
 * object did the switching, so `restore` leaves alone what was already on before.
 */
#include "view3d/scene/SubtreeDrawState.h"

#include "Renderer3D/Draw3dInfo.h"
#include "view3d/scene/_3TransformData.h"

namespace Yx3d {
namespace {

void setNormalization(Draw3dInfo& info, bool on)
{
    info.setNormalization(on);
    // The state in `info` is kept even when there is no renderer to tell.
    if (iRender3D* renderer = info.getRenderer3D())
        renderer->setNormalize(on);
}

} // namespace

void SubtreeDrawState::showAsSelected(Draw3dInfo& info)
{
    if (!(info.highlightMode() & Highlight::Look)) {
        info.highlightMode(info.highlightMode() | Highlight::Look);
        m_raisedHighlightMode = true;
    }
}

void SubtreeDrawState::normalizeUnder(const Mat4f& local, Draw3dInfo& info)
{
    if (hasScaling(local) && !info.normalizationSet()) {
        setNormalization(info, true);
        m_switchedNormalizationOn = true;
    }
}

void SubtreeDrawState::restore(Draw3dInfo& info)
{
    // The exchange clears the flag, so a second `restore` changes nothing.
    if (std::exchange(m_switchedNormalizationOn, false))
        setNormalization(info, false);
    if (std::exchange(m_raisedHighlightMode, false))
        info.highlightMode(Highlight::None);
}

} // namespace Yx3d
