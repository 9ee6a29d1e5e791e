#include "view3d/grid/_3BasicGridStyle.h"

#include "Renderer3D/Draw3dInfo.h"
#include "model/LengthConverter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace Yx3d {
namespace {

bool isZero(double value)
{
    return std::abs(value * 100000) < 0.5;
}

/// How many values the aligned sequence from `from` to `to` has.
double countSteps(double from, double to, double step)
{
    const double start = _3BasicGridStyle::alignedStart(from, step);
    return start > to ? 0 : std::floor((to - start) / step) + 1;
}

/// Which of the visible region's borders a line's label stands on, walked from the region's first vertex in either
/// direction; both where the line is too short for two.
enum class Border { Forward, Backward, Both };

/// A label of a grid line, as made before the thinning to lines at even steps.
struct LineLabel {
    _3BasicGridStyle::label_type label;
    int64_t line = 0; ///< Counted in steps from the grid's first line of its axis.
    Border border = Border::Both;
    Vec2i key, textSize;
};

/// The steps in lines to try, smallest first: those that reach from the grid's first line to its last, so that both
/// of its ends keep their labels, and 1, 2 and 5 times each power of ten, one of which ends the search.
std::vector<int64_t> stridesToTry(int64_t span)
{
    std::set<int64_t> strides;
    for (int64_t divisor = 1; divisor * divisor <= span; ++divisor) {
        if (span % divisor == 0)
            strides.insert({divisor, span / divisor});
    }
    for (int64_t power = 1; power <= std::max<int64_t>(span, 1); power *= 10)
        strides.insert({power, 2 * power, 5 * power});
    return {strides.begin(), strides.end()};
}

/// The step in lines at which the labels of the axis keep apart, so that the labels that are left fall on lines
/// at even steps from the grid's first line; the largest one tried where none does. Labels outside the view are
/// clipped later and count for nothing.
int64_t evenStride(const std::vector<LineLabel>& labels, Vec2i view, int64_t span)
{
    const auto inView = [&](const LineLabel& label) {
        return label.key.x >= 0 && label.key.y >= 0 && label.key.x < view.x && label.key.y < view.y;
    };
    const auto keepsApart = [&](int64_t stride) {
        std::vector<const LineLabel*> kept;
        for (const LineLabel& label : labels) {
            if (label.line % stride != 0 || !inView(label))
                continue;
            const auto crowds = [&](const LineLabel* other) {
                return _3BasicGridStyle::labelsCrowd(other->key, other->textSize, label.key, label.textSize);
            };
            if (std::ranges::any_of(kept, crowds))
                return false;
            kept.push_back(&label);
        }
        return true;
    };
    const std::vector<int64_t> strides = stridesToTry(span);
    const auto found = std::ranges::find_if(strides, keepsApart);
    return found == strides.end() ? strides.back() : *found;
}

/// Separate segments: each adds two vertices, and the indices simply count them. Without a place to write to, it
/// only counts.
struct Lines {
    Vec3f* out = nullptr;
    size_t vertices = 0;

    void add(double x0, double y0, double x1, double y1)
    {
        if (out) {
            out[vertices] = Vec3f(float(x0), float(y0), 0);
            out[vertices + 1] = Vec3f(float(x1), float(y1), 0);
        }
        vertices += 2;
    }
    int32_t count() const { return int32_t(vertices); }
};

} // namespace

double _3RasterGridStyle::countSegments(const GridGeometryInfo& g) const
{
    const auto ifOn = [&](uint32_t flag, double count) { return (g.flags & flag) ? count : 0.0; };
    double segments = 2 + ifOn(GridFlag::PrimaryX, countSteps(g.xMin, g.xMax, g.stepX)) +
                      ifOn(GridFlag::PrimaryY, countSteps(g.yMin, g.yMax, g.stepY));
    for (const double divisor : lengthDivisors())
        segments += ifOn(GridFlag::SecondaryX, countSteps(g.xMin, g.xMax, g.stepX / divisor)) +
                    ifOn(GridFlag::SecondaryY, countSteps(g.yMin, g.yMax, g.stepY / divisor));
    return segments;
}

