// The labels of a grid: where the lines leave the visible part of the grid, thinned out and drawn with a shadow.

#include "view3d/grid/_3BasicGridStyle.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/postprocess/PostProcessMergeDepth.h"
#include "view3d/camera/Camera.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/scene/_3ModelContext.h"
#include "view3d/scene/_3Models.h"

#include <array>
#include <atomic>
#include <cmath>

namespace Yx3d {
namespace {

/// Labels nearer to each other than this give way.
constexpr unsigned MinLabelDistance = 40;
/// A grid whose cells and units are both smaller than this on the screen is too dense to label.
constexpr double MinLabelledArea = 18 * 18;
/// Pixels kept free between the texts of two labels.
constexpr int LabelGap = 4;
/// The side in pixels of the square around a label's anchor that tells whether the point is hidden: the plane must
/// be hidden at more than half of it.
constexpr int AnchorBlock = 9;

std::atomic<bool>& labelsReadDepths()
{
    static std::atomic<bool> reads = true;
    return reads;
}

float cross(SVec2d<float> a, SVec2d<float> b)
{
    return a.x * b.y - a.y * b.x;
}

/// Width and height in pixels of the text in the labels' font, which it makes the renderer's. None without a
/// renderer, a model context or the font.
std::optional<Vec2i> measureText(const String& text, Draw3dInfo& info)
{
    iRender3D* renderer = info.getRenderer3D();
    const auto context = _3Models::context();
    if (!renderer || !context)
        return std::nullopt;
    if (const auto font = context->get2DFont(FontId::Large))
        renderer->set2DFont(font);
    const i2DFont* font = renderer->get2DFont();
    if (!font)
        return std::nullopt;
    const Rect extent = font->getTextExtent(text.stringAnsi());
    return Vec2i(extent.right - extent.left, std::abs(extent.top - extent.bottom));
}

/// Whether the keys lie closer than the distance, in the unsigned arithmetic that keeps a far pair far.
bool nearer(Vec2i a, Vec2i b, unsigned distance)
{
    const uint32_t dx = uint32_t(a.x - b.x), dy = uint32_t(a.y - b.y);
    return dx * dx + dy * dy < distance * distance;
}

/// Whether texts with these lower left corners and sizes come closer than the gap kept between labels.
bool textsTouch(Vec2i a, Vec2i aSize, Vec2i b, Vec2i bSize)
{
    const Vec2i aEnd = a + aSize + Vec2i(LabelGap, LabelGap), bEnd = b + bSize + Vec2i(LabelGap, LabelGap);
    return a.x < bEnd.x && b.x < aEnd.x && a.y < bEnd.y && b.y < aEnd.y;
}

/// Whether the grid's plane shows at a pixel of the picture drawn so far, by the rule by which the merge of the
/// points and the objects lets the grid's lines show: only where nothing else lies before the plane, nor on it
/// within a scanner's noise.
class GridPlaneSight {
public:
    GridPlaneSight(const Draw3dInfo& draw, Projection projection)
        : m_toClip(draw.getMatAllOut()), m_toGrid(m_toClip.inverted()), m_projection(projection),
          m_viewSize(draw.getViewSizeX(), draw.getViewSizeY())
    {}

    /// Nothing where the plane is not within the depth range there. `depth` is the one read, from -1 to 1.
    std::optional<bool> isHidden(Vec2i pixel, float depth) const
    {
        const Vec3f nearEnd = unproject(pixel, -1), farEnd = unproject(pixel, 1);
        if (nearEnd.z == farEnd.z)
            return std::nullopt;
        const float along = nearEnd.z / (nearEnd.z - farEnd.z);
        if (along < 0 || along > 1)
            return std::nullopt;
        const Vec4f onPlane = m_toClip.transform({nearEnd + (farEnd - nearEnd) * along, 1});
        const float plane = eyeDistance(onPlane.z / onPlane.w);
        return depth < 1 && !PostProcessMergeDepth::standsBefore(plane, eyeDistance(depth));
    }

private:
    Vec3f unproject(Vec2i pixel, float depth) const
    {
        const Vec4f point = m_toGrid.transform(
            {2 * (pixel.x + 0.5f) / m_viewSize.x - 1, 2 * (pixel.y + 0.5f) / m_viewSize.y - 1, depth, 1});
        return point.xyz() / point.w;
    }
    float eyeDistance(float depth) const { return m_projection.eyeDistance((depth + 1) / 2); }

