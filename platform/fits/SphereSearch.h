#pragma once

#include "fits/ObjectFits.h"

#include <functional>

namespace Yx {

/// A ball that a pass of the sphere search fits within.
struct SearchBall {
    Vec3d<double> center;
    double radius = 0;
};

/// Finds a sphere from a point on its surface in three passes. The first looks in a ball of `firstRadius` whose
/// centre lies half that radius from the point along `inwards`, in the frame of the point. The two others close in on
/// the sphere that the pass before found, as the fit keeps it, global: they reach three and then two times its spread
/// (mean and rms deviation) beyond its radius, the first of them 2 mm more.
///
/// Each pass fits `fit` within its ball by `fitWithin`, which answers whether it found a sphere; a pass that found
/// none ends the search. True when all three found one. The thread is the caller's; the search takes no lock.
class SphereSearch {
public:
    using FitWithin = std::function<bool(int pass, const SearchBall& ball)>;

    /// A search starts from the largest of the default radii, and from this at least.
    static constexpr double MinStartRadius = 0.05;
    static constexpr double SecondPassMargin = 0.002;

    /// The largest of SphereFit::getDefaultRadius(), at least MinStartRadius. Any thread.
    static double startRadius();

    static bool run(const SphereFit& fit, const Vec3d<double>& surfacePoint, const Vec3d<double>& inwards,
                    double firstRadius, const FitWithin& fitWithin);

    /// The ball of pass 2 or 3 around what the fit found before.
    static SearchBall closingIn(const SphereFit& fit, int pass);
};

} // namespace Yx
