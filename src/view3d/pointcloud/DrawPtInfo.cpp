/*
 * Turns the point count of the last frame into a thinning factor for the next one, in two modes
 * that hand over to each other. While the view moves, fitToBudget() steps the factor against the
 * point budget; once it rests, refine() lowers it by one per frame. refinementState tells refine()
 * that a moving frame came before, and afterRefinement tells fitToBudget() the reverse. The
 * opacity for clear view is worked out apart from this.
 */
#include "view3d/pointcloud/DrawPtInfo.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/AppInterface.h"

namespace Yx3d {

void DrawPtInfo::update(Draw3dInfo& info, const ScanPointSettings& settings)
{
    if (info.isContinueRendering() && lastFramePoints >= 1 && info.getIdleDraw() != 0) {
        // Has to come before computeSubsample(), as it reads the previous frame's subsample: with
        // a loadFactor of 6 and a subsample of 4 the idle count becomes 2.
        info.setIdleDraw(std::max(loadFactor - subsample, 1));
        info.setContinueRendering(false);
    }
    subsample = computeSubsample(info, settings);
}

int DrawPtInfo::computeSubsample(Draw3dInfo& info, const ScanPointSettings& settings)
{
    const bool clearView = settings.clearView != 0;
    if (!settings.pointBudgetEnabled && !clearView)
        return 1;

    constexpr int FinestWithoutGapFilling = 3;
    iRender3D& renderer = *info.getRenderer3D();
    int factor = 0;
    if (info.getIdleDraw() != 0) {
        factor = refine(clearView, renderer.isAcceleratedRendering());
        if (!clearView && renderer.isAcceleratedRendering())
            renderer.setGapFillingAllowed(factor < FinestWithoutGapFilling);
        info.requestNumRedraw(factor);
    } else {
        const auto app = Yx::theApp();
        factor = fitToBudget(app->get(Yx::AppInterface::PointBudget), app->get(Yx::AppInterface::MinPointsPerFrame));
        info.requestNumRedraw(std::max(factor, 1));
    }
    return computedSubsample = std::max(factor, 1);
}

int DrawPtInfo::refine(bool clearView, bool accelerated)
{
    constexpr int CoarsestStart = 5, FinestAcceleratedStart = 3;
    const bool isPaced = clearView || accelerated;
    if (refinementState == RefinementState::AfterFullFrame) {
        // A moving frame's 8 becomes 5. Its 1 becomes 5 in clear view, 3 when accelerated and
        // stays 1 otherwise, where there is nothing left to refine.
        subsample = std::clamp(subsample,
                               clearView ? CoarsestStart
                               : isPaced ? FinestAcceleratedStart
                                         : 1,
                               CoarsestStart);
        if (isPaced)
            refinementState = RefinementState::Refining;
    }
    const int factor = subsample - 1;
    if (isPaced && factor <= 1)
        refinementState = RefinementState::Idle;
    subsampleScale = 1;
    afterRefinement = true;
    return factor;
}

int DrawPtInfo::fitToBudget(int pointBudget, int minPointsPerFrame)
{
    constexpr double ScaleUp = 0.5, ScaleDown = 0.1, LeastScale = 0.1;
    int factor = computedSubsample;
    if (pointBudget <= 0) {
        factor = 1;
        subsampleScale = 1;
    } else if (afterRefinement) {
        // If 30 million points were drawn unthinned on a budget of 10 million, the factor jumps
        // straight to 6, which leaves about half the budget. A result of 0 is raised to 1 by
        // computeSubsample().
        factor = int(2 * lastFramePoints / pointBudget);
        subsampleScale = 1;
    } else if (lastFramePoints > 0) {
        const bool tooFew = lastFramePoints <= minPointsPerFrame, tooMany = lastFramePoints >= pointBudget;
        // Plus 1 at or over the budget, minus 1 at or under the minimum, and 0 when both hold or
        // neither does.
        factor += tooMany - tooFew;
        if (tooFew)
            subsampleScale = 1;
        if (tooMany)
            subsampleScale += ScaleUp;
        if (!tooFew && 2 * lastFramePoints < pointBudget)
            subsampleScale = std::max(subsampleScale - ScaleDown, LeastScale);
    }
    afterRefinement = false;
    refinementState = RefinementState::AfterFullFrame;
    return loadFactor = factor;
}

float DrawPtInfo::computeTomographAlpha(const Draw3dInfo& info, const ScanPointSettings& settings,
                                        bool hasChunkedClouds)
{
    constexpr float Third = 1.0f / 3, WithAllPoints = 0.08f, LeastWanted = 0.2f, OpaquePointCount = 120'000;
    if (info.getWebExportMode())
        return Third;
    if (!settings.pointBudgetEnabled && !hasChunkedClouds)
        return tomographAlpha = WithAllPoints;

    const float strength = settings.tomographFactor;
    const float wanted = settings.clearView != 0
                             ? Third * tomographAlpha
                             : OpaquePointCount / float(std::max<int64_t>(info.getPrevStat().drawnPoints, 1));
    // At strength 1, 400,000 drawn points give 0.3. At strength 0.5 the first term is 0.2, and
    // below that it undercuts LeastWanted.
    return tomographAlpha = std::min({0.8f * strength * strength, std::max(wanted * strength, LeastWanted), 1.0f});
}

} // namespace Yx3d