    Mat4f m_toClip, m_toGrid;
    Projection m_projection;
    Vec2i m_viewSize;
};

} // namespace

float _3BasicGridStyle::projectPoint(const Mat4f& m, const Vec3f& p, Vec3f& out, float epsilonScale)
{
    const Vec4f projected = m.transform({p, 1});
    out = projected.xyz();
    const float w = projected.w;
    if (std::lround(w * epsilonScale) == 0)
        return 0;
    out = out / w;
    return w;
}

Vec2i _3BasicGridStyle::getLabelPosInScreenSpace(const label_type& label, const Draw3dInfo& info)
{
    Vec3f device;
    const float w = projectPoint(info.getMatAllOut(), label.position, device);
    if (w <= 0 || std::abs(device.z) > 1.000001f)
        return {-1, -1};
    return {int(std::lround((device.x + 1) * info.getViewSizeX() * 0.5)),
            int(std::lround((device.y + 1) * info.getViewSizeY() * 0.5))};
}

Vec2i _3BasicGridStyle::transformLabel(const label_type& label, Draw3dInfo& info)
{
    const auto size = label.text.isEmpty() ? std::nullopt : measureText(label.text, info);
    if (!size)
        return {-1, -1};
    const int w = size->x, h = size->y;

    const Vec2i anchor = getLabelPosInScreenSpace(label, info);
    const int width = info.getViewSizeX(), height = info.getViewSizeY();
    if (anchor == Vec2i(-1, -1) || anchor.x < 0 || anchor.y < 0 || anchor.x > width || anchor.y > height)
        return anchor;
    Vec2i key = anchor - Vec2i(w / 2, h / 2);
    const auto keepInside = [](int& value, int size, int extentSize) {
        const int clamped = std::clamp(value, 10, std::max(10, size - extentSize - 10));
        return std::exchange(value, clamped) != clamped;
    };
    const bool clampedX = keepInside(key.x, width, w);
    const bool clampedY = keepInside(key.y, height, h);
    if (!clampedX && !clampedY)
        key.y -= h + 5;
    return key;
}

SVec2d<float> _3BasicGridStyle::projectXY0(const Vec3f& a, const Vec3f& b)
{
    const float dz = a.z - b.z;
    if (std::lround(dz * 100000.0) != 0)
        return {(b.x * a.z - a.x * b.z) / dz, (b.y * a.z - a.y * b.z) / dz};
    if (a.z != 0)
        return {INFINITY, INFINITY};
    return {a.x, a.y};
}

double _3BasicGridStyle::interpolateX(double y, SVec2d<float> a, SVec2d<float> b)
{
    if (std::lround((b.y - a.y) * 100000.0) == 0)
        return (a.x + b.x) / 2.0;
    return a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x);
}

double _3BasicGridStyle::interpolateY(double x, SVec2d<float> a, SVec2d<float> b)
{
    if (std::lround((b.x - a.x) * 100000.0) == 0)
        return (a.y + b.y) / 2.0;
    return a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
}

bool _3BasicGridStyle::angleX45(SVec2d<float> a, SVec2d<float> b)
{
    const SVec2d<float> d = b - a;
    return d.length() == 0 || std::abs(d.y) / d.length() < 0.7071067811865476;
}

bool _3BasicGridStyle::angleY45(SVec2d<float> a, SVec2d<float> b)
{
    const SVec2d<float> d = b - a;
    return d.length() == 0 || std::abs(d.x) / d.length() < 0.7071067811865476;
}

