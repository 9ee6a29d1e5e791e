/*
 * Turns a grid's attributes into one line geometry with index ranges, and draws and picks the grid
 * from them. `update3d` reads the attributes, lets the derived style's `generateLines` fill the
 * ranges and levels, and publishes the result as a Layout. `render3d` and `pick3d` each take that
 * snapshot through `getLayout`, so no lines appear before the first `update3d`. `render3d` works
 * out depth and colours once per call, then hands them to `renderGeometry` for the lines and to
 * `renderLabels` for the texts.
 */
#include "view3d/grid/_3BasicGridStyle.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/_3BufferManager.h"
#include "model/Color.h"
#include "model/LengthConverter.h"
#include "view3d/camera/Camera.h"
#include "view3d/grid/_3Grid.h"
#include "view3d/material/_3Appearance.h"
#include "view3d/material/_3Material.h"
#include "view3d/scene/ShapeDrawing.h"

#include <cmath>
#include <numeric>

namespace Yx3d {
namespace {

constexpr int DottedLine = int(0x81818181);
constexpr float AxisLineWidth = 2.5f;
/// The subdivision lines that show are those whose step is at least this long on the screen.
constexpr double MinLevelPixels = 64;

} // namespace

double _3BasicGridStyle::alignedStart(double from, double step)
{
    // fmod keeps the sign of `from`, so the difference is the multiple of the step nearer to zero.
    // For -7 and 5 that is -5, already inside; for 7 and 5 it is 5, below the start, so one step
    // is added to give 10. The step must not be 0, which would make the result NaN.
    double start = from - std::fmod(from, step);
    if (start < from)
        start += step;
    return start;
}

std::set<double> _3BasicGridStyle::lengthDivisors()
{
    switch (Yx::LengthConverterOnUsage(Yx::LengthUsage::Main).getUnit()) {
    case Yx::LengthUnit::Metre:
    case Yx::LengthUnit::Centimetre:
    case Yx::LengthUnit::Millimetre: return {2, 5, 10};
    case Yx::LengthUnit::Foot:
    case Yx::LengthUnit::Inch:
    case Yx::LengthUnit::Yard: return {2, 6, 12};
    }
    // A unit not listed above has no divisors, so callers must cope with an empty set.
    return {};
}

namespace {

/// Dynamic, so that a stored grid's file does not keep what its attributes make again.
std::pair<SmartPtr<_3BufferItem>, SmartPtr<_3BufferItem>> makeLineBuffers(size_t vertices, size_t indices)
{
    _3BufferManager::init();
    const auto manager = _3BufferManager::the();
    auto vertexBuffer = manager->createVec3fBuffer(vertices, BufferKind::Dynamic);
    auto indexBuffer = manager->createUIntBuffer(indices, BufferKind::MultipleIndex);
    // Both buffers or neither: a single one that was made is released here.
    if (!vertexBuffer || !indexBuffer)
        return {};
    vertexBuffer->resize(vertices);
    indexBuffer->resize(indices);
    return {std::move(vertexBuffer), std::move(indexBuffer)};
}

SmartPtr<_3Geometry> makeLines(_3BufferItem* vertices, _3BufferItem* indices, const Yx::Box& box)
{
    auto geometry = make<_3Geometry>();
    geometry->init(CreateType::New, nullptr);
    geometry->setMeshType(MeshType::Lines);
    geometry->setVertexBuffer(vertices);
    geometry->setIndexBuffer(indices);
    geometry->setBBox(box);
    return geometry;
}

} // namespace

SmartPtr<_3Geometry> _3BasicGridStyle::makeLineGeometry(const std::vector<Vec3f>& vertices,
                                                        const std::vector<uint32_t>& indices, const Yx::Box& box)
{
    // Here vertices may be shared between segments, as the indices name them freely; with either
    // list empty there is nothing to draw.
    if (vertices.empty() || indices.empty())
        return nullptr;
    const auto [vertexBuffer, indexBuffer] = makeLineBuffers(vertices.size(), indices.size());
    {
        // The block ends both writers before `makeLines` hands the buffers to the geometry.
        BufferWriter<Vec3f> points(vertexBuffer.get());
        BufferWriter<uint32_t> order(indexBuffer.get());
        if (!points || !order || points.size() < vertices.size() || order.size() < indices.size())
            return nullptr;
        std::ranges::copy(vertices, points.begin());
        std::ranges::copy(indices, order.begin());
    }
    return makeLines(vertexBuffer, indexBuffer, box);
}

// Lets `fill` write straight into the vertex buffer, without a vector in between. The mesh is a
// line list, so the indices 0, 1, 2, 3 join vertices 0-1 and 2-3, and `vertices` is twice the
// number of segments.
SmartPtr<_3Geometry> _3BasicGridStyle::makeSegmentGeometry(size_t vertices, const Yx::Box& box,
                                                           const std::function<void(std::span<Vec3f>)>& fill)
{
    if (vertices == 0)
        return nullptr;
    const auto [vertexBuffer, indexBuffer] = makeLineBuffers(vertices, vertices);
    {
        BufferWriter<Vec3f> points(vertexBuffer.get());
        BufferWriter<uint32_t> order(indexBuffer.get());
        if (!points || !order || points.size() < vertices || order.size() < vertices)
            return nullptr;
        // The span is cut to exactly the requested count, even if the buffer is larger, and must
        // not be kept by `fill`, since the writer ends with this block.
        fill(points.first(vertices));
        std::iota(order.begin(), order.begin() + std::ptrdiff_t(vertices), 0u);
    }
    return makeLines(vertexBuffer, indexBuffer, box);
}

bool _3BasicGridStyle::canDraw(const GridGeometryInfo& g) const
{
    // Infinite limits would pass the comparisons below, so they are ruled out separately.
    const bool finite = std::isfinite(g.xMin) && std::isfinite(g.xMax) && std::isfinite(g.yMin) &&
                        std::isfinite(g.yMax) && std::isfinite(g.stepX) && std::isfinite(g.stepY);
    const bool spans = g.xMin < g.xMax && g.yMin < g.yMax && g.stepX > 0 && g.stepY > 0;
    // The order matters: segments are counted only for finite limits and positive steps. The count
    // stays a double, so a huge one is compared without overflowing an integer.
    return finite && spans && countSegments(g) <= double(MaxSegments);
}

void _3BasicGridStyle::update3d(_3GeoContainer& geo)
{
    // Without grid attributes the previous layout and geometry stay in place.
    const auto* attributes = dynamicCast<_3GridAttrContainer>(geo.getAttributes());
    if (!attributes)
        return;
    using A = _3GridAttrContainer;
    m_flags = uint32_t(attributes->get(A::GridFlags)) & GridFlag::Used;
    Yx::Color color;
    color.setFromString(attributes->get(A::GridXColor));
    m_xColour = color.vec3df();
    color.setFromString(attributes->get(A::GridYColor));
    m_yColour = color.vec3df();
    const auto x = attributes->get(A::GridXScale), y = attributes->get(A::GridYScale);
    m_resolution = attributes->get(A::GridResolution);

    // `generateLines` sets only what it makes, so ranges left from the last geometry would
    // otherwise point into the new one.
    m_xAxisRange = m_yAxisRange = m_xLineRange = m_yLineRange = {};
    m_xLevels.clear();
    m_yLevels.clear();
    const GridGeometryInfo info{&geo, m_flags, x.x, x.y, y.x, y.y, m_resolution.x, m_resolution.y};
    const SmartPtr<_3Geometry> geometry = generateLines(info);

    // The layout is built before the lock is taken, which then covers just the pointer's exchange.
    // A reader still holding the old layout keeps it alive.
    auto layout =
        std::make_shared<Layout>(Layout{m_flags, m_xColour, m_yColour, m_resolution, m_xAxisRange, m_yAxisRange,
                                        m_xLineRange, m_yLineRange, m_xLevels, m_yLevels, geometry});
    {
        std::scoped_lock lock(m_layoutLock);
        m_layout = std::move(layout);
    }
    geo.setGeometry(geometry);
}

std::shared_ptr<const _3BasicGridStyle::Layout> _3BasicGridStyle::getLayout() const
{
    // The copy made under the lock shares ownership, so the caller can read the layout after a
    // newer one has replaced it.
    std::scoped_lock lock(m_layoutLock);
    return m_layout;
}

void _3BasicGridStyle::render3d(const _3GeoContainer& geo, _3Grid& grid, Draw3dInfo& draw, bool highlighted) const
{
    const auto layout = getLayout();
    // The raw pointer stays valid for the whole call because `layout` holds the geometry.
    _3Geometry* geometry = layout ? layout->geometry.get() : nullptr;
    const SmartPtr<Camera> camera = cameraOf(draw);
    if (!geometry || !camera || isCulled(geometry->getBBox(), draw.getMatrixStack().top(), draw))
        return;
    iRender3D& renderer = *draw.getRenderer3D();
    const _3Appearance* appearance = renderer.getCurrentAppearance();
    const _3Material* material = appearance ? appearance->getMaterial() : nullptr;

    const Vec3d<double> eye(draw.getLocalCamPos());
    const Vec3d<double> view = Vec3d<double>(draw.getLocalCamDir()).normalized();
    // Seen edge-on, the line of sight does not meet the grid's plane at a usable distance, and the
    // division by view.z below would fail.
    if (std::lround(view.z * -100000) == 0)
        return;
    // Follows the line of sight to z = 0: from eye (0, 0, 10) along (0.6, 0, -0.8) the factor is
    // -12.5 and the centre (7.5, 0, 0).
    const Vec3d<double> centre = eye - view * (eye.z / view.z);
    // In eye space the camera looks along -z, so the sign is turned to make points ahead positive.
    const double depth = -Mat4d<double>(draw.getMatModelView()).transformPoint(centre).z;
    const double diagonal = std::hypot(layout->resolution.x, layout->resolution.y);
    const double width = draw.getViewSizeX(), height = draw.getViewSizeY();
    // Pixel width times pixel height of a length at the centre's depth: window parts of 0.1 and
    // 0.2 in a view of 1000 x 500 give 100 * 100 = 10000.
    const auto area = [&](double side) {
        return camera->getWindowPartX(side, depth) * width * camera->getWindowPartY(side, depth) * height;
    };

    GridRender3dInfo info;
    info.layout = layout.get();
    info.geo = &geo;
    info.grid = &grid;
    info.flags = layout->flags;
    info.baseColour = material ? material->getDiffuseColor() : Vec3f(0.9f, 0.9f, 0.9f);
    info.fineColour = info.baseColour * 0.30003002f;
    info.xColour = layout->xColour;
    info.yColour = layout->yColour;
    info.depth = depth;
    info.cellArea = area(diagonal);
    info.unitArea = area(1.0);
    info.localViewDir = Vec3f(view);
    // Line colours are lifted by 0.4 and clamped, while axis colours are averaged with light grey
    // to stay distinct: a channel of 1 becomes 0.9, one of 0 becomes 0.4.
    if (highlighted) {
        const auto raise = [](Vec3f& c) {
            c = {std::clamp(c.x + 0.4f, 0.f, 1.f), std::clamp(c.y + 0.4f, 0.f, 1.f), std::clamp(c.z + 0.4f, 0.f, 1.f)};
        };
        raise(info.baseColour);
        raise(info.fineColour);
        info.xColour = (info.xColour + Vec3f(0.8f, 0.8f, 0.8f)) * 0.5f;
        info.yColour = (info.yColour + Vec3f(0.8f, 0.8f, 0.8f)) * 0.5f;
    }
    if (grid.isVisible(draw))
        renderGeometry(info, draw);

    // Labels are left to idle draws. An ordinary frame with label flags asks for one such draw,
    // unless redraws are already wanted, perhaps by `renderGeometry` just before.
    if (isLabelPass(draw)) {
        if (draw.getIdleDraw() != 0)
            renderLabels(info, draw);
        else if (draw.getNumRedraw() == 0 && (info.flags & GridFlag::Labels) && draw.isIdleStopped() == 0)
            draw.requestNumRedraw(1);
    }
    // Leaves the renderer with a defined colour, whichever lines or labels were drawn last.
    const Vec3f mean = (info.xColour + info.yColour) * 0.5f;
    renderer.setColor(mean.x, mean.y, mean.z, 1);
}

void _3BasicGridStyle::drawMainLines(const GridRender3dInfo& info, Draw3dInfo& draw) const
{
    _3Geometry* geometry = info.layout->geometry;
    const Layout& layout = *info.layout;
    iRender3D& renderer = *draw.getRenderer3D();
    const auto draw1 = [&](const IndexRange& range, const Vec3f& colour) {
        // Also keeps the -1 of an empty range from being cast to a huge unsigned index.
        if (range.count <= 0)
            return;
        renderer.setColor(colour.x, colour.y, colour.z, 1);
        renderer.drawGeometry(geometry, uint32_t(range.first), uint32_t(range.count));
    };
    if (info.flags & (GridFlag::DirectionX | GridFlag::DirectionY)) {
        renderer.setLineWidth(AxisLineWidth, false, SolidLine);
        if (info.flags & GridFlag::DirectionX)
            draw1(layout.xAxisRange, info.xColour);
        if (info.flags & GridFlag::DirectionY)
            draw1(layout.yAxisRange, info.yColour);
        // Back to thin lines, or the main lines below would be as thick as the axes.
        renderer.setLineWidth(1, false, SolidLine);
    }
    if (info.flags & GridFlag::PrimaryX)
        draw1(layout.xLineRange, info.baseColour);
    if (info.flags & GridFlag::PrimaryY)
        draw1(layout.yLineRange, info.baseColour);
}

int _3BasicGridStyle::drawSubdivisions(const std::vector<SubdivisionLevel>& levels, double viewComponent,
                                       const GridRender3dInfo& info, Draw3dInfo& draw) const
{
    _3Geometry* geometry = info.layout->geometry;
    const SmartPtr<Camera> camera = cameraOf(draw);
    // Looking along the axis counts as being farther away, up to twice the depth, which favours
    // coarser levels: a component of 0.5 at depth 100 gives 150.
    const double distance = (std::abs(viewComponent) + 1) * info.depth;
    const double width = draw.getViewSizeX(), height = draw.getViewSizeY();
    int chosen = -2;
    // Goes from the finest level to the coarsest and stops at the first whose step is long enough.
    // Parts of 40 and 50 pixels pass, as 1600 + 2500 exceeds 64 * 64 = 4096. Without a camera, or
    // with no level that fits, `chosen` stays -2 and nothing is drawn.
    for (int i = int(levels.size()) - 1; i >= 0 && camera; --i) {
        const double x = camera->getWindowPartX(levels[size_t(i)].step, distance) * width;
        const double y = camera->getWindowPartY(levels[size_t(i)].step, distance) * height;
        if (x * x + y * y >= MinLevelPixels * MinLevelPixels) {
            chosen = i;
            break;
        }
    }
    iRender3D& renderer = *draw.getRenderer3D();
    // Draws the chosen level and those linked to it. The `next` links must end in a negative
    // index, or this would not stop.
    for (int i = chosen; i >= 0; i = levels[size_t(i)].next) {
        if (levels[size_t(i)].count > 0)
            renderer.drawGeometry(geometry, uint32_t(levels[size_t(i)].first), uint32_t(levels[size_t(i)].count));
    }
    return chosen;
}

void _3BasicGridStyle::renderGeometry(const GridRender3dInfo& info, Draw3dInfo& draw) const
{
    if (!(info.flags & (GridFlag::Used & ~GridFlag::Labels)))
        return;
    iRender3D& renderer = *draw.getRenderer3D();
    // Close to the grid the main lines are drawn twice: first over everything, then by the usual
    // depth test.
    if (info.depth < 10.0 && (info.flags & GridFlag::NearOnTop) &&
        (info.flags & (GridFlag::PrimaryX | GridFlag::PrimaryY))) {
        renderer.applyDepthStencilState(ZBufMode::Always);
        drawMainLines(info, draw);
        const _3Appearance* appearance = info.geo->getAppearance();
        // The grid's own depth and blend modes must return before the second pass, or the
        // subdivisions too would ignore what lies in front of them.
        renderer.applyDepthStencilState(appearance ? appearance->getZBufMode() : ZBufMode::Less);
        renderer.setBlending(appearance ? appearance->getMixMode() : MixMode::Copy);
    }
    drawMainLines(info, draw);

    if (!(info.flags & (GridFlag::SecondaryX | GridFlag::SecondaryY)))
        return;
    const int refinement = draw.getIdleDraw();
    renderer.setLineWidth(1, false, DottedLine);
    renderer.setColor(info.fineColour.x, info.fineColour.y, info.fineColour.z, 1);
    // An axis that is switched off counts as level 0, so it does not hold back the other one's
    // request for frames below.
    const int xLevel =
        info.flags & GridFlag::SecondaryX ? drawSubdivisions(info.layout->xLevels, info.localViewDir.x, info, draw) : 0;
    const int yLevel =
        info.flags & GridFlag::SecondaryY ? drawSubdivisions(info.layout->yLevels, info.localViewDir.y, info, draw) : 0;
    renderer.setLineWidth(1, false, SolidLine);
    // Finer levels ask for frames of their own; an axis without a level that shows asks for none.
    if (xLevel >= 0 && yLevel >= 0 && draw.isIdleStopped() == 0) {
        // The request shrinks as the idle draw number grows: level 2 wants 3 redraws at number 0,
        // and 1 at number 2.
        const int wanted = std::max(xLevel, yLevel) - refinement + 1;
        if (wanted > draw.getNumRedraw())
            draw.requestNumRedraw(wanted);
    }
}

void _3BasicGridStyle::pick3d(const _3GeoContainer& geo, _3Grid& grid, Draw3dInfo& draw) const
{
    iRender3D& renderer = *draw.getRenderer3D();
    // Wide lines give the pointer some tolerance. Subdivisions and labels are not drawn here, so
    // they cannot be picked.
    renderer.setLineWidth(8, false, SolidLine);
    // The ranges name indices of the grid's geometry only while it is the one that they were made with.
    const auto layout = getLayout();
    if (layout && layout->geometry && layout->geometry == geo.getGeometry()) {
        // Tests the snapshot's flags rather than `m_flags`, which `update3d` may be changing, so
        // that flags and ranges belong together.
        const auto pick = [&](uint32_t flag, const IndexRange& range) {
            if ((layout->flags & flag) && range.count > 0)
                renderer.drawObject(grid, uint32_t(range.first), uint32_t(range.count));
        };
        pick(GridFlag::DirectionX, layout->xAxisRange);
        pick(GridFlag::DirectionY, layout->yAxisRange);
        pick(GridFlag::PrimaryX, layout->xLineRange);
        pick(GridFlag::PrimaryY, layout->yLineRange);
    }
    // Restores the width even when nothing was drawn, as it was widened before the check.
    renderer.setLineWidth(1, false, SolidLine);
}

} // namespace Yx3d