SmartPtr<_3Geometry> _3RasterGridStyle::generateLines(const GridGeometryInfo& g)
{
    // The lines are counted first: a fine step over a wide extent would be more than memory holds.
    if (!canDraw(g))
        return nullptr;
    const std::set<double> divisors = lengthDivisors();

    // Once to count, once to write: what a grid is made of goes straight into its buffer.
    const auto build = [&](Lines& lines) {
        m_xAxisRange = m_yAxisRange = m_xLineRange = m_yLineRange = {};
        m_xLevels.clear();
        m_yLevels.clear();
        if ((g.flags & GridFlag::DirectionX) && g.yMin <= 0 && 0 <= g.yMax) {
            m_xAxisRange.first = lines.count();
            lines.add(std::max(float(g.xMin), 0.f), 0, std::max(float(g.xMax), 0.f), 0);
            m_xAxisRange.count = lines.count() - m_xAxisRange.first;
        }
        if ((g.flags & GridFlag::DirectionY) && g.xMin <= 0 && 0 <= g.xMax) {
            m_yAxisRange.first = lines.count();
            lines.add(0, std::max(float(g.yMin), 0.f), 0, std::max(float(g.yMax), 0.f));
            m_yAxisRange.count = lines.count() - m_yAxisRange.first;
        }

        // Both come in rising order.
        std::vector<double> mainX, mainY;
        const auto isMain = [](const std::vector<double>& main, double value) {
            return std::binary_search(main.begin(), main.end(), value);
        };
        if (g.flags & GridFlag::PrimaryX) {
            m_xLineRange.first = lines.count();
            for (double x = alignedStart(g.xMin, g.stepX); x <= g.xMax; x += g.stepX) {
                if (m_yAxisRange.count == 0 || !isZero(x)) {
                    mainX.push_back(x);
                    lines.add(x, g.yMin, x, g.yMax);
                } else if (g.yMin < 0) {
                    // The half-axis covers the positive part of this line.
                    mainX.push_back(0.0);
                    lines.add(0, g.yMin, 0, std::min(g.yMax, 0.0));
                }
            }
            m_xLineRange.count = lines.count() - m_xLineRange.first;
        }
        if (g.flags & GridFlag::PrimaryY) {
            m_yLineRange.first = lines.count();
            for (double y = alignedStart(g.yMin, g.stepY); y <= g.yMax; y += g.stepY) {
                if (m_xAxisRange.count == 0 || !isZero(y)) {
                    mainY.push_back(y);
                    lines.add(g.xMin, y, g.xMax, y);
                } else if (g.xMin < 0) {
                    mainY.push_back(0.0);
                    lines.add(g.xMin, 0, std::min(g.xMax, 0.0), 0);
                }
            }
            m_yLineRange.count = lines.count() - m_yLineRange.first;
        }

        if (g.flags & (GridFlag::SecondaryX | GridFlag::SecondaryY)) {
            for (const double divisor : divisors) {
                if (g.flags & GridFlag::SecondaryX) {
                    const double step = g.stepX / divisor;
                    SubdivisionLevel level{step, -1, lines.count(), 0};
                    for (double x = alignedStart(g.xMin, step); x <= g.xMax; x += step) {
                        if (!isZero(x) && !isMain(mainX, x))
                            lines.add(x, g.yMin, x, g.yMax);
                    }
                    level.count = lines.count() - level.first;
                    m_xLevels.push_back(level);
                }
                if (g.flags & GridFlag::SecondaryY) {
                    const double step = g.stepY / divisor;
                    SubdivisionLevel level{step, -1, lines.count(), 0};
                    for (double y = alignedStart(g.yMin, step); y <= g.yMax; y += step) {
                        if (!isZero(y) && !isMain(mainY, y))
                            lines.add(g.xMin, y, g.xMax, y);
                    }
                    level.count = lines.count() - level.first;
                    m_yLevels.push_back(level);
                }
            }
        }
    };
    Lines counted;
    build(counted);
    const Yx::Box box({float(g.xMin), float(g.yMin), -FLT_EPSILON}, {float(g.xMax), float(g.yMax), FLT_EPSILON});
    return makeSegmentGeometry(counted.vertices, box, [&](std::span<Vec3f> vertices) {
        Lines lines{vertices.data()};
        build(lines);
    });
}