std::vector<SVec2d<float>> _3BasicGridStyle::convexHull(std::vector<SVec2d<float>> points)
{
    if (points.size() < 3)
        return {};
    auto pivot = points.begin();
    for (auto p = points.begin(); p != points.end(); ++p) {
        if (p->y < pivot->y || (p->y == pivot->y && p->x <= pivot->x))
            pivot = p;
    }
    const SVec2d<float> origin = *pivot;
    points.erase(pivot);
    std::ranges::sort(points, [&](SVec2d<float> a, SVec2d<float> b) {
        const float turn = cross(a - origin, b - origin);
        return turn != 0 ? turn > 0 : (a - origin).dot(a - origin) < (b - origin).dot(b - origin);
    });
    // Of the points in one direction from the pivot, the farthest stays.
    std::vector<SVec2d<float>> sorted;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i + 1 < points.size() && cross(points[i] - origin, points[i + 1] - origin) == 0)
            continue;
        sorted.push_back(points[i]);
    }
    if (sorted.empty())
        return {};
    std::vector<SVec2d<float>> hull{origin, sorted.front()};
    for (size_t i = 1; i < sorted.size(); ++i) {
        while (cross(hull.back() - hull[hull.size() - 2], sorted[i] - hull[hull.size() - 2]) < 0) {
            if (hull.size() <= 2)
                return {};
            hull.pop_back();
        }
        hull.push_back(sorted[i]);
    }
    return hull.size() < 3 ? std::vector<SVec2d<float>>() : hull;
}

size_t _3BasicGridStyle::filterLabels(LabelMap& labels, unsigned mask)
{
    if (mask == 3)
        return 0;
    return std::erase_if(labels, [mask](const auto& entry) { return (entry.second.kind & mask) == 0; });
}

size_t _3BasicGridStyle::clipLabels(LabelMap& labels, int width, int height)
{
    return std::erase_if(labels, [=](const auto& entry) {
        const Vec2i key = entry.first;
        return key.x < 0 || key.y < 0 || key.x > width - 1 || key.y > height - 1;
    });
}

size_t _3BasicGridStyle::consolidateLabels(LabelMap& labels, unsigned minDistance, const TextSize& sizeOf)
{
    // A text wider than the distance, such as one that names both values at a corner, reaches over its neighbour.
    std::map<Vec2i, Vec2i, KeyLess> sizes;
    if (sizeOf) {
        for (const auto& entry : labels)
            sizes[entry.first] = sizeOf(entry.first);
    }
    const auto touch = [&](Vec2i a, Vec2i b) { return sizeOf && textsTouch(a, sizes[a], b, sizes[b]); };
    std::map<Vec2i, std::set<Vec2i, KeyLess>, KeyLess> conflicts;
    for (auto a = labels.begin(); a != labels.end(); ++a) {
        for (auto b = std::next(a); b != labels.end(); ++b) {
            if (nearer(a->first, b->first, minDistance) || touch(a->first, b->first)) {
                conflicts[a->first].insert(b->first);
                conflicts[b->first].insert(a->first);
            }
        }
    }
    size_t removed = 0;
    while (!conflicts.empty()) {
        auto worst = conflicts.begin();
        for (auto entry = conflicts.begin(); entry != conflicts.end(); ++entry) {
            if (entry->second.size() > worst->second.size())
                worst = entry;
        }
        const Vec2i key = worst->first;
        const auto neighbours = std::move(worst->second);
        conflicts.erase(worst);
        removed += labels.erase(key);
        for (const Vec2i neighbour : neighbours) {
            const auto entry = conflicts.find(neighbour);
            if (entry == conflicts.end())
                continue;
            entry->second.erase(key);
            if (entry->second.empty())
                conflicts.erase(entry);
        }
    }
    return removed;
}

bool _3BasicGridStyle::labelsCrowd(Vec2i a, Vec2i aSize, Vec2i b, Vec2i bSize)
{
    return nearer(a, b, MinLabelDistance) || textsTouch(a, aSize, b, bSize);
}

Vec2i _3BasicGridStyle::labelTextSize(const String& text, Draw3dInfo& info)
{
    return measureText(text, info).value_or(Vec2i());
}

