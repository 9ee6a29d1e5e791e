/*
 * Drives three sphere fits in a row through a callback and derives the later balls from what `fit`
 * holds by then, so the callback has to leave each result in that same object before it returns.
 */
#include "fits/SphereSearch.h"

namespace Yx {

double SphereSearch::startRadius()
{
    double radius = MinStartRadius;
    for (const double value : SphereFit::getDefaultRadius())
        radius = std::max(radius, value);
    return radius;
}

bool SphereSearch::run(const SphereFit& fit, const Vec3d<double>& surfacePoint, const Vec3d<double>& inwards,
                       double firstRadius, const FitWithin& fitWithin)
{
    if (!fitWithin(1, {surfacePoint + inwards * (firstRadius / 2), firstRadius}))
        return false;
    for (const int pass : {2, 3})
        if (!fitWithin(pass, closingIn(fit, pass)))
            return false;
    return true;
}

SearchBall SphereSearch::closingIn(const SphereFit& fit, int pass)
{
    const double spreads = pass == 2 ? 3.0 : 2.0;
    const double margin = pass == 2 ? SecondPassMargin : 0.0;
    const double spread = fit.get(SphereFit::MeanDeviation) + fit.get(SphereFit::RmsDeviation);
    // With radius 0.1 and deviations 0.001 and 0.002, pass 2 reaches 0.111 and pass 3 reaches
    // 0.106.
    return {fit.get(SphereFit::Center), fit.get(SphereFit::Radius) + spreads * spread + margin};
}

} // namespace Yx
