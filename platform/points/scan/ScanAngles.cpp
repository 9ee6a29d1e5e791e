/*
 * Finds how the angles run over a scan's grid, and converts between directions and places in that
 * grid. Fitting takes one summed angle for each column and row where it meets points, unwraps the
 * column angles and lays a straight line through each set. The start and span of the two lines are
 * all that the conversions work from. Turning a direction into a place divides by the spans, so
 * the angles must be known first.
 */
#include "points/scan/ScanAngles.h"

#include "geometry/Polar3d.h"

#include <vector>

namespace Yx {
namespace {

constexpr double Turn = 2 * std::numbers::pi;
constexpr int SamplesPerLine = 64;

struct Sample {
    double index, angle;
};

/// Takes the jumps of a whole turn out of the angles, also across long gaps.
void unwrap(std::vector<Sample>& samples)
{
    std::vector<double> steps;
    for (size_t i = 1; i < samples.size(); ++i)
        steps.push_back(std::remainder(samples[i].angle - samples[i - 1].angle, Turn) /
                        (samples[i].index - samples[i - 1].index));
    if (steps.empty())
        return;
    const auto median = steps.begin() + std::ssize(steps) / 2;
    // The median step is not misled by a few gaps wider than half a turn. At -0.01 a column, a gap
    // of 400 columns is -4, which its own remainder reads as +2.28; the median predicts -4.
    std::ranges::nth_element(steps, median);

    for (size_t i = 1; i < samples.size(); ++i) {
        const double expected = samples[i - 1].angle + *median * (samples[i].index - samples[i - 1].index);
        samples[i].angle = expected + std::remainder(samples[i].angle - expected, Turn);
    }
}

/// Start and span of the least-squares line through the samples.
std::pair<double, double> fitLine(const std::vector<Sample>& samples, int count)
{
    Sample mean{};
    for (const Sample& sample : samples) {
        mean.index += sample.index / double(samples.size());
        mean.angle += sample.angle / double(samples.size());
    }
    double covariance = 0, variance = 0;
    for (const Sample& sample : samples) {
        covariance += (sample.index - mean.index) * (sample.angle - mean.angle);
        variance += (sample.index - mean.index) * (sample.index - mean.index);
    }
    const double step = variance > 0 ? covariance / variance : 0;
    // Index 0 is the middle of the first line, so the outer edge is at -0.5: angles 0.1, 0.2, 0.3
    // and 0.4 give the start 0.05 and the span 0.4.
    return {mean.angle - step * (mean.index + 0.5), step * count};
}

/// One angle for each line of the grid that has points: that of the sum of what `project` makes of its cells.
template <class Project>
std::vector<Sample> sampleLines(int numLines, int lineLength, Project project)
{
    std::vector<Sample> samples;
    for (int line = 0; line < numLines; ++line) {
        SVec2d<double> sum;
        for (int along = 0; along < lineLength; along += 1 + lineLength / SamplesPerLine)
            sum += SVec2d<double>(project(line, along));
        if (sum != SVec2d<double>())
            samples.push_back({double(line), std::atan2(sum.y, sum.x)});
    }
    return samples;
}

} // namespace

ScanAngles ScanAngles::fit(Vec2i gridSize, std::span<const ScanPt> cells)
{
    const auto at = [&](int column, int row) {
        return cells[size_t(column) * size_t(gridSize.y) + size_t(row)].position;
    };
    auto columns = sampleLines(gridSize.x, gridSize.y, [&](int column, int row) {
        const Vec3f p = at(column, row);
        return Vec2f(p.x, p.y);
    });
    // These angles are measured from +z and lie between 0 and pi, so they need no unwrapping.
    const auto rows = sampleLines(gridSize.y, gridSize.x, [&](int row, int column) {
        const Vec3f p = at(column, row);
        return Vec2f(p.z, std::hypot(p.x, p.y));
    });
    unwrap(columns);

    ScanAngles angles;
    std::tie(angles.horizontalStart, angles.horizontalSpan) = fitLine(columns, gridSize.x);
    std::tie(angles.verticalStart, angles.verticalSpan) = fitLine(rows, gridSize.y);
    return angles;
}

SVec2d<double> ScanAngles::toShares(const Vec3f& direction) const
{
    const auto polar = Polar3d<double>::fromCartesian(Vec3d<double>(direction));
    const double across = (polar.phi - horizontalStart) / horizontalSpan;
    // With a span of half a turn, turn() is 2 and a share of -0.5 becomes 1.5. The vertical share
    // is not wrapped and may lie outside 0 to 1.
    return {across - turn() * std::floor(across / turn()), (polar.theta - verticalStart) / verticalSpan};
}

Vec3f ScanAngles::toDirection(SVec2d<double> shares) const
{
    const Polar3d<double> polar{1, horizontalStart + shares.x * horizontalSpan,
                                verticalStart + shares.y * verticalSpan};
    return Vec3f(polar.toCartesian());
}

int ScanAngles::columnAt(double share, int columns) const
{
    if (share < 1)
        return std::min(int(share * columns), columns - 1);
    const double whole = turn();
    // With 1000 columns, a turn of 1.2 spans leaves a real gap and gives -1. A turn of 1.0004
    // rounds to 1000 columns, so the share 1.0001 goes to column 999 and 1.0003 to column 0.
    if (std::round(whole * columns) > columns)
        return -1;
    return share - 1 < whole - share ? columns - 1 : 0;
}

} // namespace Yx