std::vector<SVec2d<float>> _3BasicGridStyle::visibleRegion(Draw3dInfo& draw) const
{
    // The corners of the view's frustum, in the grid's frame: the near rectangle, then the far one, both in order.
    const Mat4f toLocal = draw.getMatAllOut().inverted();
    constexpr float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    Vec3f frustum[8];
    for (int end = 0; end < 2; ++end) {
        for (int i = 0; i < 4; ++i) {
            const Vec4f point = toLocal.transform({corners[i][0], corners[i][1], end ? 1.0f : -1.0f, 1});
            frustum[end * 4 + i] = point.xyz() / point.w;
        }
    }
    std::vector<SVec2d<float>> crossings;
    const auto tryEdge = [&](const Vec3f& a, const Vec3f& b) {
        const SVec2d<float> h = projectXY0(a, b);
        if (!std::isfinite(h.x) || !std::isfinite(h.y))
            return;
        const bool within = (a.z <= 0 && b.z >= 0) || (a.z >= 0 && b.z <= 0);
        if (within)
            crossings.push_back(h);
    };
    for (int i = 0; i < 4; ++i) {
        tryEdge(frustum[i], frustum[(i + 1) % 4]);
        tryEdge(frustum[4 + i], frustum[4 + (i + 1) % 4]);
        tryEdge(frustum[i], frustum[4 + i]);
    }
    return convexHull(crossings);
}

void _3BasicGridStyle::renderLabels(const GridRender3dInfo& info, Draw3dInfo& draw) const
{
    const int width = draw.getViewSizeX(), height = draw.getViewSizeY();
    if (!(info.flags & GridFlag::Labels) || std::max(info.cellArea, info.unitArea) < MinLabelledArea ||
        info.cellArea > 4.0 * width * height)
        return;
    SmartPtr<cache_type> cache = placeLabels(info, draw);
    if (!cache)
        return;
    cache = keepSeenLabels(std::move(cache), info, draw);
    if (cache->labels.empty())
        return;
    iRender3D& renderer = *draw.getRenderer3D();
    renderer.pushAttrib();
    renderer.applyDepthStencilState(ZBufMode::Always);
    renderer.setPointSize(8, true);
    for (const auto& [key, label] : cache->labels)
        renderLabel(key, label, info, draw);
    renderer.popAttrib();
}

SmartPtr<_3BasicGridStyle::cache_type> _3BasicGridStyle::placeLabels(const GridRender3dInfo& info,
                                                                     Draw3dInfo& draw) const
{
    const int width = draw.getViewSizeX(), height = draw.getViewSizeY();
    SmartPtr<cache_type> cache(static_cast<cache_type*>(info.grid->getStyleCache_unsafe(this)));
    if (cache && cache->matrix == draw.getMatAllOut() && cache->width == width && cache->height == height)
        return cache;
    const auto* attributes = dynamicCast<_3GridAttrContainer>(info.geo->getAttributes());
    if (!attributes)
        return nullptr;
    cache = make<cache_type>();
    cache->matrix = draw.getMatAllOut();
    cache->width = width;
    cache->height = height;

    using A = _3GridAttrContainer;
    GridLabelInfo labelInfo;
    labelInfo.geo = const_cast<_3GeoContainer*>(info.geo);
    labelInfo.flags = uint32_t(attributes->get(A::GridFlags));
    const auto x = attributes->get(A::GridXScale), y = attributes->get(A::GridYScale);
    const auto step = attributes->get(A::GridResolution);
    labelInfo.xMin = x.x, labelInfo.xMax = x.y, labelInfo.yMin = y.x, labelInfo.yMax = y.y;
    labelInfo.stepX = step.x, labelInfo.stepY = step.y;
    labelInfo.region = visibleRegion(draw);
    generateLabels(cache->placed, labelInfo, draw);

    filterLabels(cache->placed,
                 ((info.flags & GridFlag::LabelsX) ? 1 : 0) + ((info.flags & GridFlag::LabelsY) ? 2 : 0));
    clipLabels(cache->placed, width, height);
    for (const auto& [key, label] : cache->placed)
        cache->textSizes[key] = measureText(label.text, draw).value_or(Vec2i());
    info.grid->setStyleCache_unsafe(this, cache);
    return cache;
}

