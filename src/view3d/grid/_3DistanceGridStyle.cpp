/*
 * Builds the lines and labels of a polar grid, in which x is the radius, y the angle in radians,
 * and the two steps are the spacings of rings and rays. countSegments estimates the size from the
 * same starts and steps that the loops of generateLines run through. generateLines writes one
 * shared vertex list and one index list, main lines before subdivisions, and notes in members
 * which stretch of the indices belongs to which family. generateLabels does not use that geometry:
 * it cuts the same rings and rays with the outline of a region.
 */
#include "view3d/grid/_3BasicGridStyle.h"

#include "model/LengthConverter.h"

#include <cfloat>
#include <cmath>
#include <numbers>

namespace Yx3d {
namespace {

constexpr double TwoPi = 2 * std::numbers::pi;
/// No segment of a ring is longer than this many degrees, nor than about pi times the square root of 2.
constexpr double MaxArcStep = std::numbers::pi / 30;
// Beyond a radius of 30 times the square root of 2, about 42.4, this bound gives a smaller angle
// than MaxArcStep.
constexpr double MaxArcChord = 4.442882938158366;

bool isZero(double value)
{
    // True below 0.000005 in size, whatever the unit: radii, angles and discriminants are all
    // measured by it.
    return std::abs(value * 100000) < 0.5;
}

Vec3f polar(double radius, double angle)
{
    // The sine is negated, so angles run from the x axis towards negative y: radius 2 at pi / 2
    // gives (0, -2, 0). Code that turns a point back into an angle has to reverse this.
    return {float(radius * std::cos(angle)), float(-radius * std::sin(angle)), 0};
}

double arcIncrement(double radius, double angularStep)
{
    // At radius 100 the chord bound gives 0.044, less than the 0.105 of MaxArcStep. A radius of 0
    // would divide by zero and takes MaxArcStep instead.
    return std::min({angularStep, MaxArcStep, radius > 0 ? MaxArcChord / radius : MaxArcStep});
}

/// The values of the aligned sequence, without running it.
double countSteps(double from, double to, double step)
{
    const double start = _3BasicGridStyle::alignedStart(from, step);
    // From a start of 0 up to 10 in steps of 3 this is floor(3.33) + 1 = 4, for 0, 3, 6 and 9.
    return start > to ? 0 : std::floor((to - start) / step) + 1;
}

/// The segments of all rings of the aligned sequence, in closed form: a ring of radius r has about
/// (yMax - yMin) / d + 2 of them.
double countArcSegments(double from, double to, double step, double yExtent, double angularStep)
{
    const double rings = countSteps(from, to, step);
    if (rings <= 0)
        return 0;
    const double start = _3BasicGridStyle::alignedStart(from, step);
    // Rings beyond the radius where the chord bound takes over get more segments; bound them by the outermost.
    const double outer = start + (rings - 1) * step;
    // Three rings out to radius 30 over a full turn, with an angular step above pi / 30, count as
    // 3 * (60 + 2) = 186.
    return rings * (yExtent / arcIncrement(std::max(outer, 1e-300), angularStep) + 2);
}

} // namespace

void _3DistanceGridStyle::appendRay(double angle, const GridGeometryInfo& g, std::vector<Vec3f>& vertices,
                                    std::vector<uint32_t>& indices)
{
    for (const double radius : {g.xMin, g.xMax}) {
        // Taken before the vertex is added, so the index names the vertex to come.
        indices.push_back(uint32_t(vertices.size()));
        vertices.push_back(polar(radius, angle));
    }
}

void _3DistanceGridStyle::appendArc(double radius, const GridGeometryInfo& g, std::vector<Vec3f>& vertices,
                                    std::vector<uint32_t>& indices)
{
    const uint32_t first = uint32_t(vertices.size());
    vertices.push_back(polar(radius, g.yMin));
    const double increment = arcIncrement(radius, g.stepY);
    double angle = g.yMin + increment;
    // The indices are pairs, not a strip, so each segment repeats the vertex that the one before
    // it ended on.
    for (; angle <= g.yMax; angle += increment) {
        indices.push_back(uint32_t(vertices.size() - 1));
        indices.push_back(uint32_t(vertices.size()));
        vertices.push_back(polar(radius, angle));
    }
    // Here angle is one increment past the last vertex. A sector from 0 to 1 in steps of 0.105
    // leaves the loop with its last vertex at 0.942 and needs this shorter segment to reach 1.
    if (angle - increment < g.yMax) {
        indices.push_back(uint32_t(vertices.size() - 1));
        // A full circle closes on its first vertex instead of adding another at the same place.
        if (g.yMax - g.yMin < TwoPi) {
            indices.push_back(uint32_t(vertices.size()));
            vertices.push_back(polar(radius, g.yMax));
        } else {
            indices.push_back(first);
        }
    }
}

namespace {

/// The divisors of the subdivision rays.
const std::set<double>& subdivisionRayDivisors()
{
    // With a main step of 30 degrees these give rays every 15, 7.5 and 5 degrees.
    static const std::set<double> divisors{2, 4, 6};
    return divisors;
}

/// The innermost ring can lie beyond the outer radius, one spacing out from a centre of 0.
double innermostRadiusOf(const _3BasicGridStyle::GridGeometryInfo& g)
{
    // A ring of radius 0 would be a mere point, so a grid from 0 with a spacing of 5 has its
    // innermost ring at 5.
    return g.xMin <= 2.220446049250313e-16 ? g.xMin + g.stepX : g.xMin;
}

} // namespace

double _3DistanceGridStyle::countSegments(const GridGeometryInfo& g) const
{
    const double yExtent = g.yMax - g.yMin;
    const auto ifOn = [&](uint32_t flag, double count) { return (g.flags & flag) ? count : 0.0; };
    // The sum is a double, which a huge count does not overflow as it would an integer. The
    // leading 1 covers the single ray of the x axis.
    double segments = 1 + ifOn(GridFlag::PrimaryX, countArcSegments(g.xMin, g.xMax, g.stepX, yExtent, g.stepY)) +
                      ifOn(GridFlag::DirectionY, yExtent / arcIncrement(innermostRadiusOf(g), g.stepY) + 2) +
                      ifOn(GridFlag::PrimaryY, countSteps(g.yMin, g.yMax, g.stepY));
    // Subdivisions that fall on main lines are counted too, though generateLines leaves them out,
    // so the sum errs upwards.
    for (const double q : lengthDivisors())
        segments += ifOn(GridFlag::SecondaryX, countArcSegments(g.xMin, g.xMax, g.stepX / q, yExtent, g.stepY));
    for (const double q : subdivisionRayDivisors())
        segments += ifOn(GridFlag::SecondaryY, countSteps(g.yMin, g.yMax, g.stepY / q));
    return segments;
}

SmartPtr<_3Geometry> _3DistanceGridStyle::generateLines(const GridGeometryInfo& g)
{
    // Counted first: one ring of a huge radius alone would take more segments than memory holds.
    if (!canDraw(g))
        return nullptr;
    const std::set<double> ringDivisors = lengthDivisors();
    const std::set<double>& rayDivisors = subdivisionRayDivisors();
    const double innermostRadius = innermostRadiusOf(g);

    std::vector<Vec3f> vertices;
    std::vector<uint32_t> indices;
    vertices.reserve(255);
    indices.reserve(255);
    // Ranges are measured in indices, two to a segment.
    const auto count = [&] { return int32_t(indices.size()); };

    double axisAngle = -1;
    if ((g.flags & GridFlag::DirectionX) && g.yMin <= 0 && 0 <= g.yMax) {
        axisAngle = 0;
        m_xAxisRange.first = count();
        appendRay(0, g, vertices, indices);
        m_xAxisRange.count = count() - m_xAxisRange.first;
    }
    double innermost = -1;
    if (g.flags & GridFlag::DirectionY) {
        innermost = innermostRadius;
        m_yAxisRange.first = count();
        appendArc(innermost, g, vertices, indices);
        m_yAxisRange.count = count() - m_yAxisRange.first;
    }

    // Radii in this set are left out by the subdivision rings below. The centre belongs to it
    // because it has no ring.
    std::set<double> radii{0, innermost};
    if (g.flags & GridFlag::PrimaryX) {
        m_xLineRange.first = count();
        for (double r = alignedStart(g.xMin, g.stepX); r <= g.xMax; r += g.stepX) {
            // The innermost ring may be there already as the y axis; it must not appear in both
            // ranges.
            if ((m_yAxisRange.count > 0 && isZero(r - innermost)) || isZero(r))
                continue;
            radii.insert(r);
            appendArc(r, g, vertices, indices);
        }
        m_xLineRange.count = count() - m_xLineRange.first;
    } else {
        // With the main rings off, subdivision rings take their places too, and just the centre
        // stays left out.
        radii = {0};
    }
    std::set<double> angles{axisAngle};
    if (g.flags & GridFlag::PrimaryY) {
        m_yLineRange.first = count();
        for (double a = alignedStart(g.yMin, g.stepY); a <= g.yMax; a += g.stepY) {
            if (m_xAxisRange.count > 0 && isZero(a - axisAngle))
                continue;
            angles.insert(a);
            appendRay(a, g, vertices, indices);
        }
        m_yLineRange.count = count() - m_yLineRange.first;
    } else {
        angles.clear();
    }

    if (g.flags & GridFlag::SecondaryX) {
        for (const double q : ringDivisors) {
            const double step = g.stepX / q;
            const int32_t first = count();
            for (double r = alignedStart(g.xMin, step); r <= g.xMax; r += step) {
                if (!isZero(r) && !radii.contains(r))
                    appendArc(r, g, vertices, indices);
            }
            if (count() > first)
                m_xLevels.push_back({step, -1, first, count() - first});
        }
    }
    if (g.flags & GridFlag::SecondaryY) {
        for (const double q : rayDivisors) {
            const double step = g.stepY / q;
            const int32_t first = count();
            for (double a = alignedStart(g.yMin, step); a <= g.yMax; a += step) {
                // The angles of a level are not added to the set: the rays at a quarter of the
                // step include those at half of it. A level is thus complete by itself, but for
                // the main rays and angle 0.
                if (!isZero(a) && !angles.contains(a))
                    appendRay(a, g, vertices, indices);
            }
            if (count() > first)
                m_yLevels.push_back({step, -1, first, count() - first});
        }
    }
    // The box encloses the full circle even when the angles span just a sector, and has a little
    // thickness so that it is not flat.
    const float outer = float(g.xMax);
    return makeLineGeometry(vertices, indices, Yx::Box({-outer, -outer, -FLT_EPSILON}, {outer, outer, FLT_EPSILON}));
}

void _3DistanceGridStyle::generateLabels(LabelMap& labels, const GridLabelInfo& g, Draw3dInfo& draw) const
{
    const auto& region = g.region;
    // The map is keyed by the transformed label, so a later label with the same key replaces the
    // earlier one.
    const auto add = [&](const label_type& label) { labels[transformLabel(label, draw)] = label; };
    if (g.flags & GridFlag::LabelsX) {
        const Yx::LengthConverterOnUsage converter(Yx::LengthUsage::Main);
        // The doubled percent sign survives the first formatting: 2 decimals give "%.2f", used for
        // all rings.
        const String format = String::printf("%%.%df", converter.getRelevantDecimals(g.stepX, 3));
        for (double r = alignedStart(g.xMin, g.stepX); r <= g.xMax; r += g.stepX) {
            const String text = String::printf(format.utf8().c_str(), converter(r));
            for (size_t i = 0; i < region.size(); ++i) {
                const SVec2d<double> p(region[i].x, region[i].y);
                const SVec2d<double> e =
                    SVec2d<double>(region[(i + 1) % region.size()].x, region[(i + 1) % region.size()].y) - p;
                // Solves |p + t * e| = r for the line through two neighbouring corners. With p =
                // (3, -4), e = (0, 8) and r = 5, a is 64, b is -64 and c is 0, so t is 1 or 0: the
                // points (3, 4) and (3, -4).
                const double a = e.dot(e), b = 2 * p.dot(e), c = p.dot(p) - r * r;
                const double disc = b * b - 4 * a * c;
                // The line misses the ring or just touches it; corners that coincide give a = 0,
                // by which the next lines would divide.
                if (disc <= 0 || a == 0)
                    continue;
                std::vector<double> crossings;
                if (isZero(disc))
                    crossings = {-b / (2 * a)};
                else
                    crossings = {(std::sqrt(disc) - b) / (2 * a), (-b - std::sqrt(disc)) / (2 * a)};
                for (const double t : crossings) {
                    const SVec2d<double> q = p + e * t;
                    double theta = std::atan2(q.y, q.x);
                    if (theta < 0)
                        theta += TwoPi;
                    // Undoes the negated sine of polar: the point (0, -2) has theta 3/2 pi and so
                    // the grid angle pi / 2.
                    if (g.yMin <= TwoPi - theta && TwoPi - theta <= g.yMax)
                        add({Vec3f(float(q.x), float(q.y), 0), text, 1});
                }
            }
            // Both ends of the arc get a label whatever the region is, even an empty one.
            add({polar(r, g.yMin), text, 1});
            add({polar(r, g.yMax), text, 1});
        }
    }
    if ((g.flags & GridFlag::LabelsY) && !region.empty()) {
        const Yx::AngleConverterOnUsage converter(Yx::LengthUsage::Main);
        const String format = String::printf("%%.%df", converter.getRelevantDecimals(g.stepY, 3));
        for (double angle = alignedStart(g.yMin, g.stepY); angle <= g.yMax; angle += g.stepY) {
            const SVec2d<double> d(std::cos(angle), -std::sin(angle));
            const String text = String::printf(format.utf8().c_str(), converter(angle));
            for (size_t i = 0; i < region.size(); ++i) {
                const SVec2d<double> p(region[i].x, region[i].y);
                const SVec2d<double> e =
                    SVec2d<double>(region[(i + 1) % region.size()].x, region[(i + 1) % region.size()].y) - p;
                const double den = d.x * e.y - d.y * e.x;
                if (isZero(den))
                    continue;
                // The direction has unit length, so t is the distance from the centre. For angle 0
                // and an edge from (10, -5) to (10, 5), den is 10 and t is 100 / 10 = 10.
                const double t = (p.x * e.y - p.y * e.x) / den;
                if (t < g.xMin)
                    continue;
                // A crossing beyond the outer radius is drawn back to the end of the ray: 50
                // becomes 30 when xMax is 30.
                const SVec2d<double> at = d * std::min(t, g.xMax);
                add({Vec3f(float(at.x), float(at.y), 0), text, 2});
            }
        }
    }
}

} // namespace Yx3d
