/*
 * Runs visibility passes over a chunked octree and keeps the samples together with the settings
 * they were made for. update() either reuses the last result or goes through beginPass(), the pass
 * and finishPass(). A caller that runs the pass itself fills the lists that beginPass() returns
 * and must close with endPass(). In between the result belongs to no settings, so a pass that is
 * aborted is not taken for a valid one later. The context carries the parameters in and the
 * request for refinement out.
 */
#include "view3d/pointcloud/VisibilityResult.h"

#include "view3d/pointcloud/kernels/VisibilityPass.h"

#include <algorithm>
#include <numeric>

namespace Yx3d {

namespace {

ClippingBoxRecord makeClipRecord(const Yx::OrientedClippingBox& box, const Vec3d<double>& origin)
{
    using Mode = ClippingBoxRecord::Mode;
    const Vec3d<double> a1 = box.matrix.getRow(0), a2 = box.matrix.getRow(1), a3 = box.matrix.getRow(2);
    // A negative triple product means left-handed axes. Turning the third one round makes them
    // right-handed and leaves the volume as it was, since the box extends equally to both sides of
    // its centre: (0, 0, -2) becomes (0, 0, 2).
    const bool mirrored = a1.cross(a2).dot(a3) < 0;
    return ClippingBoxRecord::fromHalfAxes(box.matrix.getTranslation() - origin, a1, a2, mirrored ? -a3 : a3,
                                           box.keepsInside ? Mode::KeepInside : Mode::RemoveInside);
}

} // namespace

void PassSettings::applyTo(OctreeVisibilityContext& context, const Yx::pc2_Octree& octree) const
{
    context.perspective = perspective;
    // Both sides must fit into 16 bits; a larger size would wrap round.
    context.setViewportSize(uint16_t(size.x), uint16_t(size.y));
    context.centreOffset = centreOffset;
    // An orthographic view passes metres per pixel: 64 m across 640 pixels are 0.1.
    context.setFieldOfView(perspective ? extent : extent / size.x);
    context.setNear(nearDistance);
    context.setFar(farDistance);
    context.setPointSize(pointSize);
    context.setLodLimit(lodLimit);
    context.accumulationBase = accumulationBase;
    // The origin is subtracted in double precision, as the octree's own coordinates are relative
    // to it. The signs turn y from up to down and z from backward to forward.
    context.setCameraFrame(cameraToDataBase.getTranslation() - octree.origin, cameraToDataBase.getRow(0),
                           -cameraToDataBase.getRow(1), -cameraToDataBase.getRow(2));
    // The context is used for one pass after another and would otherwise gather the boxes of all
    // of them.
    context.clearClippingBoxes();
    for (const Yx::OrientedClippingBox& box : clippingBoxes)
        context.addClippingBox(makeClipRecord(box, octree.origin));
}

void pc2_MultiplePointCloudsVisibilityResult::update(Form form, const PassSettings& settings,
                                                     OctreeVisibilityContext& context, Yx::pc2_Octree& octree,
                                                     bool hasAllItCan)
{
    // A result that lacks detail is good enough only if the caller says that no more is to be had.
    // Else the pass runs again, even for equal settings.
    if (isFor(settings) && (!m_lacksDetail || hasAllItCan)) {
        // The caller finds the context as the pass had left it, although none has run.
        context.refinementRequested = m_lacksDetail;
        keepInUse(octree, Yx::pc2_Octree::nextTick());
        return;
    }

    beginPass(settings, context, octree);
    if (form == Form::Grid) {
        m_lists.firstTask = 0;
        m_lists.lists.resize(1);
        // The grid has one entry per pixel, 307,200 for 640 by 480, in a single list that is not
        // trimmed.
        m_lists.lists[0].resize(size_t(context.width) * size_t(context.height));
        determineVisiblePointsToGrid(context, &octree, m_lists.lists[0].data(), settings.selectionRoot.get());
    } else {
        determineVisiblePointsToLists(context, &octree, &m_lists, settings.selectionRoot.get());
        trimLists();
    }
    finishPass(settings, context);
}

TaskLists& pc2_MultiplePointCloudsVisibilityResult::beginPass(const PassSettings& settings,
                                                              OctreeVisibilityContext& context,
                                                              const Yx::pc2_Octree& octree)
{
    static std::atomic<uint64_t> passes = 0;
    // The counter is common to all results and atomic, so no two passes get the same revision,
    // whichever threads they run on.
    m_revision = ++passes;
    m_settings.reset();
    // Let go before the pass, which would otherwise have the hold copy the very marks that it is about to replace.
    m_hold.reset();
    // The pass takes its tick after this.
    m_passTicksFrom = octree.lastPassTick + 1;
    m_cameraToScan = Mat4f(settings.cameraToDataBase);
    settings.applyTo(context, octree);
    return m_lists;
}

void pc2_MultiplePointCloudsVisibilityResult::endPass(const PassSettings& settings,
                                                      const OctreeVisibilityContext& context)
{
    trimLists();
    finishPass(settings, context);
}

void pc2_MultiplePointCloudsVisibilityResult::finishPass(const PassSettings& settings,
                                                         const OctreeVisibilityContext& context)
{
    m_lacksDetail = context.refinementRequested;
    // After an aborted pass the settings stay empty, and the next update() starts afresh.
    if (!context.aborted)
        m_settings = settings;
}

void pc2_MultiplePointCloudsVisibilityResult::holdWhatItShows(const Yx::pc2_Octree& octree)
{
    // The hold covers the ticks from the latest pass on. Without shown levels, or with the tick at
    // its largest value, an earlier hold is dropped and none replaces it.
    m_hold = octree.shownLevels && m_passTicksFrom != UINT64_MAX ? octree.shownLevels->hold(m_passTicksFrom) : nullptr;
}

/// A list keeps room to spare, or it would be moved in every frame of a moving camera. The empty lists at both ends
/// go: a scan with a few samples, or none, in view would otherwise keep one list for each task of the pass, and with
/// thousands of scans those cost more than their samples.
void pc2_MultiplePointCloudsVisibilityResult::trimLists()
{
    constexpr size_t MostRoomPerPoint = 2;
    for (auto& list : m_lists.lists) {
        // With 1000 samples, room for 2000 stays and room for 2500 is given back. An empty list
        // gives up whatever it has.
        if (list.capacity() > MostRoomPerPoint * list.size())
            list.shrink_to_fit();
    }
    m_lists.trim();
    // Has to follow trim(), which lowers the number of lists that the room is compared with.
    if (m_lists.lists.capacity() > MostRoomPerPoint * m_lists.lists.size())
        m_lists.lists.shrink_to_fit();
}

size_t pc2_MultiplePointCloudsVisibilityResult::getPointCount() const
{
    return std::accumulate(m_lists.lists.begin(), m_lists.lists.end(), size_t(0),
                           [](size_t sum, const auto& list) { return sum + list.size(); });
}

size_t pc2_MultiplePointCloudsVisibilityResult::getReservedBytes() const
{
    // Counts the room and not the samples, so it can exceed the point count times their size. The
    // lists' own headers are left out.
    return std::accumulate(m_lists.lists.begin(), m_lists.lists.end(), size_t(0),
                           [](size_t sum, const auto& list) { return sum + list.capacity() * sizeof list[0]; });
}

} // namespace Yx3d
