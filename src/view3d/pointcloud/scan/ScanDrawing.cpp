/*
 * Draws one reference's cells in a frame, as a photo where that can be done and as points
 * otherwise. With the points' lock held throughout, draw brings the photo and the display list up
 * to date, works out the subsample rate and the size of a cell, and then paints; drawDone has to
 * follow to finish a photo. A call of invalidate only sets an atomic mark, which the next draw
 * that gets the lock takes up.
 */
#include "view3d/pointcloud/scan/ScanDrawing.h"

#include "Renderer3D/Draw3dInfo.h"
#include "Renderer3D/OctreeRendererBase.h"
#include "geometry/Rects.h"
#include "points/scan/PhotoData.h"
#include "view3d/camera/Camera.h"
#include "view3d/pointcloud/scan/ScanPart.h"
#include "view3d/viewer/OglViewer.h"

namespace Yx3d {

namespace {

void loadNodeMatrix(Draw3dInfo& info)
{
    info.getRenderer3D()->loadMatrix(info.getMatrixStack().top());
    info.invalidateMatModelView();
}

/// What follows a photo lies at the same depth, and so cannot be added to its picture.
void requestFreshFrames(Draw3dInfo& info, int count)
{
    info.requestNumRedraw(count);
    if (OglViewer* viewer = OglViewer::of(info.getRenderer3D()); viewer && count > 0)
        viewer->requestNonIncrementalFrame();
}

} // namespace

CellMetrics CellMetrics::of(const Yx::PointSet& points)
{
    // Where a scan's cells are measured; a photo says where its own are.
    constexpr double ScanReferenceDistance = 3;
    const int columns = points.sizeCols(), rows = points.sizeRows();
    if (columns <= 1 || rows <= 1)
        return {};
    const Yx::ScanAngles angles = points.getAngles();
    const double across = std::abs(angles.horizontalSpan), up = std::abs(angles.verticalSpan);
    if (const auto* photo = dynamicCast<Yx::PhotoData>(&points)) {
        // Square, and on the large side: the wider span over the smaller count. A picture distance
        // of 2, spans of 1.2 and 0.9 and 4000 by 3000 cells give 2 * 1.2 / 3000 = 0.0008.
        const double cell = photo->getPictureDistance() * std::max(across, up) / std::min(rows, columns);
        return {photo->getDisplayDistance(), cell, cell};
    }
    return {ScanReferenceDistance, across * ScanReferenceDistance / columns, up * ScanReferenceDistance / rows};
}

ScanDrawing::ScanDrawing(Yx::PtReference& reference)
    : m_refObject(&reference), m_cellMetrics([&] {
          // Measured once: without points all stay 0, and sightOfCell falls back to the subsample
          // rate.
          const auto points = reference.getPointSet();
          return points ? CellMetrics::of(*points) : CellMetrics();
      }())
{}

void ScanDrawing::draw(Draw3dInfo& info, std::optional<Rgb8> tint)
{
    const auto selection = m_refObject->getSelectionData();
    const Yx::PtDataAccessLock lock(selection ? selection->getAccess() : nullptr,
                                    Yx::PtDataAccessLock::Strategy::TryOnce);
    // The selection is looked at only once the lock is held. A frame that misses the lock leaves
    // the rebuild mark set for a later one.
    if (!lock.isLocked() || !selection->isAvailable())
        return;

    const ScanPointSettings settings = scanPointSettingsOf(*info.getRenderer3D());
    loadNodeMatrix(info);
    followChanges(info, *selection);
    updateDrawPtInfo(info, settings);
    m_drewPhoto = m_photoInfo && photoDraw(info, settings);
    if (!m_drewPhoto)
        cachedDraw(info, settings, tint);
    info.accSubsampleFact(m_rate.subsampleRate);
}

void ScanDrawing::drawDone(Draw3dInfo& info)
{
    if (!std::exchange(m_drewPhoto, false))
        return;
    loadNodeMatrix(info);
    m_photoInfo->photoDrawDone(info);
}

void ScanDrawing::followChanges(const Draw3dInfo& info, Yx::SelectionEntry& selection)
{
    // Cleared before anything is rebuilt, so that a change arriving meanwhile marks the next
    // frame.
    const bool stale = m_rebuildMark.exchange(false);
    // Another selection gives up the photo along with its share of the texture, while a change
    // within the same one renews only the cuts.
    if (m_selection != &selection) {
        m_selection = &selection;
        m_ptListCache.invalidate();
        m_photoInfo.reset();
        if (auto* photo = dynamicCast<Yx::PhotoData>(selection.getPoints()))
            m_photoInfo.emplace(*photo, selection.getRect());
    } else if (stale || info.getDrawReset()) {
        m_ptListCache.invalidate();
        if (m_photoInfo)
            m_photoInfo->buildPhotoInfo(selection.getRect());
    }
}

void ScanDrawing::updateDrawPtInfo(Draw3dInfo& info, const ScanPointSettings& settings)
{
    // The budget is shared: a scan of 1 million points in a view that counted 50 million last
    // frame gets the base rate for 50 million.
    const int64_t total = std::max(int64_t(m_selection->getPoints()->size()), info.getPrevStat().totalPoints);
    m_rate.baseRate = SubsampleRate::baseRateFor(total, info.getAdvStatCache().totalPoints);
    m_rate.computeSubsampleRate(info.getIdleDraw(), settings);
    m_cellSight = sightOfCell(info);
}

CellSight ScanDrawing::sightOfCell(const Draw3dInfo& info) const
{
    const SmartPtr<Camera> camera = cameraOf(info);
    if (m_cellMetrics.photoRefDistance <= 0 || !camera)
        return {0, 0, float(m_rate.subsampleRate)};

    // A photo's cells lie on the sphere of the reference distance around the scanner, where the view meets it.
    double depth = m_cellMetrics.photoRefDistance;
    if (isA<Yx::PhotoData>(m_selection->getPoints())) {
        const Vec3d<double> direction = Vec3d<double>(info.getLocalCamDir()).normalized(), eye(info.getLocalCamPos());
        const double radius = m_cellMetrics.photoRefDistance, along = direction.dot(eye);
        // With a radius of 5 and the eye 3 from the scanner, looking outwards, along is 3 and the
        // root of 16 + 9 is 5, which leaves 2 to the sphere.
        const double toSphere = std::sqrt(std::abs(radius * radius - eye.dot(eye)) + along * along) - along;
        if (toSphere > 0)
            depth = toSphere;
    }
    CellSight sight{camera->getWindowPartX(m_cellMetrics.photoCellWidth, depth),
                    camera->getWindowPartY(m_cellMetrics.photoCellHeight, depth)};
    const Vec2i view = info.getViewSize();
    sight.cellPixelSize = float(std::max(view.y * sight.cellWindowPartY, view.x * sight.cellWindowPartX));
    return sight;
}

/// False when the photo is to be drawn as its points.
bool ScanDrawing::photoDraw(Draw3dInfo& info, const ScanPointSettings& settings)
{
    if (!PhotoInfo::isFacing(info)) {
        m_photoInfo->drawBack(info);
        return true;
    }

    const bool isNear = info.getLocalDistanceToCamera() <= m_selection->getPoints()->getDisplayDistance();
    const auto part = isNear && settings.partialScanRetrieval ? retrieveScanPart(info, *m_selection) : std::nullopt;

    // From close by the points show more than the texture does, but only when all of them are drawn.
    const bool pointsAreSharper = part && !isTextureSharpEnough(info, *part);
    // Moving and coarser frames keep the texture; only an idle frame at full rate switches to the
    // points.
    if (pointsAreSharper && m_rate.subsampleRate == 1 && info.getIdleDraw() != 0)
        return false;
    // The points stand in for this frame, and one more is asked for to try again.
    if (!m_photoInfo->allocPhotoAppearance()) {
        requestFreshFrames(info, 1);
        return false;
    }

    const int levelsLeft = m_photoInfo->drawFront(info, part);
    // At rate 4 with 2 levels left, 6 frames are asked for. The rate's share keeps them coming, so
    // that the switch to points above can be reached.
    requestFreshFrames(info, levelsLeft + (pointsAreSharper ? m_rate.subsampleRate : 0));
    return true;
}

bool ScanDrawing::isTextureSharpEnough(const Draw3dInfo& info, const Rect& part) const
{
    const Rect seen = Yx::intersectionOf(part, m_selection->getRect());
    const Vec2i view = info.getViewSize(), texture = PhotoInfo::getDefaultTextureSize();
    // With a texture of 1024, a distance of 0.5 and a view of 2048 the factor is 1, so a part 1000
    // columns wide falls short of a photo with 4000.
    const double texelsPerPixel =
        std::min(texture.x, texture.y) / (double(info.getLocalDistanceToCamera()) * std::max(view.x, view.y));
    const Yx::PointSet& photo = *m_selection->getPoints();
    return seen.width() * texelsPerPixel >= photo.sizeCols() && seen.height() * texelsPerPixel >= photo.sizeRows();
}

void ScanDrawing::cachedDraw(Draw3dInfo& info, const ScanPointSettings& settings, std::optional<Rgb8> tint)
{
    iRender3D& renderer = *info.getRenderer3D();
    renderer.applyAppearance(nullptr);
    {
        const GLAttribGuard guard(renderer);
        const float alpha = settings.clearView != 0 ? computeTomographAlpha(info, settings) : 1;
        // In clear view the points pass whatever their depth, so that those behind show through by
        // blending.
        const ScopedDepthMode depth(renderer, alpha == 1 ? ZBufMode::Less : ZBufMode::Always);
        if (alpha != 1)
            renderer.setBlendFunc(alpha);

        const auto program = renderer.getPointRenderingShaderProgram(PointRenderingMode::RawScan);
        program->setInitialUniformParameters(info);
        if (tint)
            program->setColorCast({tint->r / 255.0f, tint->g / 255.0f, tint->b / 255.0f, 1});
        m_ptListCache.draw(info, *m_selection, m_rate, settings.forcedColorMode);
    }

    const int rate = m_rate.subsampleRate;
    const auto points = int64_t(m_selection->getPoints()->size());
    // Rate 4 asks for 3 more frames, rate 1 for none.
    info.requestNumRedraw(rate - 1);
    info.getCurStat().totalPoints += points;
    // The rate thins rows and columns alike: 1 million points at rate 4 count as 62,500.
    info.getCurStat().drawnPoints += std::llround(double(points) / rate / rate);
}

float ScanDrawing::computeTomographAlpha(const Draw3dInfo& info, const ScanPointSettings& settings)
{
    constexpr float WithAllPoints = 0.08f, WhileCoarse = 0.1f;
    if (!settings.pointBudgetEnabled)
        return WithAllPoints;
    // The first frames show fewer points, so each is more opaque. After them a factor of 0.25
    // gives 0.01, and one of 1 gives 0.028.
    return info.getIdleDraw() < 2 ? WhileCoarse : (settings.tomographFactor - 0.25f) * 0.024f + 0.01f;
}

} // namespace Yx3d