void _3RasterGridStyle::generateLabels(LabelMap& labels, const GridLabelInfo& g, Draw3dInfo& draw) const
{
    const auto& p = g.region;
    if (p.size() != 4)
        return;
    size_t iMinX = 0, iMaxX = 0, iMinY = 0, iMaxY = 0;
    for (size_t i = 1; i < 4; ++i) {
        if (p[i].x < p[iMinX].x)
            iMinX = i;
        if (p[i].x > p[iMaxX].x)
            iMaxX = i;
        if (p[i].y < p[iMinY].y)
            iMinY = i;
        if (p[i].y > p[iMaxY].y)
            iMaxY = i;
    }
    const Yx::LengthConverterOnUsage converter(Yx::LengthUsage::Main);

    // One axis at a time: `along` picks the coordinate that the lines are spaced in.
    const auto labelAxis = [&](bool firstAxis) {
        std::vector<LineLabel> made;
        const double step = firstAxis ? g.stepX : g.stepY, otherStep = firstAxis ? g.stepY : g.stepX;
        const double min = firstAxis ? g.xMin : g.yMin, max = firstAxis ? g.xMax : g.yMax;
        const double otherMin = firstAxis ? g.yMin : g.xMin, otherMax = firstAxis ? g.yMax : g.xMax;
        const bool any = !(g.flags & (firstAxis ? GridFlag::LabelsY : GridFlag::LabelsX));
        const auto along = [&](SVec2d<float> v) { return firstAxis ? v.x : v.y; };
        const auto crossAt = [&](double value, SVec2d<float> a, SVec2d<float> b) {
            return firstAxis ? interpolateY(value, a, b) : interpolateX(value, a, b);
        };
        const auto flatEnough = [&](SVec2d<float> a, SVec2d<float> b) {
            return any || (firstAxis ? angleX45(a, b) : angleY45(a, b));
        };
        const String format = String::printf("%%.%df", converter.getRelevantDecimals(step, 3));
        const size_t start = firstAxis ? iMinX : iMinY;
        const double lo = std::max(double(along(p[start])), min);
        const double hi = std::min(double(along(p[firstAxis ? iMaxX : iMaxY])), max);
        // Lines are counted from the grid's own first one, so that the labels kept stay on their lines as the view
        // moves.
        const double first = alignedStart(min, step);

        size_t forward = start, forwardNext = (start + 1) % 4, backward = start, backwardNext = (start + 3) % 4;
        bool forwardFlag = flatEnough(p[forward], p[forwardNext]);
        bool backwardFlag = flatEnough(p[backward], p[backwardNext]);
        for (double v = alignedStart(lo, step); v <= hi; v += step) {
            for (int guard = 0; along(p[forwardNext]) < v && guard < 4; ++guard) {
                forward = forwardNext, forwardNext = (forwardNext + 1) % 4;
                forwardFlag = flatEnough(p[forward], p[forwardNext]);
            }
            for (int guard = 0; along(p[backwardNext]) < v && guard < 4; ++guard) {
                backward = backwardNext, backwardNext = (backwardNext + 3) % 4;
                backwardFlag = flatEnough(p[backward], p[backwardNext]);
            }
            const double raw1 = crossAt(v, p[forward], p[forwardNext]);
            const double raw2 = crossAt(v, p[backward], p[backwardNext]);
            const double w1 = std::clamp(raw1, otherMin, otherMax), w2 = std::clamp(raw2, otherMin, otherMax);
            const bool clamped1 = w1 != raw1, clamped2 = w2 != raw2;
            const String text = String::printf(format.utf8().c_str(), converter(v));
            const auto add = [&](double w, Border border) {
                const label_type label{firstAxis ? Vec3f(float(v), float(w), 0) : Vec3f(float(w), float(v), 0), text,
                                       firstAxis ? 1u : 2u};
                made.push_back({label, std::llround((v - first) / step), border, transformLabel(label, draw),
                                labelTextSize(text, draw)});
            };
            if (std::abs(w1 - w2) < otherStep) {
                if ((forwardFlag || clamped1) && (backwardFlag || clamped2))
                    add((w1 + w2) / 2, Border::Both);
            } else {
                if (forwardFlag || clamped1)
                    add(w1, Border::Forward);
                if (backwardFlag || clamped2)
                    add(w2, Border::Backward);
            }
        }
        return made;
    };

    std::map<std::pair<float, float>, SVec2d<int>> firstAxisLabelAt;
    const auto atOf = [](const label_type& label) { return std::pair(label.position.x, label.position.y); };
    // At a corner of the grid a line of each axis ends: one label names both values, x first, where two would crowd
    // each other and the thinning would keep only one. It is made before the thinning, which then sees its text.
    const auto joinAtCorner = [&](LineLabel& made) {
        const auto corner = firstAxisLabelAt.find(atOf(made.label));
        if (corner == firstAxisLabelAt.end())
            return;
        const auto held = labels.find(corner->second);
        if (held == labels.end() || held->second.position != made.label.position)
            return;
        made.label = {made.label.position, held->second.text + ", " + made.label.text, 3};
        made.key = transformLabel(made.label, draw);
        made.textSize = labelTextSize(made.label.text, draw);
    };
    const auto keep = [&](const LineLabel& made) {
        if (made.label.kind == 3)
            labels.erase(firstAxisLabelAt.at(atOf(made.label)));
        if (made.label.kind == 1)
            firstAxisLabelAt[atOf(made.label)] = made.key;
        labels[made.key] = made.label;
    };
    const Vec2i view(draw.getViewSizeX(), draw.getViewSizeY());
    for (const bool firstAxis : {true, false}) {
        if (!(g.flags & (firstAxis ? GridFlag::LabelsX : GridFlag::LabelsY)))
            continue;
        std::vector<LineLabel> made = labelAxis(firstAxis);
        if (!firstAxis)
            std::ranges::for_each(made, joinAtCorner);
        const double step = firstAxis ? g.stepX : g.stepY;
        const double lines = firstAxis ? countSteps(g.xMin, g.xMax, step) : countSteps(g.yMin, g.yMax, step);
        const int64_t stride = evenStride(made, view, std::max<int64_t>(int64_t(lines) - 1, 1));
        for (const LineLabel& label : made) {
            if (label.line % stride == 0)
                keep(label);
        }
    }
}

} // namespace Yx3d