SmartPtr<_3BasicGridStyle::cache_type>
_3BasicGridStyle::keepSeenLabels(SmartPtr<cache_type> cache, const GridRender3dInfo& info, Draw3dInfo& draw) const
{
    // What hides a label changes while the points load, without the view changing.
    std::set<Vec2i, KeyLess> seen;
    for (const auto& [key, label] : cache->placed) {
        if (isSeen(label, draw))
            seen.insert(key);
    }
    if (cache->seen == seen)
        return cache;

    // A copy, as another view of the same matrix may be drawing the one in the grid.
    auto kept = make<cache_type>(*cache);
    kept->labels.clear();
    for (const Vec2i key : seen)
        kept->labels.emplace(key, kept->placed.at(key));
    kept->seen = std::move(seen);
    // A label gives way only to one that is drawn.
    consolidateLabels(kept->labels, MinLabelDistance, [&](Vec2i key) { return kept->textSizes.at(key); });
    // A single label tells nothing.
    if (kept->labels.size() < 2)
        kept->labels.clear();
    info.grid->setStyleCache_unsafe(this, kept);
    return kept;
}

void _3BasicGridStyle::setLabelsReadDepths(bool reads)
{
    labelsReadDepths() = reads;
}

bool _3BasicGridStyle::isSeen(const label_type& label, Draw3dInfo& draw)
{
    if (!labelsReadDepths())
        return true;
    const int width = draw.getViewSizeX(), height = draw.getViewSizeY();
    const Vec2i anchor = getLabelPosInScreenSpace(label, draw);
    const SmartPtr<Camera> camera = cameraOf(draw);
    if (anchor == Vec2i(-1, -1) || !camera || width < AnchorBlock || height < AnchorBlock)
        return true;
    // A block around the anchor, so that a gap between the points of a sparse scan does not let the label through,
    // nor the grid's own lines, which cover less than half of it, hide it.
    const Vec2i corner{std::clamp(anchor.x - AnchorBlock / 2, 0, width - AnchorBlock),
                       std::clamp(anchor.y - AnchorBlock / 2, 0, height - AnchorBlock)};
    std::array<float, AnchorBlock * AnchorBlock> depths;
    depths.fill(1);
    draw.getRenderer3D()->readPixels(corner.x, corner.y, AnchorBlock, AnchorBlock, depths.data());

    const GridPlaneSight sight(draw, Projection{camera->getMatProjection(), camera->getZNear(), camera->getZFar()});
    int covered = 0, counted = 0;
    for (int row = 0; row < AnchorBlock; ++row) {
        for (int column = 0; column < AnchorBlock; ++column) {
            const auto hidden = sight.isHidden(corner + Vec2i(column, row), depths[row * AnchorBlock + column]);
            counted += hidden.has_value();
            covered += hidden.value_or(false);
        }
    }
    return 2 * covered <= counted;
}

bool _3BasicGridStyle::renderLabel(Vec2i key, const label_type& label, const GridRender3dInfo& info,
                                   Draw3dInfo& draw) const
{
    if (label.text.isEmpty())
        return false;
    const Vec3f colour = label.kind == 1   ? info.xColour
                         : label.kind == 2 ? info.yColour
                         : label.kind == 3 ? info.xColour + info.yColour
                                           : info.baseColour;
    iRender3D& renderer = *draw.getRenderer3D();
    const std::string text = label.text.stringAnsi();
    renderer.drawTextAtPixel(text, key + Vec2i(1, -1), {0, 0, 0});
    renderer.drawTextAtPixel(text, key, colour);
    const Vec2i anchor = getLabelPosInScreenSpace(label, draw);
    const Vec2i dot{std::clamp(anchor.x, 2, draw.getViewSizeX() - 2), std::clamp(anchor.y, 2, draw.getViewSizeY() - 2)};
    renderer.drawFilledArc2d(dot, 2, {0, 0, 0}, 1, 0, 360);
    renderer.drawFilledArc2d(dot, 1, colour, 1, 0, 360);
    return true;
}

} // namespace Yx3d
